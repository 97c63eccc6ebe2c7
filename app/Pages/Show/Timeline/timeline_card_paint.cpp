#include "Pages/Show/Timeline/timeline_card_paint.h"

#include "Controllers/Helpers/clock.h"
#include "Pages/Show/Timeline/timeline_row_cards.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace kl {

namespace {

const QColor kFace(0x19, 0x27, 0x32);    // the cards' dark face
const QColor kPrimary(0x1F, 0x8C, 0xF9); // an empty slot's add sign
const QColor kMarker(0, 0, 0, 0x1F);     // the dragged card's location marker
const QColor kHoverSlot(255, 255, 255, 0x4D);
const QColor kZone(255, 255, 255, 0xCC);
const QString kId = QStringLiteral("id");
const QString kRowId = QStringLiteral("rowId");

QColor colorOf(const QVariantMap& m, const QString& key, const QColor& fallback) {
    const auto it = m.constFind(key);
    if (it == m.constEnd()) return fallback;
    const QColor c = it->value<QColor>();
    return c.isValid() ? c : fallback;
}

QFont fontOf(double pixels) {
    QFont f;
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    return f;
}

// The node of an item's pixels: it owns its texture, so that a new drawing frees the last.
class CardNode : public QSGSimpleTextureNode {
public:
    void show(QSGTexture* texture) {
        std::unique_ptr<QSGTexture> last = std::move(_texture);
        _texture.reset(texture);
        setTexture(texture);
    }

private:
    std::unique_ptr<QSGTexture> _texture;
};

// What one frame's synchronisation has spent drawing cards. A zoom that turns every row's
// strips into cards makes a hundred new pictures at once, and the first time each look, label
// and font is drawn it is slow: drawn in one frame they would hold the UI thread (and with it
// a playing preview's frames) for several flushes. So a frame draws cards until its share is
// spent and leaves the rest, each keeping what it showed, to the frames after it. The sync runs
// on the render thread (the UI thread with the basic loop), one window at a time on each.
struct PaintShare {
    Monotonic start{};
    int painted = 0;
};
thread_local PaintShare t_share;
constexpr Micros kFrameShare{4000};

void countFrames(QQuickWindow* window) {
    static const char* const kWatched = "_klCardFrames";
    if (window->property(kWatched).toBool()) return;
    window->setProperty(kWatched, true);
    t_share = {clock().monotonic(), 0};
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [] {
            t_share = {clock().monotonic(), 0};
        },
        Qt::DirectConnection);
}

// At least one card a frame, so every card is drawn within a few frames.
bool mayDrawNow() {
    return t_share.painted == 0 || clock().monotonic() - t_share.start < kFrameShare;
}

} // namespace

TimelineCardPaint::TimelineCardPaint(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    setAntialiasing(true);
}

QString TimelineCardPaint::kind() const {
    switch (_kind) {
    case Kind::placeholder:
        return QStringLiteral("placeholder");
    case Kind::strip:
        return QStringLiteral("strip");
    case Kind::card:
        break;
    }
    return QStringLiteral("card");
}

void TimelineCardPaint::setEntry(const QVariantMap& entry) {
    if (entry == _entry) return;
    _entry = entry;
    _frameId = entry.value(kId).toInt();
    const int rowId = entry.value(kRowId).toInt();
    if (entry.value(QStringLiteral("cluster")).toBool()) {
        _kind = Kind::strip;
        _parts = entry.value(QStringLiteral("parts")).value<TimelineStripParts>();
        _starts.clear();
        _starts.reserve(_parts.size());
        double start = 0;
        for (const TimelineStripPart& p : _parts.parts()) {
            _starts.push_back(start);
            start += std::max(0.0, p.fraction);
        }
        setObjectName(QStringLiteral("sceneStrip"));
    } else {
        _parts = {};
        _starts.clear();
        _kind =
            entry.value(QStringLiteral("placeholder")).toBool() ? Kind::placeholder : Kind::card;
        setObjectName(_kind == Kind::placeholder
                          ? QStringLiteral("placeholder-") + QString::number(rowId)
                          : QStringLiteral("scene-") + QString::number(_frameId));
    }
    const auto fraction = entry.constFind(QStringLiteral("fraction"));
    _fraction = fraction == entry.constEnd() ? -1 : fraction->toDouble();
    _start = entry.value(QStringLiteral("start")).toDouble();
    _width = entry.value(QStringLiteral("width")).toDouble();
    place();
    emit entryChanged();
    repaint();
}

