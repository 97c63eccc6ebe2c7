#include "Views/Widgets/number_pad.h"

#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kl {

namespace {
QString shortestDecimal(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
}
QString truncatedInteger(double v) {
    // A value that is not a number (or beyond any field) shows as 0 rather than overflowing.
    if (!std::isfinite(v) || std::abs(v) > 1e15) return QStringLiteral("0");
    return QString::number(static_cast<long long>(std::trunc(v)));
}
bool hasFraction(double v) {
    return std::isfinite(v) && v != std::trunc(v);
}
} // namespace

QString NumberPadBottomDrawerState::numberToText(double v, bool isDouble) {
    if (isDouble && hasFraction(v)) return shortestDecimal(v);
    return truncatedInteger(v);
}

QString NumberPadBottomDrawerState::initialText(double v, bool isDouble) {
    if (isDouble && !hasFraction(v)) return truncatedInteger(v) + QStringLiteral(".0");
    return numberToText(v, isDouble);
}

double NumberPadBottomDrawerState::textToNumber(const QString& text) {
    if (text.isEmpty() || text == QLatin1String(".")) return 0;
    // from_chars always reads "." as the decimal point, whatever the process locale (Qt
    // adopts the environment's locale on Linux, where strtod would misread "2.5").
    const QByteArray bytes = text.toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    double v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last || !std::isfinite(v)) return 0;
    return v;
}

NumberPadBottomDrawerState::NumberPadBottomDrawerState(NumberPadBottomDrawer config,
                                                       QObject* parent)
    : QObject(parent), _config(std::move(config)) {
    _text = initialText(_config.value, _config.isDouble);
    _accent = _config.color.value_or(KLColors::blue);
    if (_config.segments && _config.segments->size() >= 2) {
        _segments = *_config.segments;
        std::stable_sort(_segments.begin(), _segments.end(),
                         [](const auto& a, const auto& b) { return a.start < b.start; });
    }
}

NumberPadBottomDrawerState::~NumberPadBottomDrawerState() = default;

// ---- derived values ----

int NumberPadBottomDrawerState::currentDmx() const {
    const double units = _config.segmentUnitsPerDmx;
    if (units == 0) return 0;
    return static_cast<int>(std::round(currentValue() / units)); // halves away from zero
}

std::optional<int> NumberPadBottomDrawerState::activeSegmentIndex() const {
    const int dmx = currentDmx();
    for (std::size_t i = 0; i < _segments.size(); ++i)
        if (_segments[i].start <= dmx && dmx <= _segments[i].end) return static_cast<int>(i);
    return std::nullopt;
}

int NumberPadBottomDrawerState::segmentLow(const NumberPadSegment& s) const {
    return static_cast<int>(std::ceil(s.start * _config.segmentUnitsPerDmx));
}

int NumberPadBottomDrawerState::segmentHigh(const NumberPadSegment& s) const {
    return static_cast<int>(std::floor(s.end * _config.segmentUnitsPerDmx));
}

std::optional<int> NumberPadBottomDrawerState::segmentIndexTowards(int direction) const {
    if (_segments.empty()) return std::nullopt;
    const int n = static_cast<int>(_segments.size());
    if (auto active = activeSegmentIndex()) {
        const int target = *active + direction;
        if (target < 0 || target >= n) return std::nullopt;
        return target;
    }
    const int dmx = currentDmx();
    if (direction < 0) {
        for (int i = n - 1; i >= 0; --i)
            if (_segments[i].end < dmx) return i;
    } else {
        for (int i = 0; i < n; ++i)
            if (_segments[i].start > dmx) return i;
    }
    return std::nullopt;
}

QString NumberPadBottomDrawerState::segmentName() const {
    auto a = activeSegmentIndex();
    if (!a) return QStringLiteral("no segment");
    const auto& s = _segments[*a];
    return s.name.isEmpty() ? QStringLiteral("unnamed") : s.name;
}

QString NumberPadBottomDrawerState::segmentRange() const {
    auto a = activeSegmentIndex();
    if (!a) return QStringLiteral(" ");
    const auto& s = _segments[*a];
    return QString::number(s.start) + QStringLiteral(" - ") + QString::number(s.end);
}

double NumberPadBottomDrawerState::segmentSliderFrom() const {
    auto a = activeSegmentIndex();
    return a ? segmentLow(_segments[*a]) : 0;
}

