#pragma once
// ShowQueueListState: a patch's show queues as a list, from which the user opens, renames and
// deletes them. Every row follows the local database's live queries: the patch's queues, and
// per queue its overrides and its shows, whose sum is the row's count ("3 effects"). Rows are
// sorted by name ignoring case. Rename and delete go through the show-queue actions; their
// failures are the actions' to report. UI thread only.
//
//   ShowQueueListState list(container, patchId, {.openQueue = open});
//   list.rename(id, "Encore");   // "" when accepted, else the field's message

#include "Providers/core/state_container.h"
#include "Providers/snapshots/effects_panel_item_snapshot_provider.h"
#include "Providers/snapshots/effects_panel_snapshot_provider.h"

#include <QObject>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>

namespace kl {

struct ShowQueueListServices {
    std::function<void(int queueId)> openQueue;
};

class ShowQueueListState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
public:
    ShowQueueListState(ProviderContainer& container, int patchId, ShowQueueListServices services,
                       QObject* parent = nullptr);
    ~ShowQueueListState() override;

    bool loading() const;
    bool failed() const;
    // {id, name, count, subtitle}, by name ignoring case.
    QVariantList rows() const { return _rows; }
    QString emptyText() const {
        return QStringLiteral("It doesn't look like you have any show queues yet.\n\n"
                              "Hit the (+) button to get started!");
    }

    Q_INVOKABLE void open(int queueId);
    // The rename dialog's "Update": "Please enter a name" for an empty text (the dialog stays
    // open), else "" and the rename is on its way (the text is not trimmed).
    Q_INVOKABLE QString rename(int queueId, const QString& name);
    Q_INVOKABLE QString nameOf(int queueId) const;
    Q_INVOKABLE QString deleteBody(int queueId) const;
    Q_INVOKABLE void deleteQueue(int queueId);

signals:
    void changed();

private:
    void follow();
    void rebuild();

    ProviderContainer& _container;
    int _patchId;
    ShowQueueListServices _s;
    using QueuesStream =
        std::remove_cvref_t<decltype(effectsPanelsByPatchStreamProvider(0))>::Value;
    using ItemsStream =
        std::remove_cvref_t<decltype(effectsPanelItemsByPanelStreamProvider(0))>::Value;
    using LinksStream =
        std::remove_cvref_t<decltype(effectsPanelShowLinksStreamProvider(0))>::Value;
    Watch<QueuesStream> _queues;
    struct Counts {
        Watch<ItemsStream> items;
        Watch<LinksStream> shows;
    };
    std::map<int, Counts> _counts;
    QVariantList _rows;
};

} // namespace kl