void TimelineCardPaint::setBoxWidth(double width) {
    if (width == _boxWidth) return;
    _boxWidth = width;
    place();
    emit boxWidthChanged();
}

void TimelineCardPaint::place() {
    if (_fraction < 0) {
        setX(0);
        setWidth(_width);
    } else {
        setX(_start * _boxWidth);
        setWidth(_fraction * _boxWidth);
    }
}

void TimelineCardPaint::setTarget(const QString& target) {
    if (target == _target) return;
    _target = target;
    emit targetChanged();
    repaint();
}

void TimelineCardPaint::setHovered(bool hovered) {
    if (hovered == _hovered) return;
    _hovered = hovered;
    emit hoveredChanged();
    if (_kind == Kind::placeholder) repaint();
}

void TimelineCardPaint::setMarked(bool marked) {
    if (marked == _marked) return;
    _marked = marked;
    emit markedChanged();
    repaint();
}

bool TimelineCardPaint::inView() const {
    const auto* band = qobject_cast<const TimelineCardBand*>(parentItem());
    return !band || band->shows(x(), x() + width());
}

void TimelineCardPaint::repaint() {
    // Out of view it is drawn when it comes into view (the band's showStale): a zoom paints
    // what is seen. Its old pixels go at the next frame (updatePaintNode).
    _stale = !inView();
    update();
}

void TimelineCardPaint::showIfStale() {
    if (_stale && inView()) repaint();
}

void TimelineCardPaint::recycle() {
    setVisible(false);
    // Whatever entry comes next is taken whole, even the same one again.
    _entry.clear();
    setObjectName(QString());
    setTarget(QString());
    setHovered(false);
    setMarked(false);
    _boxWidth = 0;
    setWidth(0);
}

void TimelineCardPaint::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickItem::geometryChange(next, old);
    if (next.size() != old.size()) repaint();
}

QSGNode* TimelineCardPaint::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<CardNode*>(old);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    // Nothing to show (put aside, or out of view): no pixels kept.
    if (pixels.isEmpty() || !window() || !inView()) {
        if (!pixels.isEmpty()) _stale = true;
        delete node;
        return nullptr;
    }
    countFrames(window());
    if (!mayDrawNow()) {
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
        return node;
    }
    ++t_share.painted;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        if (antialiasing())
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                             QPainter::SmoothPixmapTransform);
        paint(&p);
    }
    if (!node) {
        node = new CardNode;
        node->setFiltering(QSGTexture::Linear);
    }
    node->show(window()->createTextureFromImage(image));
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}

int TimelineCardPaint::partAt(double x) const {
    const auto& parts = _parts.parts();
    if (parts.empty() || width() <= 0) return 0;
    const double at = x / width();
    // The parts are in order: the last one that starts at or before x holds it.
    const auto it = std::upper_bound(_starts.begin(), _starts.end(), at);
    if (it == _starts.begin()) return parts.front().id;
    return parts[std::size_t(std::prev(it) - _starts.begin())].id;
}

void TimelineCardPaint::paint(QPainter* painter) {
    if (width() <= 0 || height() <= 0) return;
    switch (_kind) {
    case Kind::strip:
        paintStrip(painter);
        break;
    case Kind::placeholder:
        paintPlaceholder(painter);
        break;
    case Kind::card:
        paintCard(painter);
        break;
    }
}

namespace {

// The cards' faces, drawn once for each look and size and shared by every card that has them:
// a zoom step that makes or resizes hundreds of cards copies an image for each in place of
// drawing its rounded face again (a narrow card's icon with it). Cards of one duration have one
// width at a zoom, so a row of them shares a handful of faces.
struct FaceKey {
    double w, h, ratio;
    QRgb color, text;
    QString icon;
    bool operator==(const FaceKey& o) const {
        return w == o.w && h == o.h && ratio == o.ratio && color == o.color && text == o.text &&
               icon == o.icon;
    }
};
size_t qHash(const FaceKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.w, k.h, k.ratio, k.color, k.text, k.icon);
}

