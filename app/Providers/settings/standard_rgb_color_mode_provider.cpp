/*
 * Keeps the colour switch in three places: the holder's _state, the converter's copy and the
 * preference store. load() carries the stored value inwards once, while setValue() carries a
 * choice outwards.
 */
#include "Providers/settings/standard_rgb_color_mode_provider.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Models/Data/color_to_dmx.h"

namespace kl {

namespace {
const QString kName = QStringLiteral("StandardRgbColorMode");
}

StandardRgbColorMode::StandardRgbColorMode() {
    // Brings the converter's copy in line with _state at once, as an earlier holder may have left
    // it true.
    setUseStandardRgbColor(false);
    // The stored value arrives on the next turn, as a read of the store would.
    _loadTimer = clock().singleShot(Millis(0), [this] { load(); });
}

void StandardRgbColorMode::load() {
    auto& p = preferences();
    p.sync();
    if (p.status() != QSettings::NoError) {
        Logs::warn.print(QStringLiteral("Failed to load standard-RGB color pref"),
                         {.error = QStringLiteral("preference store unreadable"), .name = kName});
        return;
    }
    // A choice made before the stored value arrived wins over it.
    if (_touched) return;
    const bool stored = p.value(QLatin1String(kKey), false).toBool();
    setUseStandardRgbColor(stored);
    if (stored == _state) return;
    _state = stored;
    emit changed();
}

void StandardRgbColorMode::setValue(bool on) {
    // Set even when the value does not change: setValue(false) before load() still beats a stored
    // true.
    _touched = true;
    const bool was = _state;
    _state = on;
    setUseStandardRgbColor(on);
    // Emitted after the converter's copy is set, so a listener that converts colours already gets
    // the new mode.
    if (was != on) emit changed();
    auto& p = preferences();
    // Written even if _state was already equal, since before load() the store may hold something
    // else.
    p.setValue(QLatin1String(kKey), on);
    p.sync();
    if (p.status() != QSettings::NoError)
        Logs::warn.print(QStringLiteral("Failed to save standard-RGB color pref"),
                         {.error = QStringLiteral("preference store unwritable"), .name = kName});
}

Provider<StandardRgbColorMode> standardRgbColorModeProvider{
    "standardRgbColorModeProvider", [](Ref&) { return std::make_shared<StandardRgbColorMode>(); }};

} // namespace kl
