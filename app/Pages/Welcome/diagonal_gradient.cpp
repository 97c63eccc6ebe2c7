/*
 * Paints a two-colour gradient along an item's diagonal, with one scene graph node type for the
 * software renderer and another for the rest. Property and size changes only call update();
 * updatePaintNode then copies the current colours and area into the node, reusing the old one
 * where it can. The painter path leaves the blending to QLinearGradient, while the geometry path
 * asks colorAt for the four corner colours and lets the renderer interpolate between them.
 */
#include "Pages/Welcome/diagonal_gradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

namespace kl {

namespace {

// Blends each channel on its own, alpha included, without premultiplying. t has to lie within 0 to
// 1, which colorAt ensures by clamping.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The software renderer: the painter fills the rectangle with the gradient straight into the
// window's backing store (no texture, no copy).
class PainterGradientNode final : public QSGRenderNode {
public:
    // Filled by updatePaintNode on each update, so render() reads the node and never the item.
    QQuickWindow* window = nullptr;
    QRectF area;
    QColor start, end;

    void render(const RenderState* state) override {
        if (!window || area.isEmpty()) return;
        auto* p = static_cast<QPainter*>(window->rendererInterface()->getResource(
            window, QSGRendererInterface::PainterResource));
        if (!p) return;
        p->setTransform(matrix()->toTransform());
        p->setOpacity(inheritedOpacity());
        const QRegion* clip = state->clipRegion();
        if (clip && !clip->isEmpty()) p->setClipRegion(*clip, Qt::ReplaceClip);
        QLinearGradient g(area.topLeft(), area.bottomRight());
        g.setColorAt(0, start);
        g.setColorAt(1, end);
        p->fillRect(area, g);
    }
    // Nothing to report, because Qt's software renderer saves and restores its painter around
    // render().
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override {
        RenderingFlags f = BoundedRectRendering;
        // Opaque only if both ends are, since a blend of two opaque colours is opaque too.
        // Claiming it for a translucent end would let the renderer skip what lies beneath.
        if (start.alpha() == 255 && end.alpha() == 255) f |= OpaqueRendering;
        return f;
    }
    QRectF rect() const override { return area; }
};

// The other renderers: one quad with a colour per corner. A linear gradient is an affine
// function of the position, which the interpolation across each triangle gives exactly.
void setCorner(QSGGeometry::ColoredPoint2D& v, const QPointF& at, const QColor& c) {
    // The vertex colour material expects premultiplied colours: pure red with alpha 128 is stored
    // as (128, 0, 0, 128).
    const float a = float(c.alphaF());
    v.set(float(at.x()), float(at.y()), uchar(qRound(c.redF() * a * 255)),
          uchar(qRound(c.greenF() * a * 255)), uchar(qRound(c.blueF() * a * 255)),
          uchar(qRound(a * 255)));
}

} // namespace

DiagonalGradient::DiagonalGradient(QQuickItem* parent) : QQuickItem(parent) {
    // Without this flag Qt never calls updatePaintNode.
    setFlag(ItemHasContents);
}

void DiagonalGradient::setStartColor(const QColor& c) {
    if (c == _start) return;
    _start = c;
    update();
    emit startColorChanged();
}

void DiagonalGradient::setEndColor(const QColor& c) {
    if (c == _end) return;
    _end = c;
    update();
    emit endColorChanged();
}

void DiagonalGradient::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no new node content, as the item's position is applied by its transform.
    if (newGeometry.size() != oldGeometry.size()) update();
}

// Projects the point onto the diagonal and clamps the result. In a 200 by 100 item the squared
// length is 50000, so the top right corner gets 200 * 200 / 50000 = 0.8 and the bottom left one
// 0.2. An item without size gives the start colour.
QColor DiagonalGradient::colorAt(qreal x, qreal y) const {
    const qreal w = width(), h = height();
    const qreal len2 = w * w + h * h;
    if (len2 <= 0) return _start;
    return mix(_start, _end, qBound<qreal>(0, (x * w + y * h) / len2, 1));
}

QSGNode* DiagonalGradient::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const QRectF area = boundingRect();
    if (area.isEmpty()) {
        // Returning null hands nothing back to the scene graph, so the old node has to be deleted
        // here.
        delete old;
        return nullptr;
    }
    QQuickWindow* w = window();
    const bool software =
        w && w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (software) {
        // The cast holds only because the old node came from this same branch; the two branches
        // must not exchange nodes.
        auto* node = static_cast<PainterGradientNode*>(old);
        if (!node) node = new PainterGradientNode();
        node->window = w;
        node->area = area;
        node->start = _start;
        node->end = _end;
        node->markDirty(QSGNode::DirtyMaterial);
        return node;
    }
    auto* node = static_cast<QSGGeometryNode*>(old);
    if (!node) {
        node = new QSGGeometryNode();
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 4);
        // The strip makes two triangles from corners 0, 1, 2 and 1, 2, 3, so the vertices below
        // must keep the order top left, top right, bottom left, bottom right.
        geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial());
        node->setFlag(QSGNode::OwnsMaterial);
    }
    auto* v = node->geometry()->vertexDataAsColoredPoint2D();
    setCorner(v[0], area.topLeft(), colorAt(0, 0));
    setCorner(v[1], area.topRight(), colorAt(area.width(), 0));
    setCorner(v[2], area.bottomLeft(), colorAt(0, area.height()));
    setCorner(v[3], area.bottomRight(), colorAt(area.width(), area.height()));
    // The colours are part of the vertices, so marking the geometry covers a colour change as
    // well.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace kl