class FaceCache {
public:
    // A face for the key, drawn by `draw` into an image of the key's size when none is kept.
    template <class Draw> QImage face(const FaceKey& key, Draw&& draw) {
        const std::lock_guard lock(_mutex);
        if (const auto it = _faces.constFind(key); it != _faces.constEnd()) return *it;
        // A few hundred looks cover what any zoom shows; past that (or past a few MB of wide
        // faces) the set starts again rather than keep every look of a long session.
        QImage img(int(std::ceil(key.w * key.ratio)), int(std::ceil(key.h * key.ratio)),
                   QImage::Format_ARGB32_Premultiplied);
        if (_faces.size() >= kMaxFaces || _bytes + img.sizeInBytes() > kMaxBytes) {
            _faces.clear();
            _bytes = 0;
        }
        _bytes += img.sizeInBytes();
        img.setDevicePixelRatio(key.ratio);
        img.fill(Qt::transparent);
        {
            QPainter painter(&img);
            draw(&painter);
        }
        _faces.insert(key, img);
        return img;
    }

private:
    static constexpr qsizetype kMaxFaces = 512;
    static constexpr qsizetype kMaxBytes = 8 << 20;
    qsizetype _bytes = 0;
    std::mutex _mutex;
    QHash<FaceKey, QImage> _faces;
};

FaceCache& faces() {
    static FaceCache cache;
    return cache;
}

// A card's texts drawn once for each string, size, colour and screen ratio, with their advance:
// a zoom step that makes or resizes a hundred wide cards copies their names and durations in
// place of shaping and drawing each again. Scenes share names across rows, and a show has a
// handful of durations and type icons, so the set stays small.
struct LabelKey {
    QString text;
    int pixels;
    QRgb color;
    double ratio;
    bool operator==(const LabelKey& o) const {
        return pixels == o.pixels && color == o.color && ratio == o.ratio && text == o.text;
    }
};
size_t qHash(const LabelKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.text, k.pixels, k.color, k.ratio);
}

struct Label {
    QImage image;   // the text at the top left, its line's height high
    double advance; // the text's width in px
    double height;  // its line's height in px
};

class LabelCache {
public:
    Label label(const LabelKey& key) {
        const std::lock_guard lock(_mutex);
        if (const auto it = _labels.constFind(key); it != _labels.constEnd()) return *it;
        if (_labels.size() >= kMaxLabels) _labels.clear();
        const QFont font = fontOf(key.pixels);
        const QFontMetricsF fm(font);
        Label l{{}, fm.horizontalAdvance(key.text), fm.height()};
        // A pixel over the advance on either side: a glyph may reach past its advance.
        QImage img(int(std::ceil((l.advance + 2) * key.ratio)),
                   int(std::ceil(l.height * key.ratio)), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(key.ratio);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setPen(QColor::fromRgba(key.color));
            p.setFont(font);
            p.drawText(QRectF(1, 0, l.advance, l.height),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, key.text);
        }
        l.image = img;
        _labels.insert(key, l);
        return l;
    }

private:
    static constexpr qsizetype kMaxLabels = 4096;
    std::mutex _mutex;
    QHash<LabelKey, Label> _labels;
};

LabelCache& labels() {
    static LabelCache cache;
    return cache;
}

// The widest face kept in the shared set, in px.
constexpr double kSharedFaceWidth = 1280;

// Whole pixels only: a label's image lands on the pixel grid as drawn text does.
double snap(double v) {
    return std::round(v);
}

} // namespace

void TimelineCardPaint::paintCard(QPainter* p) const {
    const double w = width(), h = height();
    const bool fade = _entry.value(QStringLiteral("fade")).toBool();
    // A basic card is copied from the shared faces and labels where the painter does no more
    // than scale (a screen's ratio): pixel for pixel.
    const QTransform& t = p->deviceTransform();
    if (fade || t.type() > QTransform::TxScale || t.m11() != t.m22() || !(t.m11() > 0)) {
        drawCard(p, w, h);
        return;
    }
    const QRgb color = colorOf(_entry, QStringLiteral("color"), Qt::black).rgba();
    const QRgb text = colorOf(_entry, QStringLiteral("textColor"), Qt::white).rgba();
    if (w < kNarrowWidth) {
        // A narrow card without a drop zone or marker is its face and icon alone.
        if (!_target.isEmpty() || _marked) {
            drawCard(p, w, h);
            return;
        }
        const FaceKey key{w,     h,    t.m11(),
                          color, text, _entry.value(QStringLiteral("icon")).toString()};
        p->drawImage(QPointF(0, 0), faces().face(key, [&](QPainter* q) { drawCard(q, w, h); }));
        return;
    }
    // A wide card's face alone is shared (no icon in its key), up to a screen's width: one
    // wider is drawn (seen that close, a row has a card or two in view). Its texts go over it.
    if (w <= kSharedFaceWidth) {
        const FaceKey key{w, h, t.m11(), color, text, QString()};
        p->drawImage(QPointF(0, 0), faces().face(key, [&](QPainter* q) { drawFace(q, w, h); }));
    } else {
        drawFace(p, w, h);
    }
    drawTexts(p, w, h, t.m11());
    drawMarks(p, w, h);
}

