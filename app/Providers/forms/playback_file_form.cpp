/*
 * Holds a recording's title and notes during editing; each update swaps in a changed copy and
 * emits changed, and does nothing while there is no record.
 */
#include "Providers/forms/playback_file_form.h"

namespace kl {

// Starts with a blank record instead of none, so updates work at once and adopt has no effect on
// this form.
PlaybackFileFormNotifier::PlaybackFileFormNotifier(QObject* parent)
    : QObject(parent), _file(ShowPlaybackFileInfo(QString())) {}

PlaybackFileFormNotifier::PlaybackFileFormNotifier(std::optional<ShowPlaybackFileInfo> current,
                                                   QObject* parent)
    : QObject(parent), _file(std::move(current)) {}

void PlaybackFileFormNotifier::adopt(const ShowPlaybackFileInfo& info) {
    // A copy that is already there may hold the user's edits, so a record arriving late must not
    // replace it.
    if (_file) return;
    _file = info;
    emit changed();
}

void PlaybackFileFormNotifier::updateTitle(const QString& title) {
    if (!_file) return;
    _file = _file->copyWithMap({.title = title});
    emit changed();
}

void PlaybackFileFormNotifier::updateNotes(const QString& notes) {
    if (!_file) return;
    _file = _file->copyWithMap({.notes = notes});
    emit changed();
}

} // namespace kl
