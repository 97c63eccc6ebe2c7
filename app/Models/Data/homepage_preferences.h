#pragma once
// Which cards the home page shows; stored as JSON text under "homepage-prefs".

#include <QString>
#include <optional>

namespace kl {

inline constexpr const char* kHomepagePrefsKey = "homepage-prefs";

struct HomepagePreferences {
    bool showVersionInfo = true;
    bool showDevMessage = true;
    bool showPatches = true;
    bool showPanels = true;
    bool showShows = true;
    bool showDeviceConfig = true;
    bool showPlaybackFiles = false;
    std::optional<int> showSpecificPatch;
    std::optional<int> showSpecificPanel;
    std::optional<int> showSpecificShow;

    // Every flag on except playback files; no ids.
    static HomepagePreferences defaultPreferences() { return HomepagePreferences{}; }
    // Every flag off; no ids.
    static HomepagePreferences none() {
        return HomepagePreferences{false, false, false, false, false, false, false};
    }

    // kl::FormatError on text that is not JSON; kl::MapTypeError on a value that is not an
    // object, a flag neither boolean nor null, or an id neither integer nor null.
    static HomepagePreferences preferencesFromJson(const QString& text);
    // Compact JSON with the ten keys in their stored order.
    QString preferencesToJsonString() const;

    bool operator==(const HomepagePreferences&) const = default;
    QString toString() const;
};

} // namespace kl
