/*
 * Each function looks up its provider in the container on every call and keeps no state here;
 * renameRecording changes the working copy before the store has answered, which is why
 * restoreRecordingForm exists to undo it.
 */
#include "Pages/Playback_Files/recording_page_stores.h"

#include "Providers/actions/show_action_providers.h"
#include "Providers/views/show_editor_providers.h"

namespace kl {

QFuture<PlaybackFileSnapshot> storeRecordingInfo(ProviderContainer& c,
                                                 const ShowPlaybackFileInfo& info) {
    return c.read(playbackFileActionsProvider)->upsertFromDomain(info);
}

std::optional<ShowPlaybackFileInfo> recordingFormOf(ProviderContainer& c, int localId) {
    return c.read(playbackFileFormProvider(localId))->file();
}

QFuture<PlaybackFileSnapshot> renameRecording(ProviderContainer& c, int localId,
                                              const std::optional<QString>& newTitle,
                                              const std::optional<QString>& newNotes,
                                              const QString& title, const QString& notes) {
    auto form = c.read(playbackFileFormProvider(localId));
    // Only nullopt skips a field; an empty string is still passed on. With just newNotes set, the
    // form's title is left alone, yet the row is sent both title and notes.
    if (newTitle) form->updateTitle(*newTitle);
    if (newNotes) form->updateNotes(*newNotes);
    return c.read(playbackFileActionsProvider)->updateNameAndNotes(localId, title, notes);
}

void restoreRecordingForm(ProviderContainer& c, int localId, const QString& title,
                          const QString& notes) {
    auto form = c.read(playbackFileFormProvider(localId));
    // Both fields are overwritten unconditionally, so pass the stored values, not the refused
    // ones.
    form->updateTitle(title);
    form->updateNotes(notes);
}

void deleteRecordingRow(ProviderContainer& c, int localId) {
    // Returns before completion is known, so callers must not rely on the row being gone.
    c.read(playbackFileActionsProvider)->deletePlaybackFile(localId);
}

} // namespace kl