void TimelineCardPaint::drawTexts(QPainter* p, double w, double h, double ratio) const {
    // The texts, each copied from the shared labels; laid out as drawCard lays them out.
    const QRgb text = colorOf(_entry, QStringLiteral("textColor"), Qt::white).rgba();
    const QRectF box(15, 15, w - 30, h - 30);
    const auto put = [&](const Label& l, double x, double y) {
        p->drawImage(QPointF(snap(x) - 1, snap(y)), l.image);
    };
    const QString icon = _entry.value(QStringLiteral("icon")).toString();
    double iconW = 0;
    if (!icon.isEmpty()) {
        const Label l = labels().label({icon, 16, text, ratio});
        iconW = l.advance;
        put(l, box.right() - iconW, box.top());
    }
    const QString name = _entry.value(QStringLiteral("name")).toString();
    const double room = box.width() - iconW;
    if (!name.isEmpty() && room > 0) {
        Label l = labels().label({name, 14, text, ratio});
        if (l.advance > room)
            l = labels().label({QFontMetricsF(fontOf(14)).elidedText(name, Qt::ElideRight, room),
                                14, text, ratio});
        put(l, box.left(), box.top());
    }
    // The duration shrinks to fit a narrow card, and past that is cut short.
    const QString duration = _entry.value(QStringLiteral("durationText")).toString();
    if (!duration.isEmpty() && box.width() > 0) {
        int size = 22;
        Label l = labels().label({duration, size, text, ratio});
        if (l.advance > box.width()) {
            size = int(std::max(11.0, std::floor(size * box.width() / l.advance)));
            l = labels().label({duration, size, text, ratio});
            if (l.advance > box.width())
                l = labels().label(
                    {QFontMetricsF(fontOf(size)).elidedText(duration, Qt::ElideRight, box.width()),
                     size, text, ratio});
        }
        const double lineTop = box.center().y() + 6 - l.height / 2;
        put(l, box.left() + (box.width() - l.advance) / 2, lineTop);
    }
}

void TimelineCardPaint::drawFace(QPainter* p, double w, double h) const {
    const bool fade = _entry.value(QStringLiteral("fade")).toBool();
    p->setRenderHint(QPainter::Antialiasing, true);
    // The face: a basic card outlined in the scene's colour, or a fade's gradient. A border is
    // drawn inside the box, as the toolkit's rectangles draw theirs.
    if (fade) {
        QLinearGradient g(0, 0, w, 0);
        g.setColorAt(0, colorOf(_entry, QStringLiteral("fromColor"), Qt::black));
        g.setColorAt(1, colorOf(_entry, QStringLiteral("toColor"), Qt::black));
        p->setPen(QPen(Qt::black, 1));
        p->setBrush(g);
        p->drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 8, 8);
    } else {
        p->setPen(QPen(colorOf(_entry, QStringLiteral("color"), Qt::black), 2));
        p->setBrush(kFace);
        p->drawRoundedRect(QRectF(2, 2, std::max(0.0, w - 4), std::max(0.0, h - 4)), 7, 7);
    }
}

