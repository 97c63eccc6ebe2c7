#pragma once
// QueuePlaybackListState: a patch's queue playback panels as a list (the patch page's "Panels"
// tab), from which the user opens, renames and deletes them. Rows follow the local database:
// the patch's panels and, per panel, its stored cues, whose number is the row's count
// ("1 queue", "3 queues"); they are sorted by name ignoring case. A rename or a delete is
// awaited: its row is busy until the store answers, and a failure is toasted with the row left
// as it was. A deleted panel's background photos go with it.
//
//   QueuePlaybackListState list(container, patchId, {.openPanel = open, .toast = toast});
//   list.rename(id, "Encore");   // "" when accepted, else the field's message
//
// QueuePlaybackListSession is what the patch page's QML declares: the state over the
// application's container, opening panels on "queue-playback-panel". UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Pages/Show/Queue_Playback/panel_background.h"
#include "Providers/core/state_container.h"
#include "Providers/snapshots/queue_playback_panel_item_snapshot_provider.h"
#include "Providers/snapshots/queue_playback_panel_snapshot_provider.h"

#include <QObject>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace kl {

struct QueuePlaybackListServices {
    std::function<void(int panelId)> openPanel;
    std::function<void(const QString& text)> toast;
    // Where the panels' photos are (none: the application's store).
    std::optional<PanelBackgroundStore> backgrounds;
};

class QueuePlaybackListState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
public:
    QueuePlaybackListState(ProviderContainer& container, int patchId,
                           QueuePlaybackListServices services, QObject* parent = nullptr);
    ~QueuePlaybackListState() override;

    bool loading() const;
    bool failed() const;
    // {id, name, count, subtitle, busy}, by name ignoring case.
    QVariantList rows() const { return _rows; }
    QString emptyText() const {
        return QStringLiteral("It doesn't look like you have any queue playback panels yet.\n\n"
                              "Hit the (+) button to get started!");
    }

    Q_INVOKABLE void open(int panelId);
    // The rename dialog's "Update": "Please enter a name" for an empty text (the dialog stays
    // open), else "" and the rename is on its way (the text is stored as typed).
    Q_INVOKABLE QString rename(int panelId, const QString& name);
    Q_INVOKABLE QString nameOf(int panelId) const;
    Q_INVOKABLE QString deleteBody(int panelId) const;
    Q_INVOKABLE void deletePanel(int panelId);

    // For tests: writes waiting for the store.
    int pending() const { return int(_busy.size()); }

signals:
    void changed();

private:
    void follow();
    void rebuild();
    std::optional<QueuePlaybackPanelSnapshot> snapshotOf(int panelId) const;
    void toast(const QString& t) const {
        if (_s.toast) _s.toast(t);
    }

    ProviderContainer& _container;
    int _patchId;
    QueuePlaybackListServices _s;
    using PanelsStream =
        std::remove_cvref_t<decltype(queuePlaybackPanelsByPatchStreamProvider(0))>::Value;
    using ItemsStream =
        std::remove_cvref_t<decltype(queuePlaybackPanelItemsByPanelStreamProvider(0))>::Value;
    Watch<PanelsStream> _panels;
    std::map<int, Watch<ItemsStream>> _counts;
    std::set<int> _busy;
    QVariantList _rows;
    FutureGuard _guard; // last: its continuations go first
};

class QueuePlaybackListSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(int patchId READ patchId WRITE setPatchId NOTIFY opened)
    Q_PROPERTY(kl::QueuePlaybackListState* listState READ listState NOTIFY opened)
public:
    explicit QueuePlaybackListSession(QObject* parent = nullptr);
    ~QueuePlaybackListSession() override;
    int patchId() const { return _patchId; }
    void setPatchId(int id);
    QueuePlaybackListState* listState() const { return _state.get(); }

signals:
    void opened();

private:
    int _patchId = 0;
    std::unique_ptr<QueuePlaybackListState> _state;
};

} // namespace kl
