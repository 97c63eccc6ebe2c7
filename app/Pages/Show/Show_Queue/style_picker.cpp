/*
 * Translates icon names into text symbols and keeps the working choice of a tile's look. The
 * constructor copies colour, icon and size out of the given style, the choose methods change only
 * these copies, and result() merges them back into the untouched style.
 */
#include "Pages/Show/Show_Queue/style_picker.h"

namespace kl {

// U+FE0E after some symbols is a variation selector that asks for the text form. Such an entry is
// two code units long, which is why the table holds strings and not single characters.
QString tileGlyph(const QString& iconName) {
    // Plain text symbols (never the colour emoji forms), so a tile can draw them in its colour.
    static const std::pair<const char*, const char16_t*> table[] = {
        {"magic", u"\u2726"}, {"flash", u"\u03DF"},       {"timeline", u"\u2630"},
        {"left", u"\u2190"},  {"right", u"\u2192"},       {"up", u"\u2191"},
        {"down", u"\u2193"},  {"heart", u"\u2665\uFE0E"}, {"split", u"\u21C6"},
        {"play", u"\u25BA"},  {"audio", u"\u266A"},       {"star", u"\u2605"},
        {"bolt", u"\u21AF"},  {"fire", u"\u2668\uFE0E"},  {"snow", u"\u273B"},
        {"sun", u"\u263C"},   {"moon", u"\u263E"},        {"cloud", u"\u2601\uFE0E"},
        {"waves", u"\u2248"}, {"party", u"\u2736"},       {"spotlight", u"\u25C9"},
    };

    for (const auto& [name, glyph] : table)
        if (iconName == QLatin1String(name)) return QString::fromUtf16(glyph);
    return QString::fromUtf16(u"\u2726");
}

// The look is read from _style because the parameter has been moved from by then. This relies on
// _style being declared before the three strings.
TileStylePickerState::TileStylePickerState(EffectsPanelUIData style, QString previewName,
                                           bool showSize, QObject* parent)
    : QObject(parent), _style(std::move(style)), _previewName(std::move(previewName)),
      _showSize(showSize), _colorName(_style.colorName), _iconName(_style.iconName),
      _size(_style.size) {}

QString TileStylePickerState::previewText() const {
    const QString t = _previewName.trimmed();
    return t.isEmpty() ? QStringLiteral("Preview") : t;
}

void TileStylePickerState::chooseColor(const QString& name) {
    _colorName = name;
    emit changed();
}

void TileStylePickerState::chooseIcon(const QString& name) {
    _iconName = name;
    emit changed();
}

void TileStylePickerState::chooseSize(int index) {
    static const QStringList sizes{QStringLiteral("small"), QStringLiteral("medium"),
                                   QStringLiteral("large")};
    // An index outside the list changes nothing and emits nothing.
    if (index < 0 || index >= sizes.size()) return;
    _size = sizes[index];
    emit changed();
}

// Colour and icon are looked up from their names here, so value and name cannot drift apart.
// Without a size choice the original size goes back, whatever chooseSize() stored.
EffectsPanelUIData TileStylePickerState::result() const {
    return _style.copyWithLook({.color = EffectsPanelUIData::getColor(_colorName),
                                .colorName = _colorName,
                                .icon = EffectsPanelUIData::getIcon(_iconName),
                                .iconName = _iconName,
                                .size = _showSize ? _size : _style.size});
}

} // namespace kl
