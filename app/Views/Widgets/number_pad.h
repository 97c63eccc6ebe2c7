#pragma once
// The numeric entry sheet. NumberPadBottomDrawer is the sheet's description (what the caller
// passes); NumberPadBottomDrawerState holds the typed text and every rule of the keys; the QML
// view NumberPadBottomDrawer.qml only lays it out and forwards presses.
//
//   kl::NumberPadBottomDrawer pad([](double v) { ... }, "Set Universe", 3);
//   pad.isDouble = false; pad.min = 0; pad.max = 32767;
//   kl::showNumberPad(item, std::move(pad));   // through showSafeBottomSheet, scroll-controlled
//
// The sheet works with the typed text, not a number: the number is read from the text when it
// is needed, and an empty or unreadable text counts as 0.

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace kl {

// One named DMX value range of a channel (both ends inclusive, 0..255).
struct NumberPadSegment {
    QString name;
    int start = 0;
    int end = 0;
};

struct NumberPadBottomDrawer {
    NumberPadBottomDrawer(std::function<void(double)> onApply, QString name, double value)
        : onApply(std::move(onApply)), value(value), name(std::move(name)) {}

    std::function<void(double)> onApply;
    double value = 0;
    QString name;
    bool isDouble = true;
    double max = 99999;
    std::optional<double> min;
    std::optional<QColor> color;
    std::function<void()> next;
    std::function<void()> previous;
    QString applyText = QStringLiteral("APPLY");
    std::optional<std::vector<NumberPadSegment>> segments;
    double segmentUnitsPerDmx = 1.0;
    std::function<void(double)> onPreview;
    // How many digits may be typed (5 unless given): a form whose range goes past 99999 sizes
    // the pad to its maximum.
    std::optional<int> maxDigits;
    // Bring the value into min..max only when it is applied, not at every key: with a minimum
    // of 10, "1" then "5" gives 15 rather than 10 then 105. (Apply limits the value always.)
    bool clampOnApply = false;
};

class NumberPadBottomDrawerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString displayText READ displayText NOTIFY changed)
    Q_PROPERTY(bool untouched READ untouched NOTIFY changed)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
    Q_PROPERTY(QString applyText READ applyText CONSTANT)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(QVariantList digitEnabled READ digitEnabled NOTIFY changed)
    Q_PROPERTY(bool canDecimal READ canDecimal NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool hasPreview READ hasPreview CONSTANT)
    Q_PROPERTY(bool showsPreviousNext READ showsPreviousNext CONSTANT)
    Q_PROPERTY(bool hasPrevious READ hasPrevious CONSTANT)
    Q_PROPERTY(bool hasNext READ hasNext CONSTANT)
    Q_PROPERTY(bool hasCarousel READ hasCarousel CONSTANT)
    Q_PROPERTY(QString segmentName READ segmentName NOTIFY changed)
    Q_PROPERTY(QString segmentRange READ segmentRange NOTIFY changed)
    Q_PROPERTY(bool canStepSegmentLeft READ canStepSegmentLeft NOTIFY changed)
    Q_PROPERTY(bool canStepSegmentRight READ canStepSegmentRight NOTIFY changed)
    Q_PROPERTY(bool showsSegmentSlider READ showsSegmentSlider NOTIFY changed)
    Q_PROPERTY(bool segmentSliderEnabled READ segmentSliderEnabled NOTIFY changed)
    Q_PROPERTY(double segmentSliderFrom READ segmentSliderFrom NOTIFY changed)
    Q_PROPERTY(double segmentSliderTo READ segmentSliderTo NOTIFY changed)
    Q_PROPERTY(double segmentSliderValue READ segmentSliderValue NOTIFY changed)
    Q_PROPERTY(int segmentSliderDivisions READ segmentSliderDivisions NOTIFY changed)

