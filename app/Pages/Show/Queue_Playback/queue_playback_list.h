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

#include "Pages/Show/Queue_Playback/panel_background.h"
#include "Pages/Show/Show_Queue/named_row_list.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

struct QueuePlaybackListServices {
    std::function<void(int panelId)> openPanel;
    std::function<void(const QString& text)> toast;
    // Where the panels' photos are (none: the application's store).
    std::optional<PanelBackgroundStore> backgrounds;
};

class QueuePlaybackListState : public NamedRowListState {
    Q_OBJECT
public:
    QueuePlaybackListState(ProviderContainer& container, int patchId,
                           QueuePlaybackListServices services, QObject* parent = nullptr);
    ~QueuePlaybackListState() override;

    Q_INVOKABLE void deletePanel(int panelId) { remove(panelId); }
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