void TimelineCardPaint::drawCard(QPainter* p, double w, double h) const {
    const QColor text = colorOf(_entry, QStringLiteral("textColor"), Qt::white);
    drawFace(p, w, h);
    // The texts only where they can be read: a show of thousands of scenes seen whole has most
    // of its cards a few pixels wide.
    const QString icon = _entry.value(QStringLiteral("icon")).toString();
    p->setPen(text);
    if (w < kNarrowWidth) {
        if (w >= 12 && !icon.isEmpty()) {
            p->setFont(fontOf(16));
            p->drawText(QRectF(0, 0, w, h), Qt::AlignCenter | Qt::TextDontClip, icon);
        }
    } else {
        const QRectF box(15, 15, w - 30, h - 30);
        const QFont nameFont = fontOf(14), iconFont = fontOf(16);
        const double iconW = icon.isEmpty() ? 0 : QFontMetricsF(iconFont).horizontalAdvance(icon);
        if (!icon.isEmpty()) {
            p->setFont(iconFont);
            p->drawText(QRectF(box.right() - iconW, box.top(), iconW, 24),
                        Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, icon);
        }
        const QString name = _entry.value(QStringLiteral("name")).toString();
        if (!name.isEmpty() && box.width() - iconW > 0) {
            p->setFont(nameFont);
            const QFontMetricsF fm(nameFont);
            p->drawText(QRectF(box.left(), box.top(), box.width() - iconW, fm.height()),
                        Qt::AlignLeft | Qt::AlignTop,
                        fm.elidedText(name, Qt::ElideRight, box.width() - iconW));
        }
        // The duration shrinks to fit a narrow card, and past that is cut short, never over
        // the next card.
        const QString duration = _entry.value(QStringLiteral("durationText")).toString();
        if (!duration.isEmpty() && box.width() > 0) {
            double size = 22;
            const double full = QFontMetricsF(fontOf(size)).horizontalAdvance(duration);
            if (full > box.width()) size = std::max(11.0, std::floor(size * box.width() / full));
            const QFont f = fontOf(size);
            const QFontMetricsF fm(f);
            p->setFont(f);
            const QRectF line(box.left(), box.center().y() + 6 - fm.height() / 2, box.width(),
                              fm.height());
            p->drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                        fm.elidedText(duration, Qt::ElideRight, box.width()));
        }
    }
    drawMarks(p, w, h);
}

void TimelineCardPaint::drawMarks(QPainter* p, double w, double h) const {
    // The edge zone a dragged scene would land in.
    if (_target == QLatin1String("before") || _target == QLatin1String("after")) {
        p->setRenderHint(QPainter::Antialiasing, true);
        const bool before = _target == QLatin1String("before");
        const QRectF zone(before ? 0 : w * 2 / 3, 0, w / 3, h);
        QLinearGradient g(zone.left(), 0, zone.right(), 0);
        g.setColorAt(0, before ? kZone : Qt::transparent);
        g.setColorAt(1, before ? Qt::transparent : kZone);
        p->setPen(Qt::NoPen);
        p->setBrush(g);
        p->drawRoundedRect(zone, 8, 8);
    }
    if (_marked) {
        p->setPen(kMarker);
        p->setFont(fontOf(24));
        p->drawText(QRectF(0, 0, w, h), Qt::AlignCenter | Qt::TextDontClip,
                    QStringLiteral("\u25CE"));
    }
}

void TimelineCardPaint::paintPlaceholder(QPainter* p) const {
    const double w = width(), h = height();
    p->setRenderHint(QPainter::Antialiasing, true);
    const QRectF face(1, 1, std::max(0.0, w - 2), std::max(0.0, h - 2));
    if (_hovered) {
        p->setPen(Qt::NoPen);
        p->setBrush(kHoverSlot);
        p->drawRoundedRect(face, 8, 8);
    } else {
        p->setPen(QPen(Qt::black, 2));
        p->setBrush(kFace);
        p->drawRoundedRect(face.adjusted(1, 1, -1, -1), 7, 7);
    }
    p->setPen(_hovered ? QColor(Qt::white) : kPrimary);
    p->setFont(fontOf(std::min(w / 1.5, 24.0)));
    p->drawText(QRectF(0, 0, w, h), Qt::AlignCenter | Qt::TextDontClip, QStringLiteral("+"));
}

void TimelineCardPaint::paintStrip(QPainter* p) const {
    const double w = width(), h = height() - 2;
    // The cards' dark face, and a sliver of each scene's colour over it; a gap of a pixel is
    // kept between slivers where there is room, so a run still reads as many scenes. Only the
    // part the painter can show is drawn: a strip may be many screens long.
    // Slivers of whole pixels need no smoothing, and a thousand smoothed ones cost a frame.
    p->setRenderHint(QPainter::Antialiasing, false);
    p->fillRect(QRectF(0, 1, w, h), kFace);
    const auto& parts = _parts.parts();
    const QRectF clip = p->clipBoundingRect();
    const double from = clip.isEmpty() ? 0 : clip.left() / w;
    const double to = clip.isEmpty() ? 1 : clip.right() / w;
    auto i = std::size_t(std::max<std::ptrdiff_t>(
        0, std::upper_bound(_starts.begin(), _starts.end(), from) - _starts.begin() - 1));
    for (; i < parts.size() && _starts[i] <= to; ++i) {
        const TimelineStripPart& part = parts[i];
        const double x = _starts[i] * w;
        const double pw = std::max(0.0, part.fraction) * w;
        const QRectF r(x, 3, std::max(1.0, pw >= 3 ? pw - 1 : pw), h - 4);
        p->fillRect(r, part.color.isValid() ? part.color : QColor(Qt::black));
    }
}

