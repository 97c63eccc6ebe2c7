#pragma once
// Painted items of the shared widgets. Each exposes its geometry as a pure function (the
// path or rectangles it draws) so the shapes can be checked without rendering.

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantList>
#include <vector>

namespace kl {

// The filled arrow of the fader's step buttons: (0, h) -> (w/2, 0) -> (w, h) -> (0, h).
class TrianglePainter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool pointsDown READ pointsDown WRITE setPointsDown NOTIFY colorChanged)
public:
    explicit TrianglePainter(QQuickItem* parent = nullptr);
    static QPainterPath path(QSizeF size);
    QColor color() const { return _color; }
    void setColor(const QColor& c);
    bool pointsDown() const { return _down; }
    void setPointsDown(bool d);
    void paint(QPainter* p) override;
    int paintCount() const { return _paints; }

signals:
    void colorChanged();

private:
    QColor _color;
    bool _down = false;
    int _paints = 0;
};

// The fader's thumb: a small rectangle in the thumb colour over the fader-cap picture
// ("assets/images/thumb-fader-colorless.png"), centred on the item.
class SliderThumbImage : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY changed)
public:
    explicit SliderThumbImage(QQuickItem* parent = nullptr);
    QColor color() const { return _color; }
    void setColor(const QColor& c);
    bool hasPicture() const { return !_picture.isNull(); }
    void paint(QPainter* p) override;
    // The picture is decoded once for every fader.
    static const QImage& sharedPicture();

signals:
    void changed();

private:
    QColor _color = Qt::white;
    QImage _picture;
};

// The notch of the tab bar's floating selection (a 90 × 70 shape).
class HalfPainter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit HalfPainter(QQuickItem* parent = nullptr);
    static QPainterPath path(QSizeF size);
    QColor color() const { return _color; }
    void setColor(const QColor& c);
    void paint(QPainter* p) override;

signals:
    void colorChanged();

private:
    QColor _color;
};

// The old miniconsole's AND and EXCEPT connectors: each joins a field box of the display
// screen to its marker in the middle column with three straight lines of width 1 (across to
// halfway, up or down to the marker's middle, and back from the marker). The rectangles are
// the measured global ones; the lines are drawn in the screen's own coordinates.
class AndExceptPainter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor andColor MEMBER _andColor WRITE setAndColor NOTIFY changed)
    Q_PROPERTY(QColor exceptColor MEMBER _exceptColor WRITE setExceptColor NOTIFY changed)
    // [screen, AND box, AND marker, EXCEPT box, EXCEPT marker], each {x, y, width, height}.
    Q_PROPERTY(QVariantList positions READ positions WRITE setPositions NOTIFY changed)
public:
    explicit AndExceptPainter(QQuickItem* parent = nullptr);
    struct Lines {
        std::vector<QLineF> andLines, exceptLines;
    };
    // The three lines of each connector in the screen's coordinates.
    static Lines lines(const QRectF& screen, const QRectF& andBox, const QRectF& andMarker,
                       const QRectF& exceptBox, const QRectF& exceptMarker);
    QVariantList positions() const { return _positions; }
    void setPositions(const QVariantList& l);
    void setAndColor(const QColor& c);
    void setExceptColor(const QColor& c);
    void paint(QPainter* p) override;

signals:
    void changed();

private:
    QColor _andColor, _exceptColor;
    QVariantList _positions;
};

// The drop-shaped splash between the popped-out thumb of the fluid slider and its body.
class ThumbSplashPainter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double animationValue READ animationValue WRITE setAnimationValue NOTIFY changed)
public:
    explicit ThumbSplashPainter(QQuickItem* parent = nullptr);
    static QPainterPath path(QSizeF size);
    static bool shows(double animationValue) { return animationValue >= 0.5; }
    double animationValue() const { return _value; }
    void setAnimationValue(double v);
    void paint(QPainter* p) override;

signals:
    void changed();

private:
    double _value = 0;
};

// One sample of a show's waveform: intensity 0..1 and colour.
struct WaveformBarSample {
    double intensity = 0;
    QColor color;
};

struct WaveformBar {
    QRectF rect;
    QColor color;
    double radius = 0;
};

// The show's waveform layer: the baseline and one bar per sample (drawn once; rebuilt only
// for a new samples list or colour).
class ShowWaveformLayer : public QQuickPaintedItem {
    Q_OBJECT
    // [{intensity, color}]; every assignment is a new list and rebuilds the layer.
    Q_PROPERTY(QVariantList samples READ samplesVariant WRITE setSamplesVariant NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(int buildCount READ buildCount NOTIFY changed)
public:
    explicit ShowWaveformLayer(QQuickItem* parent = nullptr);
    // Baseline 1 high through the middle at 45 % of the colour, then the bars.
    static QRectF baseline(QSizeF size);
    static std::vector<WaveformBar> bars(const std::vector<WaveformBarSample>& samples,
                                         const QColor& color, QSizeF size);
    void setSamples(std::shared_ptr<const std::vector<WaveformBarSample>> samples);
    QVariantList samplesVariant() const;
    void setSamplesVariant(const QVariantList& l);
    QColor color() const { return _color; }
    void setColor(const QColor& c);
    int buildCount() const { return _builds; }
    void paint(QPainter* p) override;

signals:
    void changed();

private:
    void rebuild();
    std::shared_ptr<const std::vector<WaveformBarSample>> _samples;
    QColor _color = Qt::lightGray;
    QImage _layer;
    QSize _layerSize;
    int _builds = 0;
};

struct PlayheadGeometry {
    bool drawsNothing = true;
    std::optional<QRectF> remaining;
    QRectF glow;
    QRectF line;
};

// The playhead over the waveform: the part not yet played covered, a glow and a line.
class ShowPlayheadPainter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QColor playheadColor READ playheadColor WRITE setPlayheadColor NOTIFY changed)
    Q_PROPERTY(QColor remainingColor READ remainingColor WRITE setRemainingColor NOTIFY changed)
public:
    explicit ShowPlayheadPainter(QQuickItem* parent = nullptr);
    static PlayheadGeometry geometry(double progress, QSizeF size);
    double progress() const { return _progress; }
    void setProgress(double p);
    QColor playheadColor() const { return _playhead; }
    void setPlayheadColor(const QColor& c);
    QColor remainingColor() const { return _remaining; }
    void setRemainingColor(const QColor& c);
    void paint(QPainter* p) override;

signals:
    void changed();

private:
    double _progress = 0;
    QColor _playhead = Qt::white;
    QColor _remaining = Qt::transparent;
};

} // namespace kl
