#include "Views/Decorations/kl_decorations.h"

#include "Views/Decorations/kl_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace kl {

QLinearGradient KLGradient::toLinear(const QRectF& r) const {
    auto at = [&](QPointF a) {
        return QPointF(r.center().x() + a.x() * r.width() / 2,
                       r.center().y() + a.y() * r.height() / 2);
    };
    QLinearGradient g(at(begin), at(end));
    for (const auto& [pos, color] : stops)
        g.setColorAt(pos, color);
    return g;
}

namespace {
KLGradient make(QPointF b, QPointF e, QList<std::pair<double, QColor>> stops) {
    KLGradient g;
    g.begin = b;
    g.end = e;
    g.stops = std::move(stops);
    return g;
}
QColor c(quint32 v) {
    return QColor::fromRgba(v);
}
} // namespace

const KLGradient& KLGradients::greyGradient() {
    static const KLGradient g = make(
        {-1, 0}, {1, 0},
        {{0, c(0xFF060606)}, {0.4, KLColors::blackBackground}, {1, KLColors::blackBackground}});
    return g;
}
const KLGradient& KLGradients::timelineItemLeft() {
    static const KLGradient g =
        make({-1, 0}, {1, 0}, {{0, c(0x66FFFFFF)}, {0.5, c(0x331E1E1E)}, {1, c(0x331E1E1E)}});
    return g;
}
const KLGradient& KLGradients::timelineItemRight() {
    static const KLGradient g =
        make({1, 0}, {-1, 0}, {{0, c(0x66FFFFFF)}, {0.5, c(0x331E1E1E)}, {1, c(0x331E1E1E)}});
    return g;
}
const KLGradient& KLGradients::grayVertGradient() {
    static const KLGradient g =
        make({0, -1}, {0, 1}, {{0, c(0xFF666666)}, {0, c(0xFF333333)}, {1, c(0x331E1E1E)}});
    return g;
}
const KLGradient& KLGradients::bluePurpleHorizontalGradient() {
    static const KLGradient g =
        make({-1, -1}, {1, 1}, {{0, KLColors::purple}, {1, KLColors::blue}});
    return g;
}
const KLGradient& KLGradients::purpleBlueHorizontalGradient() {
    static const KLGradient g = make(
        {-1, -1}, {1, 1}, {{0, KLColors::postAttachmentBlue}, {1, KLColors::postAttachmentPurple}});
    return g;
}
const KLGradient& KLGradients::mainMenuGradient() {
    static const KLGradient g = make({1, -1}, {-1, 1}, {{0, c(0xFFF44336)}, {1, c(0xFF4D06E3)}});
    return g;
}

KLBoxDecoration KLBoxDecorations::buildBackgroundGradient(const KLGradient& gradient) {
    KLBoxDecoration d;
    d.gradient = gradient;
    return d;
}

KLBoxDecoration KLBoxDecorations::buildDeviceNameBottomRadius(const QColor& color) {
    KLBoxDecoration d;
    d.color = color;
    d.bottomLeft = d.bottomRight = 24;
    d.shadows.append(KLBoxShadow{c(0xFF212121), QPointF(1, 1), 2, 0.5});
    return d;
}

KLGradient KLBoxDecorations::buildSliderGradient(const QColor& color) {
    return make({-1, 0}, {1, 0},
                {{0, color}, {0.4, color}, {0.6, QColor(Qt::black)}, {1, QColor(Qt::black)}});
}

KLDecoratedBox::KLDecoratedBox(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void KLDecoratedBox::setDecoration(const KLBoxDecoration& d) {
    if (d == _decoration) return;
    _decoration = d;
    emit decorationChanged();
    update();
}

QVariant KLDecoratedBox::gradientVariant() const {
    return _decoration.gradient ? QVariant::fromValue(*_decoration.gradient) : QVariant();
}

void KLDecoratedBox::setGradientVariant(const QVariant& v) {
    KLBoxDecoration d = _decoration;
    if (v.canConvert<KLGradient>())
        d.gradient = v.value<KLGradient>();
    else
        d.gradient.reset();
    setDecoration(d);
}

namespace {
QPainterPath roundedPath(const QRectF& r, const KLBoxDecoration& d) {
    QPainterPath p;
    const double tl = d.topLeft, tr = d.topRight, br = d.bottomRight, bl = d.bottomLeft;
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    if (tr > 0) p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    if (br > 0) p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    if (tl > 0) p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    p.closeSubpath();
    return p;
}
} // namespace

void KLDecoratedBox::paint(QPainter* painter) {
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Shadows: a few widening translucent layers stand in for the blur.
    for (const auto& s : _decoration.shadows) {
        const int layers = std::max(1, static_cast<int>(s.blurRadius));
        for (int i = layers; i >= 1; --i) {
            QColor col = s.color;
            col.setAlphaF(s.color.alphaF() / (layers + 1));
            painter->setBrush(col);
            const double grow = s.spreadRadius + i;
            painter->drawPath(roundedPath(
                box.translated(s.offset).adjusted(-grow, -grow, grow, grow), _decoration));
        }
    }
    const QPainterPath path = roundedPath(box, _decoration);
    if (_decoration.gradient)
        painter->setBrush(_decoration.gradient->toLinear(box));
    else
        painter->setBrush(_decoration.color);
    painter->drawPath(path);
}

} // namespace kl