namespace {
// Items kept aside by a band beyond those in use: enough for a zoom step's swap of strips and
// cards to reuse most, few enough that a band that shrank holds little.
constexpr std::size_t kSpareItems = 96;
} // namespace

TimelineCardBand::TimelineCardBand(QQuickItem* parent) : QQuickItem(parent) {}

QObject* TimelineCardBand::cards() const {
    return _model.data();
}

void TimelineCardBand::setCards(QObject* cards) {
    auto* model = qobject_cast<TimelineRowCards*>(cards);
    if (model == _model) return;
    if (_model) disconnect(_model, nullptr, this, nullptr);
    _model = model;
    if (_model) {
        connect(_model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { insert(first, last); });
        connect(_model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) { remove(first, last); });
        connect(_model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& a, const QModelIndex& b) { refresh(a.row(), b.row()); });
        connect(_model, &QAbstractItemModel::modelReset, this, &TimelineCardBand::reset);
        connect(_model, &QObject::destroyed, this, &TimelineCardBand::reset);
    }
    reset();
    emit cardsChanged();
}

void TimelineCardBand::setBoxWidth(double width) {
    if (width == _boxWidth) return;
    _boxWidth = width;
    for (TimelineCardPaint* item : _shown)
        item->setBoxWidth(width);
    emit boxWidthChanged();
}

bool TimelineCardBand::shows(double from, double to) const {
    return _rowInView && to >= _viewFrom && from <= _viewTo;
}

void TimelineCardBand::setViewFrom(double x) {
    if (x == _viewFrom) return;
    _viewFrom = x;
    showStale();
    emit viewChanged();
}

void TimelineCardBand::setViewTo(double x) {
    if (x == _viewTo) return;
    _viewTo = x;
    showStale();
    emit viewChanged();
}

void TimelineCardBand::setRowInView(bool in) {
    if (in == _rowInView) return;
    _rowInView = in;
    showStale();
    emit viewChanged();
}

void TimelineCardBand::showStale() {
    for (TimelineCardPaint* item : _shown)
        item->showIfStale();
}

void TimelineCardBand::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickItem::geometryChange(next, old);
    if (next.height() != old.height())
        for (TimelineCardPaint* item : _shown)
            item->setHeight(next.height());
}

TimelineCardPaint* TimelineCardBand::take() {
    if (!_spare.empty()) {
        TimelineCardPaint* item = _spare.back();
        _spare.pop_back();
        return item;
    }
    auto* item = new TimelineCardPaint(this);
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

void TimelineCardBand::insert(int first, int last) {
    if (!_model || first < 0 || last < first) return;
    std::vector<TimelineCardPaint*> made;
    made.reserve(std::size_t(last - first + 1));
    for (int i = first; i <= last; ++i) {
        TimelineCardPaint* item = take();
        item->setHeight(height());
        item->setBoxWidth(_boxWidth);
        item->setEntry(_model->data(_model->index(i), TimelineRowCards::ModelDataRole).toMap());
        item->setVisible(true);
        made.push_back(item);
    }
    const auto at = _shown.begin() + std::min<std::ptrdiff_t>(first, std::ptrdiff_t(_shown.size()));
    _shown.insert(at, made.begin(), made.end());
}

void TimelineCardBand::remove(int first, int last) {
    if (first < 0 || last < first || std::size_t(first) >= _shown.size()) return;
    const auto a = _shown.begin() + first;
    const auto b =
        _shown.begin() + std::min<std::ptrdiff_t>(last + 1, std::ptrdiff_t(_shown.size()));
    for (auto it = a; it != b; ++it) {
        if (_spare.size() < kSpareItems) {
            (*it)->recycle();
            _spare.push_back(*it);
        } else {
            delete *it;
        }
    }
    _shown.erase(a, b);
}

void TimelineCardBand::refresh(int first, int last) {
    if (!_model) return;
    for (int i = std::max(first, 0); i <= last && std::size_t(i) < _shown.size(); ++i)
        _shown[std::size_t(i)]->setEntry(
            _model->data(_model->index(i), TimelineRowCards::ModelDataRole).toMap());
}

void TimelineCardBand::reset() {
    if (!_shown.empty()) remove(0, int(_shown.size()) - 1);
    if (_model && _model->rowCount() > 0) insert(0, _model->rowCount() - 1);
}

} // namespace kl
