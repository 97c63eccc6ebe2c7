/*
 * Loads and saves the homepage display settings as JSON text and prints them in a readable form.
 * Reading starts from the parsed text, checks that it is an object and then looks up each setting
 * by name with a fallback. Writing puts the same keys into compact JSON, so a key renamed on one
 * side must be renamed on the other too.
 */
#include "Models/Data/homepage_preferences.h"

#include "Models/Data/common/json_util.h"

namespace kl {

namespace kj = kl::json;

HomepagePreferences HomepagePreferences::preferencesFromJson(const QString& text) {
    const Json j = kj::parseText(text);
    // Runs before the lookups below, which expect an object; the label names the kind of document
    // being checked.
    kj::requireObject(j, "homepage-prefs");
    HomepagePreferences p;
    p.showVersionInfo = kj::get<bool>(j, "showVersionInfo", true);
    p.showDevMessage = kj::get<bool>(j, "showDevMessage", true);
    p.showPatches = kj::get<bool>(j, "showPatches", true);
    p.showPanels = kj::get<bool>(j, "showPanels", true);
    p.showShows = kj::get<bool>(j, "showShows", true);
    p.showDeviceConfig = kj::get<bool>(j, "showDeviceConfig", true);
    // The one flag that falls back to false: text saved without this key leaves playback files
    // hidden, while the other sections fall back to shown.
    p.showPlaybackFiles = kj::get<bool>(j, "showPlaybackFiles", false);
    // The three specific ids are optional and have no fallback number, so an unset id stays
    // distinct from 0.
    p.showSpecificPanel = kj::getOpt<int>(j, "showSpecificPanel");
    p.showSpecificPatch = kj::getOpt<int>(j, "showSpecificPatch");
    p.showSpecificShow = kj::getOpt<int>(j, "showSpecificShow");
    return p;
}

QString HomepagePreferences::preferencesToJsonString() const {
    Json j = Json::object();
    j["showVersionInfo"] = showVersionInfo;
    j["showDevMessage"] = showDevMessage;
    j["showPatches"] = showPatches;
    // Shows are written before panels here, the reverse of the reading order. This does not affect
    // loading, which goes by key, but moving the lines can change the saved text.
    j["showShows"] = showShows;
    j["showPanels"] = showPanels;
    j["showDeviceConfig"] = showDeviceConfig;
    j["showPlaybackFiles"] = showPlaybackFiles;
    j["showSpecificPanel"] = kj::toJson(showSpecificPanel);
    j["showSpecificPatch"] = kj::toJson(showSpecificPatch);
    j["showSpecificShow"] = kj::toJson(showSpecificShow);
    return kj::dumpCompact(j);
}

// Meant for people, not for preferencesFromJson: the keys are unquoted and a title precedes the
// brace. With showSpecificShow at 7 its line reads "showSpecificShow: 7,", and an unset id prints
// as null.
QString HomepagePreferences::toString() const {
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    auto i = [](const std::optional<int>& v) {
        return v ? QString::number(*v) : QStringLiteral("null");
    };
    QString s = QStringLiteral("Preferences: {\n");
    s += QStringLiteral("showVersionInfo: ") + b(showVersionInfo) + QStringLiteral(",\n");
    s += QStringLiteral("showDevMessage: ") + b(showDevMessage) + QStringLiteral(",\n");
    s += QStringLiteral("showPatches: ") + b(showPatches) + QStringLiteral(",\n");
    s += QStringLiteral("showPanels: ") + b(showPanels) + QStringLiteral(",\n");
    s += QStringLiteral("showShows: ") + b(showShows) + QStringLiteral(",\n");
    s += QStringLiteral("showDeviceConfig: ") + b(showDeviceConfig) + QStringLiteral(",\n");
    s += QStringLiteral("showPlaybackFiles: ") + b(showPlaybackFiles) + QStringLiteral(",\n");
    s += QStringLiteral("showSpecificPanel: ") + i(showSpecificPanel) + QStringLiteral(",\n");
    s += QStringLiteral("showSpecificPatch: ") + i(showSpecificPatch) + QStringLiteral(",\n");
    s += QStringLiteral("showSpecificShow: ") + i(showSpecificShow) + QStringLiteral(",\n");
    return s + QStringLiteral("}");
}

} // namespace kl