public:
    explicit NumberPadBottomDrawerState(NumberPadBottomDrawer config, QObject* parent = nullptr);
    ~NumberPadBottomDrawerState() override;

    const NumberPadBottomDrawer& config() const { return _config; }

    // Conversions of the sheet's text.
    static QString numberToText(double v, bool isDouble);
    static QString initialText(double v, bool isDouble);
    static double textToNumber(const QString& text);

    QString text() const { return _text; }
    QString displayText() const { return _text.isEmpty() ? QStringLiteral("0") : _text; }
    bool untouched() const { return _untouched; }
    QString name() const { return _config.name; }
    QColor accentColor() const { return _accent; }
    QString applyText() const { return _config.applyText; }
    bool live() const { return _live; }
    bool applied() const { return _applied; }
    bool hasPreview() const { return bool(_config.onPreview); }
    bool showsPreviousNext() const { return bool(_config.previous) || bool(_config.next); }
    bool hasPrevious() const { return bool(_config.previous); }
    bool hasNext() const { return bool(_config.next); }

    // Derived values.
    double currentValue() const { return textToNumber(_text); }
    // What apply and LIVE hand over: the initial value itself while its text is untouched,
    // else the number read from the text.
    double valueAsShown() const;
    int currentDmx() const;
    std::optional<int> activeSegmentIndex() const;
    bool hasCarousel() const { return !_segments.empty(); }
    bool canDelete() const;
    bool canDecimal() const;
    Q_INVOKABLE bool canAddDigit(int digit) const;
    // canAddDigit of 0..9, for the view's bindings.
    QVariantList digitEnabled() const {
        QVariantList l;
        for (int d = 0; d <= 9; ++d)
            l.append(canAddDigit(d));
        return l;
    }
    const std::vector<NumberPadSegment>& segments() const { return _segments; }
    int segmentLow(const NumberPadSegment& s) const;
    int segmentHigh(const NumberPadSegment& s) const;
    std::optional<int> segmentIndexTowards(int direction) const;

    QString segmentName() const;
    QString segmentRange() const;
    bool canStepSegmentLeft() const { return segmentIndexTowards(-1).has_value(); }
    bool canStepSegmentRight() const { return segmentIndexTowards(+1).has_value(); }
    bool showsSegmentSlider() const { return activeSegmentIndex().has_value(); }
    bool segmentSliderEnabled() const { return segmentSliderDivisions() >= 1; }
    double segmentSliderFrom() const;
    double segmentSliderTo() const;
    double segmentSliderValue() const;
    int segmentSliderDivisions() const;

    // Key presses; refused keys do nothing.
    Q_INVOKABLE void appendDigit(int digit);
    Q_INVOKABLE void appendDecimal();
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void setValue(double v);
    Q_INVOKABLE void nudge(int step);
    Q_INVOKABLE void apply();
    Q_INVOKABLE void pressPrevious();
    Q_INVOKABLE void pressNext();
    // The header's close button (and Escape): closes without applying.
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void togglePreview();
    Q_INVOKABLE void stepSegment(int direction);
    Q_INVOKABLE void selectSegment(int index);
    // A horizontal swipe on the segment name ended with this velocity (px/s).
    Q_INVOKABLE void swipeSegment(double velocityX);
    Q_INVOKABLE void moveSegmentSlider(double v);
    // Hardware keyboard (key down and repeat): true when the key was taken.
    Q_INVOKABLE bool handleKey(int key, const QString& text);

    // The sheet's route is gone (however it closed): takes the preview back unless applied,
    // then runs the pending previous/next callback.
    Q_INVOKABLE void routeRemoved();

signals:
    void changed();
    // The sheet should close (the state does not close anything itself).
    void closeRequested();

private:
    void pushPreview(double v);
    void revertPreview();
    void commitAndClose(std::function<void()> afterClose);

    NumberPadBottomDrawer _config;
    QString _text;
    bool _untouched = true;
    QColor _accent;
    bool _live = false;
    bool _previewSent = false;
    bool _applied = false;
    bool _routeRemoved = false;
    std::vector<NumberPadSegment> _segments;
    std::function<void()> _afterClose;
};

// Opens the number pad through showSafeBottomSheet (scroll-controlled). The future finishes
// when the sheet has closed (or never opened).
QFuture<QVariant> showNumberPad(QObject* context, NumberPadBottomDrawer pad);

} // namespace kl
