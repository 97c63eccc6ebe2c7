#pragma once
// A rectangle filled with a linear gradient from its top left corner to its bottom right one,
// drawn by the scene graph itself: the start page's background, with no QML module of its own
// to load before the first frame.

#include <QColor>
#include <QQuickItem>

namespace kl {

class DiagonalGradient : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY startColorChanged)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY endColorChanged)
public:
    explicit DiagonalGradient(QQuickItem* parent = nullptr);

    QColor startColor() const { return _start; }
    void setStartColor(const QColor& c);
    QColor endColor() const { return _end; }
    void setEndColor(const QColor& c);

    // The colour at a point of the item, as the gradient runs along the diagonal: the lines of
    // one colour stand at right angles to it.
    QColor colorAt(qreal x, qreal y) const;

signals:
    void startColorChanged();
    void endColorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QColor _start = Qt::black;
    QColor _end = Qt::black;
};

} // namespace kl
