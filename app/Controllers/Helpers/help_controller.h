#pragma once
// Help walkthroughs: the help content (fixed frames per help set), one frame read from it
// (HelpFrame), the walkthrough that a page's help button opens (HelpController, drawn by
// Pages/Help/HelpWalkthrough.qml), and the home page's first-run tour of the main menu
// (HomeOnboardingOverlayState, drawn by Pages/Home/HomeOnboardingOverlay.qml).
//
//   auto* help = new kl::HelpController(this);
//   help->showHelp("device-list", 0, {.firstTime = false, .alwaysShowClose = true});
//
// UI thread only. Times go through kl::clock().

#include "Controllers/Helpers/clock.h"

#include <QColor>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kl {

// help-set name -> {"frames": [frame map, ...]}, read once from help_walkthroughs.json in the
// resources.
const QVariantMap& helpContent();
// The walkthrough file's sets; throws std::runtime_error naming the first fault (a set without
// frames, a frame without type, title or body, a key unknown or of the wrong kind).
QVariantMap parseHelpContent(const QByteArray& json);
// The frames of one set; empty when the set is missing.
QVariantList helpFrames(const QString& helpName);
// The dialog colour of a help set (dark blue when the set has none of its own).
QColor helpColor(const QString& helpName);

struct HelpFrame {
    QString frameType;
    QString title;
    QString body;
    std::optional<QMarginsF> offset;
    std::optional<int> highlightElementIndex;
    std::optional<QString> highlightKey;
    std::optional<bool> dismissible;
    std::optional<bool> maintainSize;

    static HelpFrame fromMap(const QVariantMap& m);
    QString toString() const;
};

// HelpHighlighter: the mini-console key that a walkthrough frame asks the user to tap. `globalKey`
// and `highlightWidget` are both the key's drawn item here (it locates itself on screen);
// `widgetFunction` is what the key does when tapped (none for keys that act while held).
struct HelpHighlighter {
    QString highlightKey;
    QPointer<QObject> globalKey;
    QPointer<QObject> highlightWidget;
    std::function<void()> widgetFunction;
};

// The two notifiers that a walkthrough shares with the mini-console it guides: the walkthrough
// publishes the current frame's key text (`keyText`, empty: none); the console's key of that
// text publishes itself back (`publish`), and the walkthrough places its tap target over it.
class HelpKeyHighlight : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString keyText READ keyText NOTIFY keyTextChanged)
    Q_PROPERTY(QString highlightKey READ highlightKey NOTIFY highlighterChanged)
    Q_PROPERTY(QObject* keyItem READ keyItem NOTIFY highlighterChanged)
public:
    using QObject::QObject;
    QString keyText() const { return _keyText; }
    void setKeyText(const QString& text);
    // The published key, or none when the text changed since (or the key's item is gone).
    std::optional<HelpHighlighter> highlighter() const;
    QString highlightKey() const { return highlighter() ? _highlighter.highlightKey : QString(); }
    QObject* keyItem() const { return highlighter() ? _highlighter.globalKey.data() : nullptr; }
    void publish(HelpHighlighter highlighter);

signals:
    void keyTextChanged();
    void highlighterChanged();

private:
    QString _keyText;
    HelpHighlighter _highlighter;
};

struct HelpOptions {
    bool alwaysShowClose = false;
    double backgroundOpacity = 0.5;
    bool firstTime = true;
    std::function<void()> onFinish;
    // The mini-console's notifiers, for the walkthroughs whose frames name keys.
    QPointer<HelpKeyHighlight> keyHighlight;
};

// One walkthrough at a time, for the page that owns it.
class HelpController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(QString helpName READ helpName NOTIFY changed)
    Q_PROPERTY(int currentFrameIndex READ currentFrameIndex NOTIFY changed)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY changed)
    Q_PROPERTY(QString frameType READ frameType NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool showClose READ showClose NOTIFY changed)
    Q_PROPERTY(bool isFirst READ isFirst NOTIFY changed)
    Q_PROPERTY(bool isLast READ isLast NOTIFY changed)
    Q_PROPERTY(bool fromRight READ fromRight NOTIFY changed)
    Q_PROPERTY(QColor dialogColor READ dialogColor NOTIFY changed)
    Q_PROPERTY(double backgroundOpacity READ backgroundOpacity NOTIFY changed)
    Q_PROPERTY(HelpKeyHighlight* keyHighlight READ keyHighlight NOTIFY changed)
    // How far the frame's offset moves the dialog's centre (its margins, halved).
    Q_PROPERTY(QPointF dialogShift READ dialogShift NOTIFY changed)
