#include "Views/Widgets/painters.h"

#include <QPen>

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kl {

// ---- TrianglePainter ----

TrianglePainter::TrianglePainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

QPainterPath TrianglePainter::path(QSizeF s) {
    QPainterPath p;
    p.moveTo(0, s.height());
    p.lineTo(s.width() / 2, 0);
    p.lineTo(s.width(), s.height());
    p.lineTo(0, s.height());
    p.closeSubpath();
    return p;
}

void TrianglePainter::setColor(const QColor& c) {
    // Repainted only when the colour differs.
    if (c == _color) return;
    _color = c;
    emit colorChanged();
    update();
}

void TrianglePainter::setPointsDown(bool d) {
    if (d == _down) return;
    _down = d;
    emit colorChanged();
    update();
}

void TrianglePainter::paint(QPainter* p) {
    ++_paints;
    p->setRenderHint(QPainter::Antialiasing);
    if (_down) {
        p->translate(width(), height());
        p->rotate(180);
    }
    p->fillPath(path(QSizeF(width(), height())), _color);
}

// ---- SliderThumbImage ----

SliderThumbImage::SliderThumbImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    _picture = sharedPicture();
}

const QImage& SliderThumbImage::sharedPicture() {
    static const QImage img(QStringLiteral(":/Views/assets/images/thumb-fader-colorless.png"));
    return img;
}

void SliderThumbImage::setColor(const QColor& c) {
    if (c == _color) return;
    _color = c;
    emit changed();
    update();
}

void SliderThumbImage::paint(QPainter* p) {
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2, height() / 2);
    if (!_picture.isNull()) {
        // The cap lies across the vertical track.
        const QRectF target(c.x() - width() / 2, c.y() - height() / 2, width(), height());
        p->drawImage(target, _picture);
    }
    // The coloured mark in the middle of the cap (10 × 20, turned across the track).
    p->fillRect(QRectF(c.x() - 10, c.y() - 5, 20, 10), _color);
}

// ---- HalfPainter ----

HalfPainter::HalfPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

QPainterPath HalfPainter::path(QSizeF s) {
    const double w = s.width(), h = s.height();
    const double a = h / 2 - 10;
    // Angles in the description run clockwise on screen; Qt's arcTo counts counter-clockwise,
    // so every sweep changes sign.
    QPainterPath p;
    p.arcMoveTo(QRectF(0, a, 10, 10), 0);
    p.arcTo(QRectF(0, a, 10, 10), 0, -90);
    p.lineTo(20, h / 2);
    p.arcTo(QRectF(10, 0, w - 20, 70), 0, 180);
    p.moveTo(w - 10, h / 2);
    p.lineTo(w - 10, a);
    p.arcTo(QRectF(w - 10, a, 10, 10), -180, 90);
    p.closeSubpath();
    return p;
}

void HalfPainter::setColor(const QColor& c) {
    if (c == _color) return;
    _color = c;
    emit colorChanged();
    update();
}

void HalfPainter::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path(QSizeF(width(), height())), _color);
}

// ---- AndExceptPainter ----

AndExceptPainter::AndExceptPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {}

AndExceptPainter::Lines AndExceptPainter::lines(const QRectF& screen, const QRectF& andBox,
                                                const QRectF& andMarker, const QRectF& exceptBox,
                                                const QRectF& exceptMarker) {
    const QPointF o = screen.topLeft();
    Lines out;
    // AND: the box sits left of its marker.
    {
        const QPointF from(andBox.right(), andBox.center().y());
        const double mx = (from.x() + andMarker.left()) / 2;
        const double my = andMarker.center().y();
        out.andLines = {QLineF(from - o, QPointF(mx, from.y()) - o),
                        QLineF(QPointF(mx, from.y()) - o, QPointF(mx, my) - o),
                        QLineF(QPointF(andMarker.left(), my) - o, QPointF(mx, my) - o)};
    }
    // EXCEPT: the box sits right of its marker.
    {
        const QPointF from(exceptBox.left(), exceptBox.center().y());
        const double mx = (from.x() + exceptMarker.right()) / 2;
        const double my = exceptMarker.center().y();
        out.exceptLines = {QLineF(from - o, QPointF(mx, from.y()) - o),
                           QLineF(QPointF(mx, from.y()) - o, QPointF(mx, my) - o),
                           QLineF(QPointF(exceptMarker.right(), my) - o, QPointF(mx, my) - o)};
    }
    return out;
}

