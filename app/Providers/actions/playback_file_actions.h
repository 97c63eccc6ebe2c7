#pragma once
// PlaybackFileActionsNotifier: saves, renames and deletes the stored record of a node
// recording (see action_holder.h). The recording's own data file is never touched here.

// The store first: its generated row code must see the plain qHash overloads.
#include "Providers/actions/action_holder.h"

#include "Models/Data/show_playback_file_info.h"

namespace kl {

class PlaybackFileActionsNotifier : public ActionHolder {
    Q_OBJECT
public:
    using ActionHolder::ActionHolder;
    // Snapshot or error.
    QFuture<PlaybackFileSnapshot> upsertFromDomain(const ShowPlaybackFileInfo& info);
    // Snapshot or error; "Playback file with localId <id> not found" for a missing record.
    QFuture<PlaybackFileSnapshot> updateNameAndNotes(int localId, const QString& name,
                                                     const QString& notes);
    QFuture<void> deletePlaybackFile(int localId);
};

} // namespace kl