public:
    using QObject::QObject;

    void showHelp(const QString& helpName, int startIndex, HelpOptions options = {});
    Q_INVOKABLE void show(const QString& helpName, bool firstTime = true,
                          bool alwaysShowClose = false);

    bool open() const { return _open; }
    QString helpName() const { return _helpName; }
    int currentFrameIndex() const { return _index; }
    int frameCount() const { return int(_frames.size()); }
    const HelpFrame& currentFrame() const { return _frame; }
    QString frameType() const { return _frame.frameType; }
    QString title() const { return _frame.title; }
    QString body() const { return _frame.body; }
    bool showClose() const { return !_options.firstTime || _options.alwaysShowClose; }
    bool isFirst() const { return _index <= 0; }
    bool isLast() const { return _index >= frameCount() - 1; }
    bool fromRight() const { return _fromRight; }
    QColor dialogColor() const { return _color; }
    double backgroundOpacity() const { return _options.backgroundOpacity; }
    HelpKeyHighlight* keyHighlight() const { return _options.keyHighlight.data(); }
    QPointF dialogShift() const {
        const QMarginsF m = _frame.offset.value_or(QMarginsF());
        return {(m.left() - m.right()) / 2, (m.top() - m.bottom()) / 2};
    }

    // Forward on the last frame ends the walkthrough (with onFinish).
    Q_INVOKABLE void goForward();
    // Back on the first frame ends it without onFinish.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void jumpTo(int index);
    Q_INVOKABLE void gotIt() { finish(true); }
    Q_INVOKABLE void closeHelp() { finish(true); }
    // The tap target over the highlighted key: the key's action, then the next frame. Nothing
    // while no key is published for the current frame.
    Q_INVOKABLE void tapHighlightedKey();

signals:
    void changed();
    void finished();

private:
    void move(int offset);
    void finish(bool runOnFinish);
    void publishKeyText();
    QString _helpName;
    QVariantList _frames;
    HelpFrame _frame;
    int _index = 0;
    bool _open = false;
    bool _fromRight = false;
    QColor _color;
    HelpOptions _options;
};

// The first-run tour of the main menu.
class HomeOnboardingOverlayState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(bool hidden READ hidden NOTIFY changed)
    Q_PROPERTY(bool isHighlight READ isHighlight NOTIFY changed)
    Q_PROPERTY(bool isLast READ isLast NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString highlightItem READ highlightItem NOTIFY changed)
    Q_PROPERTY(QColor color READ color CONSTANT)
public:
    static constexpr int switchDelayMs = 350;
    // The menu items the highlight steps frame, by element index.
    static const QStringList& itemNames();

    explicit HomeOnboardingOverlayState(QObject* parent = nullptr);

    int currentIndex() const { return _index; }
    int stepCount() const { return int(_steps.size()); }
    bool hidden() const { return _hidden; }
    bool isHighlight() const { return wouldHighlight(_index); }
    bool isLast() const { return _index >= stepCount() - 1; }
    HelpFrame frame() const;
    QString title() const { return frame().title; }
    QString body() const { return frame().body; }
    QString progressText() const;
    QString highlightItem() const;
    QColor color() const { return _color; }

    Q_INVOKABLE bool wouldHighlight(int index) const;
    Q_INVOKABLE void navigateTo(int index);
    Q_INVOKABLE void dismiss();

signals:
    void changed();
    // The walkthrough ended: the owner empties the overlay slot.
    void dismissed();

private:
    QVariantList _steps;
    QColor _color;
    int _index = 0;
    bool _hidden = false;
    Timer _switch;
};

} // namespace kl