void AndExceptPainter::setPositions(const QVariantList& l) {
    if (l == _positions) return;
    _positions = l;
    emit changed();
    update();
}

void AndExceptPainter::setAndColor(const QColor& c) {
    if (c == _andColor) return;
    _andColor = c;
    emit changed();
    update();
}

void AndExceptPainter::setExceptColor(const QColor& c) {
    if (c == _exceptColor) return;
    _exceptColor = c;
    emit changed();
    update();
}

void AndExceptPainter::paint(QPainter* p) {
    if (_positions.size() < 5) return; // not measured yet: nothing to join
    auto rect = [&](int i) {
        const QVariantMap m = _positions[i].toMap();
        return QRectF(m.value(QStringLiteral("x")).toDouble(),
                      m.value(QStringLiteral("y")).toDouble(),
                      m.value(QStringLiteral("width")).toDouble(),
                      m.value(QStringLiteral("height")).toDouble());
    };
    const Lines l = lines(rect(0), rect(1), rect(2), rect(3), rect(4));
    p->setPen(QPen(_andColor, 1));
    for (const QLineF& line : l.andLines)
        p->drawLine(line);
    p->setPen(QPen(_exceptColor, 1));
    for (const QLineF& line : l.exceptLines)
        p->drawLine(line);
}

// ---- ThumbSplashPainter ----

ThumbSplashPainter::ThumbSplashPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

QPainterPath ThumbSplashPainter::path(QSizeF s) {
    const double w = s.width(), h = s.height();
    QPainterPath p;
    p.moveTo(w + 7, 0);
    p.quadTo(w, h / 2, w / 2, 4);
    p.lineTo(w / 2, h - 4);
    p.quadTo(w, h / 2, w + 7, h);
    p.closeSubpath();
    return p;
}

void ThumbSplashPainter::setAnimationValue(double v) {
    if (v == _value) return;
    const bool before = shows(_value);
    _value = v;
    emit changed();
    if (before != shows(v)) update();
}

void ThumbSplashPainter::paint(QPainter* p) {
    if (!shows(_value)) return;
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path(QSizeF(width(), height())), QColor(117, 117, 117));
}

// ---- ShowWaveformLayer ----

ShowWaveformLayer::ShowWaveformLayer(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    _samples = std::make_shared<const std::vector<WaveformBarSample>>();
}

QRectF ShowWaveformLayer::baseline(QSizeF s) {
    return QRectF(0, s.height() / 2 - 0.5, s.width(), 1);
}

std::vector<WaveformBar> ShowWaveformLayer::bars(const std::vector<WaveformBarSample>& samples,
                                                 const QColor& color, QSizeF s) {
    std::vector<WaveformBar> out;
    const double w = s.width(), h = s.height();
    if (w <= 0 || h <= 0 || samples.size() < 2) return out;
    const double n = static_cast<double>(samples.size());
    const double slot = w / n;
    const double barW = std::max(1.0, slot * 0.74);
    const double half = std::max(2.0, h / 2 - 3);
    QColor silent = color;
    silent.setAlphaF(color.alphaF() * 0.5);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto& sm = samples[i];
        const double reach = std::max(1.5, sm.intensity * half);
        const double cx = slot * (static_cast<double>(i) + 0.5);
        WaveformBar b;
        b.rect = QRectF(cx - barW / 2, h / 2 - reach, barW, 2 * reach);
        b.color = sm.intensity > 0 ? sm.color : silent;
        b.radius = barW >= 3 ? std::min(3.0, barW / 2) : 0;
        out.push_back(b);
    }
    return out;
}

