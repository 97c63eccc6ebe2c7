#pragma once
// TimelineCardPaint: one entry of a timeline row drawn by a single item: a scene's card (its
// face, name, type icon and duration), a stretch of empty time, or a strip of scenes too narrow
// to be cards. A row in view holds dozens of these and a scroll or zoom gives them new entries or
// makes more at the window's ends, so each is one object with its texts painted, not a tree of
// QML items (see TimelineCardBand below); the row above it takes the pointer and the drags for
// all of its entries (hit testing by childAt). Its pixels are one image, drawn into a fresh
// image and handed to the scene graph as its texture: a painted item on the software renderer
// keeps two full copies of its pixels (its own and its texture's), and a strip is a screen wide.
// An item out of its band's view holds no pixels.
//
//   modelData: the row model's map of the entry (see TimelineRowCards), taken as the model
//            gives it (no script object in between): "id", "rowId", "start" and "fraction"
//            (shares of the show; or "width" in px for a page-wide slot), "placeholder",
//            "cluster" with "parts" (a strip), "name", "icon", "durationText", "fade" with
//            "fromColor" and "toColor", "color", "textColor".
//   boxWidth: the rows' full width in px; the item places and sizes itself from its shares.
//   target:  "before" or "after" while a dragged scene hovers over that edge zone, else empty.
//   hovered: a dragged scene is over it (a placeholder lightens).
//   marked:  this card is the one being dragged (its trigger shows the location marker).
//   partAt(x) gives the id of a strip's scene under x (0 when none), so a tap opens its sheet.
// The item's objectName follows the entry: "scene-<id>", "placeholder-<row id>" or
// "sceneStrip". UI thread only.

#include "Pages/Show/Timeline/timeline_strip_parts.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <limits>
#include <vector>

namespace kl {

class TimelineCardPaint : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QVariantMap modelData READ entry WRITE setEntry NOTIFY entryChanged REQUIRED)
    Q_PROPERTY(QVariantMap entry READ entry NOTIFY entryChanged)
    Q_PROPERTY(double boxWidth READ boxWidth WRITE setBoxWidth NOTIFY boxWidthChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY entryChanged)
    Q_PROPERTY(int frameId READ frameId NOTIFY entryChanged)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool marked READ marked WRITE setMarked NOTIFY markedChanged)
public:
    // Cards narrower than this show only their type icon.
    static constexpr double kNarrowWidth = 60;

    explicit TimelineCardPaint(QQuickItem* parent = nullptr);

    QVariantMap entry() const { return _entry; }
    void setEntry(const QVariantMap& entry);
    // "card", "placeholder" or "strip".
    QString kind() const;
    double boxWidth() const { return _boxWidth; }
    void setBoxWidth(double width);
    int frameId() const { return _frameId; }
    QString target() const { return _target; }
    void setTarget(const QString& target);
    bool hovered() const { return _hovered; }
    void setHovered(bool hovered);
    bool marked() const { return _marked; }
    void setMarked(bool marked);
    // Puts the item aside for another entry (see TimelineCardBand): hidden, nameless, with no
    // marks and no size (its painted pixels are given back).
    void recycle();
    // Drawn now if it came into its band's view with a change not drawn yet.
    void showIfStale();

    Q_INVOKABLE int partAt(double x) const;

    // Draws the entry at the item's size (logical px).
    void paint(QPainter* painter);

signals:
    void entryChanged();
    void boxWidthChanged();
    void targetChanged();
    void hoveredChanged();
    void markedChanged();

protected:
    void geometryChange(const QRectF& next, const QRectF& old) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    enum class Kind { card, placeholder, strip };
    void place();
    // Within its band's view (always, outside a band).
    bool inView() const;
    // Drawn again now, or when it comes into view.
    void repaint();
    void paintCard(QPainter* p) const;
    void drawCard(QPainter* p, double w, double h) const;
    // A card's face (no texts), and a wide card's texts from the shared labels.
    void drawFace(QPainter* p, double w, double h) const;
    void drawTexts(QPainter* p, double w, double h, double ratio) const;
    // The drop zone and the drag marker over a card's face.
    void drawMarks(QPainter* p, double w, double h) const;
    void paintPlaceholder(QPainter* p) const;
    void paintStrip(QPainter* p) const;

    QVariantMap _entry;
    Kind _kind = Kind::card;
    int _frameId = 0;
    double _boxWidth = 0;
    double _start = 0, _fraction = -1, _width = 0; // fraction < 0: a slot of fixed width
    QString _target;
    bool _hovered = false;
    bool _marked = false;
    bool _stale = false; // changed while out of view, not drawn since
    TimelineStripParts _parts;
    std::vector<double> _starts; // each strip part's share of the strip before it
};

// TimelineCardBand: the entries of one row's cards model (TimelineRowCards) as its own child
// items, one TimelineCardPaint each, in the model's order. A zoom or scroll that swaps the
// entries in view reuses the items of those that left for those that came, and makes new ones
// in C++ (no QML object per card): a step that turns a row's strips into dozens of cards makes
// only plain items. The row's pointer and drop areas find the entry under the pointer with
// childAt, as before; items put aside are hidden, nameless and sizeless. Only the items in the
// band's view are drawn: one out of it that changes is drawn when it comes into view, so a zoom
// paints the cards seen and not the quarter screen made either side, nor the rows made above and
// below the view.
//
//   cards:    the row's model (a TimelineRowCards), or none.
//   boxWidth: the rows' full width in px, given to every entry.
//   viewFrom, viewTo: the stretch of the band in view, in its own px (unbounded when not set).
//   rowInView: the band's row is in view (true when not set).
// UI thread only.
class TimelineRowCards;

class TimelineCardBand : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* cards READ cards WRITE setCards NOTIFY cardsChanged)
    Q_PROPERTY(double boxWidth READ boxWidth WRITE setBoxWidth NOTIFY boxWidthChanged)
    Q_PROPERTY(double viewFrom READ viewFrom WRITE setViewFrom NOTIFY viewChanged)
    Q_PROPERTY(double viewTo READ viewTo WRITE setViewTo NOTIFY viewChanged)
    Q_PROPERTY(bool rowInView READ rowInView WRITE setRowInView NOTIFY viewChanged)
public:
    explicit TimelineCardBand(QQuickItem* parent = nullptr);

    QObject* cards() const;
    void setCards(QObject* cards);
    double boxWidth() const { return _boxWidth; }
    void setBoxWidth(double width);
    double viewFrom() const { return _viewFrom; }
    void setViewFrom(double x);
    double viewTo() const { return _viewTo; }
    void setViewTo(double x);
    bool rowInView() const { return _rowInView; }
    void setRowInView(bool in);
    // Some of the band's stretch [from, to] (its own px) is in view.
    bool shows(double from, double to) const;

signals:
    void cardsChanged();
    void boxWidthChanged();
    void viewChanged();

protected:
    void geometryChange(const QRectF& next, const QRectF& old) override;

private:
    void insert(int first, int last);
    void remove(int first, int last);
    void refresh(int first, int last);
    void reset();
    TimelineCardPaint* take();
    void showStale();

    QPointer<TimelineRowCards> _model;
    double _boxWidth = 0;
    double _viewFrom = -std::numeric_limits<double>::infinity();
    double _viewTo = std::numeric_limits<double>::infinity();
    bool _rowInView = true;
    std::vector<TimelineCardPaint*> _shown; // one a model row, in its order
    std::vector<TimelineCardPaint*> _spare; // put aside for the next entries
};

} // namespace kl
