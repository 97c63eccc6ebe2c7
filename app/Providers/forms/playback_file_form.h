#pragma once
// PlaybackFileFormNotifier: the working copy of a node recording's title and notes while its
// details page edits them. Built from the record as it is known at that moment: a record that
// has not loaded yet gives no working copy (every update does nothing) until it is adopted.
// UI thread only.

#include "Models/Data/show_playback_file_info.h"

#include <QObject>
#include <optional>

namespace kl {

class PlaybackFileFormNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE updateTitle NOTIFY changed)
    Q_PROPERTY(QString notes READ notes WRITE updateNotes NOTIFY changed)

public:
    // A new recording: empty file name, title and notes, id 0.
    explicit PlaybackFileFormNotifier(QObject* parent = nullptr);
    explicit PlaybackFileFormNotifier(std::optional<ShowPlaybackFileInfo> current,
                                      QObject* parent = nullptr);

    const std::optional<ShowPlaybackFileInfo>& file() const { return _file; }
    bool hasFile() const { return _file.has_value(); }
    QString title() const { return _file ? _file->title : QString(); }
    QString notes() const { return _file ? _file->notes : QString(); }
    // The record that arrived after the form was opened, when it has no working copy yet.
    void adopt(const ShowPlaybackFileInfo& info);
    void updateTitle(const QString& title);
    void updateNotes(const QString& notes);

signals:
    void changed();

private:
    std::optional<ShowPlaybackFileInfo> _file;
};

} // namespace kl
