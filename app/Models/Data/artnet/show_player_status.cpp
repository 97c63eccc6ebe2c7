#include "Models/Data/artnet/show_player_status.h"

#include "Models/Data/common/json_util.h"

#include <nlohmann/json.hpp>

namespace kl {

std::optional<ShowPlayerStatus> ShowPlayerStatus::parse(QByteArrayView data, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<ShowPlayerStatus> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string text;
    for (qsizetype i = 0; i < data.size() && data[i] != '\0'; ++i) {
        // One character per byte: bytes above 127 are Latin-1 characters.
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 0x80) {
            text.push_back(char(c));
        } else {
            text.push_back(char(0xC0 | (c >> 6)));
            text.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    if (!json::nestingWithin(text)) return fail(QStringLiteral("JSON nested too deep"));
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return fail(QStringLiteral("not JSON"));
    if (!json.is_array()) return fail(QStringLiteral("not a JSON list"));
    ShowPlayerStatus s;
    if (json.empty()) return s;
    const nlohmann::json& o = json.front();
    if (!o.is_object()) return fail(QStringLiteral("first element is not an object"));
    auto str = [&](const char* key, QString& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_string()) return false;
        out = QString::fromStdString(it->get<std::string>());
        return true;
    };
    auto integer = [&](const char* key, qint64& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_number_integer()) return false;
        out = it->get<qint64>();
        return true;
    };
    auto boolean = [&](const char* key, bool& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_boolean()) return false;
        out = it->get<bool>();
        return true;
    };
    const bool ok = str("filename", s.filename) && integer("currentTime", s.currentTime) &&
                    integer("recordingLength", s.recordingLength) &&
                    integer("currentScene", s.currentScene) &&
                    integer("frameCount", s.frameCount) && boolean("playing", s.playing) &&
                    boolean("repeat", s.repeat) && boolean("playOnStart", s.playOnStart) &&
                    str("creatorId", s.creatorId) && integer("id", s.id);
    if (!ok) return fail(QStringLiteral("a value has the wrong type"));
    return s;
}

} // namespace kl
