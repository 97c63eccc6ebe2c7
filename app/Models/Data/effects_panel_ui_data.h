#pragma once
// The look and play style of one panel tile (show-queue overrides, queue playback cues, saved
// panel-item presets), kept as a JSON document (the item panel UI document) in one text column.
// Keys this version does not read are carried in extraKeys and written back unchanged.
//
//   auto ui = EffectsPanelUIData::fromMap(doc);          // kl::MapTypeError without "color"/"icon"
//   auto ui = EffectsPanelUIData::fromStoredText(text);  // defaultUI on anything unreadable
//   QString text = json::dumpCompact(ui.toDatabaseMap());

#include "Models/Data/common/json_util.h"
#include "Models/Data/grid_placement.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

namespace kl {

// Colours of the tile palette (the shared palette's values).
namespace PanelColors {
inline const QColor blue = QColor(31, 140, 249);    // KLColors.blue
inline const QColor neonBlue = QColor(38, 77, 239); // KLColors.neonBlue
inline const QColor neonGreen = QColor(117, 244, 34);
inline const QColor neonYellow = QColor(242, 242, 37);
inline const QColor neonRed = QColor(247, 33, 64);
} // namespace PanelColors

class EffectsPanelUIData {
public:
    QColor color = PanelColors::blue;
    QString icon = QStringLiteral("auto_awesome"); // Material icon name
    QString colorName = QStringLiteral("blue");
    QString iconName = QStringLiteral("magic");
    bool inhibit = false;
    QString size = QStringLiteral("large"); // "small", "medium", "large"
    bool loop = false;
    QString playMode = QStringLiteral("once"); // "once", "loop", "bounce", "step"
    bool endHold = false;
    std::optional<int> stepMs;
    bool stepJump = true;
    std::optional<GridPlacement> grid;
    std::optional<int> universe;
    Json extraKeys = Json::object();

    // The default style (note: "blue" here pairs with the palette's blue, while reading a
    // document whose colour is "blue" gives neon blue).
    static const EffectsPanelUIData& defaultUI();
    static const QStringList& allColors();
    static const QStringList& allIcons();

    static QColor getColor(const QString& name);
    static QString getIcon(const QString& name);
    static bool needsDarkForegroundFor(const QString& name);
    bool needsDarkForeground() const { return needsDarkForegroundFor(colorName); }

    // Reads a decoded document. "color" and "icon" must be texts (kl::MapTypeError otherwise);
    // every other value falls back as the document rules say.
    static EffectsPanelUIData fromMap(const Json& doc);
    // Reader of a document stored as text: defaultUI when the text is missing, empty, not JSON
    // or rejected by fromMap.
    static EffectsPanelUIData fromStoredText(const std::optional<QString>& text);
    // The document: extra keys first, then the known keys (optional ones only when set).
    Json toDatabaseMap() const;

    struct Look {
        std::optional<QColor> color;
        std::optional<QString> colorName;
        std::optional<QString> icon;
        std::optional<QString> iconName;
        std::optional<bool> inhibit;
        std::optional<QString> size;
    };
    EffectsPanelUIData copyWithLook(const Look& look) const;
    // playMode set (loop follows it); endHold/stepJump replaced when given; stepMs replaced
    // (none included) only when stepMsSet.
    EffectsPanelUIData copyWithPlayback(const QString& playMode,
                                        std::optional<bool> endHold = std::nullopt,
                                        std::optional<bool> stepJump = std::nullopt,
                                        std::optional<int> stepMs = std::nullopt,
                                        bool stepMsSet = false) const;
    EffectsPanelUIData copyWithUniverse(std::optional<int> universe) const;
    EffectsPanelUIData copyWithGrid(std::optional<GridPlacement> grid) const;

    // Hash of every field but extraKeys; `==` compares hash codes only.
    std::size_t hashCode() const;
    bool operator==(const EffectsPanelUIData& o) const { return hashCode() == o.hashCode(); }
    // Every field, extra keys included: use this to decide whether a style changed.
    bool sameFields(const EffectsPanelUIData& o) const;
};

} // namespace kl
