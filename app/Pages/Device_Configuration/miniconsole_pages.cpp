#include "Pages/Device_Configuration/miniconsole_pages.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/LiveControl/console_recording.h"

namespace kl {

Mac consoleMacOf(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return Mac::broadcast; // the device list's broadcast entry
    // An unreadable MAC names no node: the console reaches nothing (and says so) rather than
    // falling back to every node on the network.
    return Mac::tryParse(t).value_or(Mac{0, 0, 0, 0, 0, 0});
}

void NewMiniconsoleHost::componentComplete() {
    if (_console) return;
    setConsole(std::make_unique<NewMiniconsole>(container(), consoleMacOf(_mac)));
    _console->start();
}

void NewMiniconsoleHost::setConsole(std::unique_ptr<NewMiniconsole> console) {
    _console = std::move(console);
    emit consoleChanged();
}

void NewMiniconsoleHost::back() {
    if (auto* nav = AppNavigator::instance()) nav->pop();
}

void OldMiniconsoleHost::componentComplete() {
    if (_console) return;
    // Every sent frame goes to the recording of the host page, when one is running.
    std::weak_ptr<ConsoleRecording> recording = container().read(consoleRecordingProvider);
    setConsole(std::make_unique<OldMiniconsole>(container(), consoleMacOf(_mac), _showPercent,
                                                [this, recording](const QByteArray& dmxSlots) {
                                                    if (auto r = recording.lock())
                                                        r->addFrameFromDMX(dmxSlots);
                                                    emit frameSent(dmxSlots);
                                                }));
    _console->start();
}

void OldMiniconsoleHost::setConsole(std::unique_ptr<OldMiniconsole> console) {
    _console = std::move(console);
    emit consoleChanged();
}

void OldMiniconsoleHost::setKeyHighlight(HelpKeyHighlight* keyHighlight) {
    if (keyHighlight == _keyHighlight) return;
    _keyHighlight = keyHighlight;
    emit keyHighlightChanged();
}

void OldMiniconsoleHost::publishHighlightedKey(const QString& key, QObject* item) {
    if (!_keyHighlight || key.isEmpty() || key != _keyHighlight->keyText()) return;
    HelpHighlighter h{.highlightKey = key, .globalKey = item, .highlightWidget = item};
    if (key != QLatin1String("BUMP") && key != QLatin1String("STROBE")) {
        h.widgetFunction = [self = QPointer<OldMiniconsoleHost>(this), key] {
            if (self && self->_console) self->_console->press(key);
        };
    }
    _keyHighlight->publish(std::move(h));
}

void OldMiniconsoleHost::back() {
    if (auto* nav = AppNavigator::instance()) nav->pop();
}

} // namespace kl
