#pragma once
// The recording pages' writes to the stored records (the playback-file actions and the
// details page's working copy), kept in a file of their own: the show side's headers and the
// node registry's headers both name a ShowPlayerStatus, so no file includes both.
// UI thread only.

#include "Models/Data/flat/playback_file_snapshot.h"
#include "Models/Data/show_playback_file_info.h"

#include <QFuture>
#include <optional>

namespace kl {

class ProviderContainer;

// A new row (id 0) or the row of that id, with its outbox row.
QFuture<PlaybackFileSnapshot> storeRecordingInfo(ProviderContainer& c,
                                                 const ShowPlaybackFileInfo& info);
// The details page's working copy of the record, when it holds one.
std::optional<ShowPlaybackFileInfo> recordingFormOf(ProviderContainer& c, int localId);
// The working copy takes the changed fields; the row gets both. Fails with the store's error.
QFuture<PlaybackFileSnapshot> renameRecording(ProviderContainer& c, int localId,
                                              const std::optional<QString>& newTitle,
                                              const std::optional<QString>& newNotes,
                                              const QString& title, const QString& notes);
// The working copy takes back what the row holds after a rename the store refused.
void restoreRecordingForm(ProviderContainer& c, int localId, const QString& title,
                          const QString& notes);
// The row goes (not awaited); the file stays.
void deleteRecordingRow(ProviderContainer& c, int localId);

} // namespace kl
