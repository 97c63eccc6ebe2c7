#pragma once
// QueuePanelUIConfig: the UI settings of a queue playback panel, kept as one JSON document (the
// panel UI document) in the panel's text column. Every field may be none ("not set": the panel
// uses its own default and the key is not written). Keys this version does not read (the
// panel's MIDI map under "midi", among others) are kept in extraKeys and written back unchanged.

#include "Models/Data/common/json_util.h"

#include <QString>
#include <optional>
#include <vector>

namespace kl {

class QueuePanelUIConfig {
public:
    std::optional<std::vector<QString>> categoryOrder;
    std::optional<int> tempo;
    std::optional<bool> tempoOn;
    std::optional<bool> timecodeOn;
    std::optional<bool> sequence;
    std::optional<bool> list;
    std::optional<bool> glissando;
    std::optional<bool> flow;
    std::optional<bool> flowScrollLocked;
    Json extraKeys = Json::object();

    // Never fails: none, empty text, broken JSON or JSON that is not an object give the empty
    // configuration.
    static QueuePanelUIConfig fromJsonString(const std::optional<QString>& text);
    // Values of the wrong JSON type read as none.
    static QueuePanelUIConfig fromMap(const Json& doc);

    // Extra keys first, then the set fields in key order.
    Json toJson() const;
    QString toJsonString() const { return json::dumpCompact(toJson()); }

    // This configuration's set fields merged over `map` (whose other keys are all kept).
    QueuePanelUIConfig withUnknown(const Json& map) const;

    bool operator==(const QueuePanelUIConfig&) const = default;
    // "QueuePanelUIConfig(" + the JSON text + ")"
    QString toString() const {
        return QStringLiteral("QueuePanelUIConfig(") + toJsonString() + ")";
    }
};

} // namespace kl
