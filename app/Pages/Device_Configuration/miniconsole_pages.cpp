#include "Pages/Device_Configuration/miniconsole_pages.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Providers/core/state_container.h"

namespace kl {

Mac consoleMacOf(const QString& text) {
    return Mac::tryParse(text.trimmed()).value_or(Mac::broadcast);
}

void NewMiniconsoleHost::componentComplete() {
    if (_console) return;
    setConsole(std::make_unique<NewMiniconsole>(appContainer(), consoleMacOf(_mac)));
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
    setConsole(std::make_unique<OldMiniconsole>(
        appContainer(), consoleMacOf(_mac), _showPercent,
        [this](const QByteArray& dmxSlots) { emit frameSent(dmxSlots); }));
    _console->start();
}

void OldMiniconsoleHost::setConsole(std::unique_ptr<OldMiniconsole> console) {
    _console = std::move(console);
    emit consoleChanged();
}

void OldMiniconsoleHost::back() {
    if (auto* nav = AppNavigator::instance()) nav->pop();
}

} // namespace kl
