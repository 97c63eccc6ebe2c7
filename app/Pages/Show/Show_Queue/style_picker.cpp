#include "Pages/Show/Show_Queue/style_picker.h"

namespace kl {

QString tileGlyph(const QString& iconName) {
    static const std::pair<const char*, const char16_t*> table[] = {
        {"magic", u"\u2728"}, {"flash", u"\u26A1"}, {"timeline", u"\u2630"},
        {"left", u"\u2190"},  {"right", u"\u2192"}, {"up", u"\u2191"},
        {"down", u"\u2193"},  {"heart", u"\u2665"}, {"split", u"\u2442"},
        {"play", u"\u25B6"},  {"audio", u"\u266A"}, {"star", u"\u2605"},
        {"bolt", u"\u21AF"},  {"fire", u"\u2668"},  {"snow", u"\u2744"},
        {"sun", u"\u2600"},   {"moon", u"\u263E"},  {"cloud", u"\u2601"},
        {"waves", u"\u2248"}, {"party", u"\u2736"}, {"spotlight", u"\u25C9"},
    };
    for (const auto& [name, glyph] : table)
        if (iconName == QLatin1String(name)) return QString::fromUtf16(glyph);
    return QString::fromUtf16(u"\u2728");
}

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
    if (index < 0 || index >= sizes.size()) return;
    _size = sizes[index];
    emit changed();
}

EffectsPanelUIData TileStylePickerState::result() const {
    return _style.copyWithLook({.color = EffectsPanelUIData::getColor(_colorName),
                                .colorName = _colorName,
                                .icon = EffectsPanelUIData::getIcon(_iconName),
                                .iconName = _iconName,
                                .size = _showSize ? _size : _style.size});
}

} // namespace kl
