#pragma once
// The show lists of the read side: every stored show, or the shows of one patch, as list rows
// (ShowPreviewData), followed as the show table changes. Auto-disposed: the list goes with its
// last watch, and the next watch reads the store again.
//
//   kl::Watch<kl::ShowPreviewsNotifier> list =
//   container.watch(kl::showPreviewsForPatchProvider(7)); for (const auto& s : list->previews())
//   ...
//
// Also why a stored show cannot be opened: not stored, or its patch is missing.
// UI thread only.

#include "Controllers/Helpers/show_store.h"
#include "Models/Data/show.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <memory>
#include <vector>

namespace kl {

class SnapshotStreamNotifier;
struct ShowSnapshot;

// A list row from a stored show; a missing update time is now (UTC).
ShowPreviewData previewOfSnapshot(const ShowSnapshot& snapshot);

class ShowPreviewsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
public:
    explicit ShowPreviewsNotifier(std::shared_ptr<SnapshotStreamNotifier> shows,
                                  QObject* parent = nullptr);
    bool loading() const;
    bool hasError() const;
    // In the order the store returns them; empty while loading or after an error.
    const std::vector<ShowPreviewData>& previews() const { return _previews; }

signals:
    void changed();

private:
    void take();
    std::shared_ptr<SnapshotStreamNotifier> _shows;
    std::vector<ShowPreviewData> _previews;
};

extern Provider<ShowPreviewsNotifier> showPreviewsProvider;
extern Family<ShowPreviewsNotifier, int> showPreviewsForPatchProvider;

// Why the show of `showId` cannot be opened (database worker reads): "Show not found." when
// it is not stored, a sentence naming the missing patch when its patch is gone, empty when
// both are stored.
QFuture<QString> showUnavailableReason(const ShowStore& store, int showId);

} // namespace kl
