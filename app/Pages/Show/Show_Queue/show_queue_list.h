#pragma once
// ShowQueueListState: a patch's show queues as a list, from which the user opens, renames and
// deletes them. Every row follows the local database's live queries: the patch's queues, and
// per queue its overrides and its shows, whose sum is the row's count ("3 effects"). Rows are
// sorted by name ignoring case. Rename and delete go through the show-queue actions; a row is
// busy until they answer, and their failures are the actions' to report. UI thread only.
//
//   ShowQueueListState list(container, patchId, {.openQueue = open});
//   list.rename(id, "Encore");   // "" when accepted, else the field's message

#include "Pages/Show/Show_Queue/named_row_list.h"
#include "Providers/core/state_container.h"

#include <functional>

namespace kl {

struct ShowQueueListServices {
    std::function<void(int queueId)> openQueue;
};

class ShowQueueListState : public NamedRowListState {
    Q_OBJECT
public:
    ShowQueueListState(ProviderContainer& container, int patchId, ShowQueueListServices services,
                       QObject* parent = nullptr);
    ~ShowQueueListState() override;

    Q_INVOKABLE void deleteQueue(int queueId) { remove(queueId); }
};

} // namespace kl
