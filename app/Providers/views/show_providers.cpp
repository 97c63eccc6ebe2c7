/*
 * Follows a stream of stored shows and keeps a list of preview rows in step with it, for all shows
 * or for one patch. Each change of the stream rebuilds the whole list. A separate database read
 * tells why a show cannot be opened.
 */
#include "Providers/views/show_providers.h"

#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Models/Data/flat/show_snapshot.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/show_snapshot_provider.h"

namespace kl {

namespace {
using ShowList = SnapshotStream<std::vector<ShowSnapshot>>;
} // namespace

ShowPreviewData previewOfSnapshot(const ShowSnapshot& s) {
    return {int(s.localId), s.name, s.totalTime, s.updatedOn.value_or(DateTime::nowUtc())};
}

ShowPreviewsNotifier::ShowPreviewsNotifier(std::shared_ptr<SnapshotStreamNotifier> shows,
                                           QObject* parent)
    : QObject(parent), _shows(std::move(shows)) {
    connect(_shows.get(), &SnapshotStreamNotifier::changed, this, &ShowPreviewsNotifier::take);
    // The stream may already hold data, for which no further change would be signalled.
    take();
}

bool ShowPreviewsNotifier::loading() const {
    return _shows->loading();
}

bool ShowPreviewsNotifier::hasError() const {
    return _shows->hasError();
}

void ShowPreviewsNotifier::take() {
    _previews.clear();
    // The cast is unchecked: the stream handed to the constructor must carry a vector of
    // ShowSnapshot.
    const auto& v = static_cast<const ShowList*>(_shows.get())->value();
    if (_shows->hasData() && v)
        for (const auto& s : *v)
            _previews.push_back(previewOfSnapshot(s));
    // Emitted even if the rows are the same, since the loading and error flags read through to the
    // stream and may have changed.
    emit changed();
}

Provider<ShowPreviewsNotifier> showPreviewsProvider{
    "showPreviewsProvider",
    [](Ref& ref) {
        return std::make_shared<ShowPreviewsNotifier>(ref.read(showSnapshotStreamProvider));
    },
    /*autoDispose=*/true};

Family<ShowPreviewsNotifier, int> showPreviewsForPatchProvider{
    "showPreviewsForPatchProvider",
    [](Ref& ref, const int& patchId) {
        return std::make_shared<ShowPreviewsNotifier>(
            ref.read(showSnapshotsForPatchProvider(patchId)));
    },
    /*autoDispose=*/true};

QFuture<QString> showUnavailableReason(const ShowStore& store, int showId) {
    // The store is captured by value because the job can outlive the caller's reference.
    return store.reading([store, showId](SqlSession&) {
        const auto show = onWorker(store.shows->getById(showId));
        if (!show) return QStringLiteral("Show not found.");
        if (!onWorker(store.patches->getByIdWithRelations(show->patchLocalId)))
            return missingPatchReason();
        return QString();
    });
}

} // namespace kl
