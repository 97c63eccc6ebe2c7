/*
 * Stores, edits and deletes the rows of playback files, each in one job as a user write, and hands
 * back the row as written.
 */
#include "Providers/actions/playback_file_actions.h"

#include "Models/Data/kl_exception.h"

namespace kl {

QFuture<PlaybackFileSnapshot>
PlaybackFileActionsNotifier::upsertFromDomain(const ShowPlaybackFileInfo& info) {
    const ShowStore st = store();
    const auto user = userId();
    // Converted before the job starts, so the job doesn't hold the caller's reference.
    const auto snap = ShowPlaybackFileInfoToSnapshot::toSnapshot(info);
    return guarded<PlaybackFileSnapshot>([st, user, snap](SqlSession&) {
        auto out = snap;
        out.localId = onWorker(st.playbackFiles->upsert(snap, WriteSource::user, user));
        return out;
    });
}

QFuture<PlaybackFileSnapshot>
PlaybackFileActionsNotifier::updateNameAndNotes(int localId, const QString& name,
                                                const QString& notes) {
    const ShowStore st = store();
    const auto user = userId();
    return guarded<PlaybackFileSnapshot>([st, user, localId, name, notes](SqlSession&) {
        const auto rec = onWorker(st.playbackFiles->getById(localId));
        // The result has no way to say "nothing found", so a missing row is thrown as a failure
        // and no row is created from the name and notes.
        if (!rec)
            throw KLException(
                QStringLiteral("Playback file with localId %1 not found").arg(localId));
        // Built from the stored row, so the fields not named here keep their stored values, the
        // local id among them.
        auto out = rec->copyWith({.name = name, .notes = notes, .updatedOn = DateTime::nowUtc()});
        onWorker(st.playbackFiles->upsert(out, WriteSource::user, user));
        return out;
    });
}

QFuture<void> PlaybackFileActionsNotifier::deletePlaybackFile(int localId) {
    const ShowStore st = store();
    return statusOnly([st, localId](SqlSession&) {
        onWorker(st.playbackFiles->deleteById(localId, WriteSource::user));
    });
}

} // namespace kl