void ShowWaveformLayer::setSamples(std::shared_ptr<const std::vector<WaveformBarSample>> samples) {
    // A different list object rebuilds the layer; the same object keeps it.
    if (samples == _samples) return;
    _samples =
        samples ? std::move(samples) : std::make_shared<const std::vector<WaveformBarSample>>();
    rebuild();
}

QVariantList ShowWaveformLayer::samplesVariant() const {
    QVariantList out;
    for (const auto& s : *_samples)
        out.append(QVariantMap{{QStringLiteral("intensity"), s.intensity},
                               {QStringLiteral("color"), s.color}});
    return out;
}

void ShowWaveformLayer::setSamplesVariant(const QVariantList& l) {
    auto v = std::make_shared<std::vector<WaveformBarSample>>();
    for (const QVariant& e : l) {
        const QVariantMap m = e.toMap();
        v->push_back({m.value(QStringLiteral("intensity")).toDouble(),
                      m.value(QStringLiteral("color")).value<QColor>()});
    }
    setSamples(std::move(v));
}

void ShowWaveformLayer::setColor(const QColor& c) {
    if (c == _color) return;
    _color = c;
    rebuild();
}

void ShowWaveformLayer::rebuild() {
    _layer = QImage();
    emit changed();
    update();
}

void ShowWaveformLayer::paint(QPainter* painter) {
    const QSizeF s(width(), height());
    if (s.width() <= 0 || s.height() <= 0) return;
    if (_layer.isNull() || _layerSize != s.toSize()) {
        ++_builds;
        emit changed();
        _layerSize = s.toSize();
        _layer = QImage(_layerSize, QImage::Format_ARGB32_Premultiplied);
        _layer.fill(Qt::transparent);
        QPainter p(&_layer);
        p.setRenderHint(QPainter::Antialiasing);
        QColor base = _color;
        base.setAlphaF(_color.alphaF() * 0.45);
        p.fillRect(baseline(s), base);
        p.setPen(Qt::NoPen);
        for (const auto& b : bars(*_samples, _color, s)) {
            p.setBrush(b.color);
            if (b.radius > 0)
                p.drawRoundedRect(b.rect, b.radius, b.radius);
            else
                p.drawRect(b.rect);
        }
    }
    painter->drawImage(QPointF(0, 0), _layer);
}

// ---- ShowPlayheadPainter ----

ShowPlayheadPainter::ShowPlayheadPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

PlayheadGeometry ShowPlayheadPainter::geometry(double progress, QSizeF s) {
    PlayheadGeometry g;
    const double w = s.width(), h = s.height();
    if (w <= 0 || h <= 0) return g;
    g.drawsNothing = false;
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    const double x = std::clamp(p * w, 0.0, w);
    if (x < w) g.remaining = QRectF(QPointF(x, 0), QPointF(w, h));
    g.glow = QRectF(QPointF(x - 3, 0), QPointF(x + 3, h));
    g.line = QRectF(QPointF(x - 1, 0), QPointF(x + 1, h));
    return g;
}

void ShowPlayheadPainter::setProgress(double p) {
    if (p == _progress) return;
    _progress = p;
    emit changed();
    update();
}

void ShowPlayheadPainter::setPlayheadColor(const QColor& c) {
    if (c == _playhead) return;
    _playhead = c;
    emit changed();
    update();
}

void ShowPlayheadPainter::setRemainingColor(const QColor& c) {
    if (c == _remaining) return;
    _remaining = c;
    emit changed();
    update();
}

void ShowPlayheadPainter::paint(QPainter* p) {
    const PlayheadGeometry g = geometry(_progress, QSizeF(width(), height()));
    if (g.drawsNothing) return;
    if (g.remaining) p->fillRect(*g.remaining, _remaining);
    // The glow: a few widening translucent bands stand in for a blur of sigma 3.
    QColor glow = _playhead;
    for (int i = 3; i >= 0; --i) {
        glow.setAlphaF(_playhead.alphaF() * 0.25 / 4.0 * (4 - i) / 1.0 * 0.5);
        p->fillRect(g.glow.adjusted(-i, 0, i, 0), glow);
    }
    p->fillRect(g.line, _playhead);
}

} // namespace kl