double NumberPadBottomDrawerState::segmentSliderTo() const {
    auto a = activeSegmentIndex();
    if (!a) return 0;
    return std::max(segmentHigh(_segments[*a]), segmentLow(_segments[*a]));
}

double NumberPadBottomDrawerState::segmentSliderValue() const {
    return std::clamp(currentValue(), segmentSliderFrom(), segmentSliderTo());
}

int NumberPadBottomDrawerState::segmentSliderDivisions() const {
    if (!activeSegmentIndex()) return 0;
    return static_cast<int>(std::round(segmentSliderTo() - segmentSliderFrom()));
}

double NumberPadBottomDrawerState::valueAsShown() const {
    // An integer pad shows a fractional initial value cut to its whole part (a fader at
    // 49.8 % shows "49"); handing back that cut number would move the channel although
    // nothing was typed.
    if (_untouched && std::isfinite(_config.value) &&
        _text == initialText(_config.value, _config.isDouble))
        return _config.value;
    return currentValue();
}

// ---- key rules ----

bool NumberPadBottomDrawerState::canAddDigit(int digit) const {
    if (_text.size() >= _config.maxDigits.value_or(5)) return false;
    if (digit == 0 && (_text.isEmpty() || _text == QLatin1String("0"))) return false;
    return true;
}

bool NumberPadBottomDrawerState::canDecimal() const {
    if (!_config.isDouble) return false;
    if (_text.contains(QLatin1Char('.')) || _text.size() >= 4) return _untouched;
    return true;
}

bool NumberPadBottomDrawerState::canDelete() const {
    return !_text.isEmpty() && _text != QLatin1String("0");
}

void NumberPadBottomDrawerState::appendDigit(int digit) {
    if (digit < 0 || digit > 9 || !canAddDigit(digit)) return;
    if (_untouched) {
        setValue(digit);
        return;
    }
    if (digit == 0 && _text.contains(QLatin1Char('.'))) {
        // Trailing zeros after the point are kept as typed: "1." -> "1.0" -> "1.00".
        _text += QLatin1Char('0');
        emit changed();
        return;
    }
    setValue(textToNumber(_text + QString::number(digit)));
}

void NumberPadBottomDrawerState::appendDecimal() {
    if (!canDecimal()) return;
    if (_untouched)
        _text = QStringLiteral("0.");
    else
        _text += QLatin1Char('.');
    _untouched = false;
    emit changed();
}

void NumberPadBottomDrawerState::backspace() {
    if (!canDelete()) return;
    _text.chop(1);
    _untouched = false;
    emit changed();
}

void NumberPadBottomDrawerState::clear() {
    _text.clear();
    emit changed();
}

void NumberPadBottomDrawerState::setValue(double v) {
    // A value beyond the range is brought to its nearest end without a word.
    if (!std::isfinite(v) || v < 0)
        v = 0;
    else if (_config.clampOnApply) {
        // brought into the range when applied
    } else if (v > _config.max)
        v = _config.max;
    else if (_config.min && v < *_config.min)
        v = *_config.min;
    _text = numberToText(v, _config.isDouble);
    _untouched = false;
    emit changed();
    pushPreview(v);
}

void NumberPadBottomDrawerState::nudge(int step) {
    const double sum = currentValue() + step;
    if (_text.isEmpty()) {
        // Nothing typed: no digits to round to, so the step applies to 0 as it is.
        setValue(sum);
        return;
    }
    // Rounded to as many significant digits as the text has, independent of the locale.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, sum, std::chars_format::general,
                                   static_cast<int>(_text.size()));
    double rounded = sum;
    std::from_chars(buf, res.ptr, rounded);
    setValue(rounded);
}

void NumberPadBottomDrawerState::commitAndClose(std::function<void()> afterClose) {
    _applied = true;
    _afterClose = std::move(afterClose);
    // Deleting, CLEAR or an initial value can leave the text outside the range (an empty text
    // reads 0, under a minimum of 1); what the field receives is always within its limits.
    double v = valueAsShown();
    if (v < 0) v = 0;
    if (v > _config.max) v = _config.max;
    if (_config.min && v < *_config.min) v = *_config.min;
    if (_config.onApply) _config.onApply(v);
    emit closeRequested();
}

