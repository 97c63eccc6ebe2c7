#pragma once
// The "Style" dialog's working choice: the colour, icon and (where the tile kind has one)
// height of a tile, with the preview drawn from it. It edits a copy; `result` is the style to
// hand back after "Save" (every field but the look carried over). The QML dialog binds to it
// and calls choose…; the caller reads result() when "Save" was pressed. UI thread only.

#include "Models/Data/effects_panel_ui_data.h"

#include <QColor>
#include <QObject>
#include <QStringList>

namespace kl {

// The symbol a tile draws for an icon name (the application carries no icon font); "magic"'s
// for a name outside the list.
QString tileGlyph(const QString& iconName);

class TileStylePickerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString colorName READ colorName NOTIFY changed)
    Q_PROPERTY(QString iconName READ iconName NOTIFY changed)
    Q_PROPERTY(QString size READ size NOTIFY changed)
    Q_PROPERTY(bool showSize READ showSize CONSTANT)
    Q_PROPERTY(QStringList colors READ colors CONSTANT)
    Q_PROPERTY(QStringList icons READ icons CONSTANT)
    Q_PROPERTY(QColor previewColor READ previewColor NOTIFY changed)
    Q_PROPERTY(QString previewGlyph READ previewGlyph NOTIFY changed)
    Q_PROPERTY(QString previewText READ previewText CONSTANT)
    Q_PROPERTY(bool previewDark READ previewDark NOTIFY changed)
    Q_PROPERTY(QString previewSize READ previewSize NOTIFY changed)
public:
    TileStylePickerState(EffectsPanelUIData style, QString previewName, bool showSize,
                         QObject* parent = nullptr);

    QString colorName() const { return _colorName; }
    QString iconName() const { return _iconName; }
    QString size() const { return _size; }
    bool showSize() const { return _showSize; }
    QStringList colors() const { return EffectsPanelUIData::allColors(); }
    QStringList icons() const { return EffectsPanelUIData::allIcons(); }
    QColor previewColor() const { return EffectsPanelUIData::getColor(_colorName); }
    QString previewGlyph() const { return tileGlyph(_iconName); }
    // The name without surrounding blanks, or "Preview".
    QString previewText() const;
    bool previewDark() const { return EffectsPanelUIData::needsDarkForegroundFor(_colorName); }
    QString previewSize() const { return _showSize ? _size : QStringLiteral("medium"); }

    Q_INVOKABLE QColor colorOf(const QString& name) const {
        return EffectsPanelUIData::getColor(name);
    }
    Q_INVOKABLE QString glyphOf(const QString& name) const { return tileGlyph(name); }
    Q_INVOKABLE void chooseColor(const QString& name);
    Q_INVOKABLE void chooseIcon(const QString& name);
    // 0, 1, 2: "small", "medium", "large".
    Q_INVOKABLE void chooseSize(int index);

    EffectsPanelUIData result() const;

signals:
    void changed();

private:
    EffectsPanelUIData _style;
    QString _previewName;
    bool _showSize;
    QString _colorName, _iconName, _size;
};

} // namespace kl
