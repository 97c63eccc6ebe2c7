#pragma once
// Where the older keypad console hands every frame it sends: the recording of its host page.
// The node recordings install their recorder here (setRecorder); until then, and after it is
// cleared, frames are dropped on purpose, as a recording page without a running recording
// drops them. The frame is 512 slot values, copied by whoever keeps it.
//
//   container.read(consoleRecordingProvider)->setRecorder([&](const QByteArray& s) { ... });
//
// UI thread only.

#include "Providers/core/state_container.h"

#include <QByteArray>
#include <QObject>
#include <functional>

namespace kl {

class ConsoleRecording : public QObject {
    Q_OBJECT
public:
    using Recorder = std::function<void(const QByteArray& dmxSlots)>;
    void setRecorder(Recorder recorder) { _recorder = std::move(recorder); }
    void clearRecorder() { _recorder = nullptr; }
    bool recording() const { return bool(_recorder); }
    void addFrameFromDMX(const QByteArray& dmxSlots) {
        if (_recorder) _recorder(dmxSlots);
    }

private:
    Recorder _recorder;
};

extern Provider<ConsoleRecording> consoleRecordingProvider;

} // namespace kl