void NumberPadBottomDrawerState::apply() {
    commitAndClose({});
}

void NumberPadBottomDrawerState::pressPrevious() {
    if (!_config.previous) return;
    commitAndClose(_config.previous);
}

void NumberPadBottomDrawerState::pressNext() {
    if (!_config.next) return;
    commitAndClose(_config.next);
}

void NumberPadBottomDrawerState::dismiss() {
    emit closeRequested();
}

// ---- LIVE preview ----

void NumberPadBottomDrawerState::togglePreview() {
    _live = !_live;
    emit changed();
    if (_live)
        pushPreview(valueAsShown());
    else
        revertPreview();
}

void NumberPadBottomDrawerState::pushPreview(double v) {
    if (!_live || !_config.onPreview) return;
    _config.onPreview(v);
    _previewSent = true;
}

void NumberPadBottomDrawerState::revertPreview() {
    if (!_previewSent || _applied) return;
    _previewSent = false;
    if (_config.onPreview) _config.onPreview(_config.value);
}

void NumberPadBottomDrawerState::routeRemoved() {
    if (_routeRemoved) return;
    _routeRemoved = true;
    revertPreview();
    if (auto after = std::move(_afterClose)) after();
}

// ---- segments ----

void NumberPadBottomDrawerState::selectSegment(int index) {
    if (index < 0 || index >= static_cast<int>(_segments.size())) return;
    setValue(segmentLow(_segments[index]));
}

void NumberPadBottomDrawerState::stepSegment(int direction) {
    if (auto t = segmentIndexTowards(direction)) selectSegment(*t);
}

void NumberPadBottomDrawerState::swipeSegment(double velocityX) {
    if (velocityX < -200)
        stepSegment(+1);
    else if (velocityX > 200)
        stepSegment(-1);
}

void NumberPadBottomDrawerState::moveSegmentSlider(double v) {
    if (!segmentSliderEnabled()) return;
    setValue(std::round(v));
}

// ---- hardware keyboard ----

bool NumberPadBottomDrawerState::handleKey(int key, const QString& text) {
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        backspace();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        apply();
        return true;
    case Qt::Key_Escape:
        dismiss();
        return true;
    default:
        break;
    }
    if (text == QLatin1String(".") || text == QLatin1String(",")) {
        appendDecimal();
        return true;
    }
    if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128) {
        appendDigit(text.at(0).unicode() - '0');
        return true;
    }
    return false;
}

// ---- opening ----

namespace {
// The window a pad shows over, while it shows (none once that window is gone).
QPointer<QObject>& windowWithPad() {
    static QPointer<QObject> window;
    return window;
}
QObject* windowOf(QObject* context) {
    if (auto* item = qobject_cast<QQuickItem*>(context))
        return item->window() ? static_cast<QObject*>(item->window()) : context;
    return context;
}
} // namespace

QFuture<QVariant> showNumberPad(QObject* context, NumberPadBottomDrawer pad) {
    // One pad at a time: the sheet opens after a short pause, so the second click of a double
    // click (or tap) lands before it, and a pad hidden under the first would hand its caller
    // the old value when applied. A request while one shows is dismissed at once.
    // A pad asked for without a context opens on the dialog host's window: it is that window's.
    QObject* window = context ? windowOf(context) : nullptr;
    if (!window)
        if (KLDialogHost* host = KLDialogHost::forContext(nullptr))
            window = host->window() ? static_cast<QObject*>(host->window()) : host;
    if (window && windowWithPad() == window) return QtFuture::makeReadyFuture(QVariant());
    windowWithPad() = window;
    auto* state = new NumberPadBottomDrawerState(std::move(pad));
    SafeBottomSheetOptions o;
    o.isScrollControlled = true;
    o.contentState = state;
    DialogContent content;
    content.url = QUrl(QStringLiteral("qrc:/Views/NumberPadBottomDrawer.qml"));
    QFuture<QVariant> shown = KLDialogs::showSafeBottomSheet(context, content, o);
    auto* watcher = new QFutureWatcher<QVariant>(QCoreApplication::instance());
    QPointer<QObject> mine(window);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, mine] {
        if (windowWithPad() == mine) windowWithPad() = nullptr;
        watcher->deleteLater();
    });
    watcher->setFuture(shown);
    return shown;
}

} // namespace kl
