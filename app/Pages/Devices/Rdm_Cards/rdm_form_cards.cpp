#include "Pages/Devices/Rdm_Cards/rdm_form_cards.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/toast.h"
#include "Models/Data/rdm/pid_classes/esta/device_settings_pids.h"
#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"
#include "Models/Data/rdm/pid_classes/esta/preset_lock_pids.h"
#include "Views/Widgets/kl_dialogs.h"
#include "Views/Widgets/number_pad.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace kl {

// ---- fields ----

QVariantList RdmFieldsCardState::fields() const {
    QVariantList l;
    for (const auto& f : _fields)
        l.append(QVariantMap{{QStringLiteral("label"), f.label}, {QStringLiteral("text"), f.text}});
    return l;
}

void RdmFieldsCardState::openField(int i, QObject* context) {
    if (i < 0 || i >= int(_fields.size())) return;
    const Field& f = _fields[std::size_t(i)];
    if (f.padTitle.isEmpty()) return; // a field that only shows
    bool ok = false;
    const double start = f.text.toDouble(&ok);
    QPointer<RdmFieldsCardState> self(this);
    NumberPadBottomDrawer pad(
        [self, i](double v) {
            if (self) self->applyField(i, v);
        },
        f.padTitle, ok ? start : f.padDefault);
    pad.isDouble = f.real;
    pad.min = f.min;
    pad.max = f.max;
    pad.maxDigits = int(QString::number(qint64(f.max)).size()) + (f.real ? 2 : 0);
    pad.clampOnApply = true;
    showNumberPad(context, std::move(pad));
}

void RdmFieldsCardState::applyField(int i, double value) {
    if (i < 0 || i >= int(_fields.size())) return;
    Field& f = _fields[std::size_t(i)];
    const double v = std::clamp(value, f.min, f.max);
    f.text = f.real ? QString::number(v, 'f', 1) : QString::number(qint64(std::trunc(v)));
    _editing = true;
    emit changed();
}

int RdmFieldsCardState::tenthsOf(int i, int fallback) const {
    bool ok = false;
    const double s = _fields[std::size_t(i)].text.toDouble(&ok);
    // One decimal times ten is whole; the small margin keeps 0.7 * 10 from reading as 6.
    return ok ? int(std::trunc(s * 10 + 1e-6)) : fallback;
}

int RdmFieldsCardState::wholeOf(int i, int fallback) const {
    bool ok = false;
    const int v = _fields[std::size_t(i)].text.toInt(&ok);
    return ok ? v : fallback;
}

// ---- DMX fail and start-up modes ----

RdmDmxModeCardState::RdmDmxModeCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                                         QObject* parent)
    : RdmFieldsCardState(std::move(object), std::move(link), parent) {
    const auto& o = *this->object();
    _startup = o.pid == rdm_pid::DMX_STARTUP_MODE;
    _scene = o.u16(0);
    _delay = o.u16(2);
    _hold = o.u16(4);
    _level = o.u8(6);
    const QString delayLabel =
        _startup ? QStringLiteral("Startup Delay") : QStringLiteral("Loss Delay");
    setFields({
        {QStringLiteral("Scene Number"), QStringLiteral("Set Scene Number"), false, 1, 32, 1,
         QString::number(_scene)},
        {delayLabel, QStringLiteral("Set ") + delayLabel, true, 0, 32, 1, secondsText(_delay)},
        {QStringLiteral("Hold Time"), QStringLiteral("Set Hold Time"), true, 0, 32, 1,
         secondsText(_hold)},
        {QStringLiteral("DMX Level"), QStringLiteral("Set DMX Level"), false, 0, 255, 255,
         QString::number(_level)},
    });
}

QString RdmDmxModeCardState::title() const {
    return _startup ? QStringLiteral("DMX Startup Mode") : object()->name;
}

QString RdmDmxModeCardState::description() const {
    if (!_startup) return QStringLiteral("Control the device's behavior when DMX signal is lost.");
    return QStringLiteral("The behavior of the device when it starts up and DMX signal ") +
           QStringLiteral(
               "is absent.\n\nScene Number: The scene the device fades to at startup.\n") +
           QStringLiteral("Startup Delay Time: The time before the device starts playing.\n") +
           QStringLiteral("Hold Time: The amount of time the device will play before going") +
           QStringLiteral("to black or shutting down.\nLevel: The intensity of the scene ") +
           QStringLiteral("relative to the original preset.");
}

void RdmDmxModeCardState::save() {
    if (busy()) return;
    const int scene = wholeOf(0, 1);
    const int delay = tenthsOf(1);
    const int hold = tenthsOf(2);
    const int level = wholeOf(3, 255);
    RdmPidPtr change;
    if (_startup)
        change = std::make_shared<RDM_DMX_STARTUP_MODE>(object()->uid(), object()->mac(), true,
                                                        scene, delay, hold, level);
    else
        change = std::make_shared<RDM_DMX_FAIL_MODE>(object()->uid(), object()->mac(), true, scene,
                                                     delay, hold, level);
    sendObject(change, [this, scene, delay, hold, level](const RdmChangeOutcome& o) {
        if (o.acknowledged) {
            _scene = scene;
            _delay = delay;
            _hold = hold;
            _level = level;
            setEditing(false);
        }
        emit changed(); // a refusal keeps the entered values in edit mode, to save again
    });
}

// ---- preset status ----

RdmPresetStatusCardState::RdmPresetStatusCardState(RdmPidPtr object,
                                                   std::shared_ptr<RdmPidLink> link,
                                                   QObject* parent)
    : RdmFieldsCardState(std::move(object), std::move(link), parent) {
    setFields({
        {QStringLiteral("Scene Number"), QStringLiteral("Set Scene Number"), false, 1, 32, 1, {}},
        {QStringLiteral("Up Fade Time"), QStringLiteral("Set Up Fade Time"), true, 0, 32, 1, {}},
        {QStringLiteral("Down Fade Time"),
         QStringLiteral("Set Down Fade Time"),
         true,
         0,
         32,
         1,
         {}},
        {QStringLiteral("Wait Time"), QStringLiteral("Set Wait Time"), true, 0, 32, 1, {}},
    });
    takeAnswer(*this->object());
}

void RdmPresetStatusCardState::takeAnswer(const RDM_PID_CLASS& s) {
    _scene = s.u16(0);
    _up = s.u16(2);
    _down = s.u16(4);
    _wait = s.u16(6);
    _programmed = s.u8(8);
    setText(0, QString::number(_scene));
    setText(1, secondsText(_up));
    setText(2, secondsText(_down));
    setText(3, secondsText(_wait));
    emit changed();
}

QString RdmPresetStatusCardState::note() const {
    static const char* names[] = {"PRESET_NOT_PROGRAMMED", "PRESET_PROGRAMMED",
                                  "PRESET_PROGRAMMED_READ_ONLY"};
    return QStringLiteral("Preset Type: ") + (_programmed >= 0 && _programmed <= 2
                                                  ? QLatin1String(names[_programmed])
                                                  : QLatin1String("UNKNOWN"));
}

void RdmPresetStatusCardState::applyField(int i, double value) {
    if (i == 0) {
        selectScene(int(std::clamp(std::trunc(value), 1.0, 32.0)));
        return;
    }
    RdmFieldsCardState::applyField(i, value);
}

void RdmPresetStatusCardState::selectScene(int scene) {
    auto read = std::make_shared<RDM_PRESET_STATUS>(object()->uid(), object()->mac(), scene);
    sendObject(read, [this, read](const RdmChangeOutcome& o) {
        if (o.acknowledged) {
            takeAnswer(*read);
            return;
        }
        toast(QStringLiteral("Invalid scene selection."));
    });
}

void RdmPresetStatusCardState::save() {
    if (busy()) return;
    auto change = std::make_shared<RDM_PRESET_STATUS>(
        object()->uid(), object()->mac(), _scene, true, tenthsOf(1), tenthsOf(2), tenthsOf(3), 0);
    sendObject(change, [this](const RdmChangeOutcome& o) {
        if (o.acknowledged) setEditing(false);
        emit changed();
    });
}

void RdmPresetStatusCardState::clearPreset() {
    if (busy()) return;
    auto change = std::make_shared<RDM_PRESET_STATUS>(object()->uid(), object()->mac(), _scene,
                                                      true, 0, 0, 0, 1);
    const int scene = _scene;
    sendObject(change, [this, scene](const RdmChangeOutcome&) {
        // Whatever the clear's answer, read the scene again: the card then shows what the
        // device holds now.
        selectScene(scene);
    });
}

// ---- preset playback ----

RdmPresetPlaybackCardState::RdmPresetPlaybackCardState(RdmPidPtr object,
                                                       std::shared_ptr<RdmPidLink> link,
                                                       QObject* parent)
    : RdmFieldsCardState(std::move(object), std::move(link), parent) {
    _storedMode = _mode = this->object()->u16(0);
    _storedLevel = this->object()->u8(2);
    _sceneChosen = _mode != 0 && _mode != 0xFFFF;
    setFields({
        {QStringLiteral("Level"), QStringLiteral("Set DMX Level"), false, 0, 255, 1,
         QString::number(_storedLevel)},
        {QStringLiteral("Scene Number"), QStringLiteral("Set Scene Number"), false, 1, 32, 1,
         _sceneChosen ? QString::number(_mode) : QString()},
    });
}

void RdmPresetPlaybackCardState::choose(int mode, bool scene) {
    _mode = mode;
    _sceneChosen = scene;
    setEditing(true);
    emit changed();
}

void RdmPresetPlaybackCardState::save() {
    if (busy()) return;
    const int mode = _sceneChosen ? wholeOf(1, 1) : _mode;
    const int level = wholeOf(0, 255);
    auto change =
        std::make_shared<RDM_PRESET_PLAYBACK>(object()->uid(), object()->mac(), true, mode, level);
    sendObject(change, [this, mode, level](const RdmChangeOutcome& o) {
        if (o.acknowledged) {
            _storedMode = mode;
            _storedLevel = level;
            setEditing(false);
        }
        emit changed();
    });
}

// ---- capture preset ----

RdmCapturePresetCardState::RdmCapturePresetCardState(RdmPidPtr object,
                                                     std::shared_ptr<RdmPidLink> link,
                                                     QObject* parent)
    : RdmFieldsCardState(std::move(object), std::move(link), parent) {
    setFields({
        {QStringLiteral("Scene Number"), QStringLiteral("Set Scene Number"), false, 1, 32, 1,
         QStringLiteral("1")},
        {QStringLiteral("Up Fade Time"), QStringLiteral("Set Up Fade Time"), true, 0, 32, 1,
         QStringLiteral("1.0")},
        {QStringLiteral("Down Fade Time"), QStringLiteral("Set Down Fade Time"), true, 0, 32, 1,
         QStringLiteral("1.0")},
        {QStringLiteral("Wait Time"), QStringLiteral("Set Wait Time"), true, 0, 32, 1,
         QStringLiteral("1.0")},
    });
}

void RdmCapturePresetCardState::save() {
    if (busy()) return;
    const int scene = wholeOf(0, 1);
    auto change = std::make_shared<RDM_CAPTURE_PRESET>(object()->uid(), object()->mac(), scene,
                                                       tenthsOf(1), tenthsOf(2), tenthsOf(3));
    sendObject(change, [this, scene](const RdmChangeOutcome& o) {
        _note = o.acknowledged ? QStringLiteral("Scene %1 captured.").arg(scene) : QString();
        setEditing(false);
        emit changed();
    });
}

// ---- block address ----

RdmBlockAddressCardState::RdmBlockAddressCardState(RdmPidPtr object,
                                                   std::shared_ptr<RdmPidLink> link,
                                                   QObject* parent)
    : RdmFieldsCardState(std::move(object), std::move(link), parent) {
    _footprint = this->object()->u16(0);
    _start = this->object()->u16(2);
    setFields({{QStringLiteral("Starting Address"), QStringLiteral("Set Starting Address"), false,
                1, 512, 1, QString::number(_start)}});
}

void RdmBlockAddressCardState::save() {
    if (busy()) return;
    const int address = wholeOf(0, 1);
    if (address == _start) {
        setEditing(false);
        emit changed();
        return;
    }
    auto change =
        std::make_shared<RDM_BLOCK_ADDRESS>(object()->uid(), object()->mac(), true, address);
    sendObject(change, [this, address](const RdmChangeOutcome& o) {
        if (o.acknowledged) {
            _start = address;
            setEditing(false);
        }
        emit changed();
    });
}

// ---- real-time clock: editors ----

QString hoursAndMinutes(QTime t) {
    // The UI's own short format (12- or 24-hour), less its seconds where it has them.
    static const QRegularExpression seconds(QStringLiteral("[^hHmaApP]*s+"));
    const QLocale ui;
    return ui.toString(t, ui.timeFormat(QLocale::ShortFormat).remove(seconds).trimmed());
}

RdmDatePickerState::RdmDatePickerState(QDate start, QDate first, QDate last,
                                       std::function<void(QDate)> onPick, QObject* parent)
    : QObject(parent), _first(first), _last(last), _onPick(std::move(onPick)) {
    _selected = std::clamp(start.isValid() ? start : first, first, last);
    show(_selected);
}

void RdmDatePickerState::show(QDate month) {
    const QDate lo(_first.year(), _first.month(), 1), hi(_last.year(), _last.month(), 1);
    const QDate m = std::clamp(QDate(month.year(), month.month(), 1), lo, hi);
    _year = m.year();
    _month = m.month();
    emit changed();
}

QString RdmDatePickerState::monthTitle() const {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(QDate(_year, _month, 1), QStringLiteral("MMMM"));
}

QString RdmDatePickerState::selectedText() const {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(_selected, QStringLiteral("ddd, MMMM d, yyyy"));
}

bool RdmDatePickerState::canStepBack() const {
    return QDate(_year, _month, 1) > QDate(_first.year(), _first.month(), 1);
}

bool RdmDatePickerState::canStepForward() const {
    return QDate(_year, _month, 1) < QDate(_last.year(), _last.month(), 1);
}

bool RdmDatePickerState::allows(int year, int month, int day) const {
    const QDate d(year, month, day);
    return d.isValid() && d >= _first && d <= _last;
}

bool RdmDatePickerState::isSelected(int year, int month, int day) const {
    return QDate(year, month, day) == _selected;
}

void RdmDatePickerState::stepMonth(int delta) {
    show(QDate(_year, _month, 1).addMonths(delta));
}

void RdmDatePickerState::stepYear(int delta) {
    show(QDate(_year, _month, 1).addYears(delta));
}

void RdmDatePickerState::select(int year, int month, int day) {
    if (!allows(year, month, day)) return;
    _selected = QDate(year, month, day);
    show(_selected); // a day of the next or last month brings that month on show
}

void RdmDatePickerState::confirm() {
    if (_onPick) _onPick(_selected);
    emit closeRequested();
}

RdmTimePickerState::RdmTimePickerState(QTime start, std::function<void(QTime)> onPick,
                                       QObject* parent)
    : QObject(parent), _onPick(std::move(onPick)) {
    if (start.isValid()) _hour = start.hour(), _minute = start.minute();
}

QString RdmTimePickerState::text() const {
    return hoursAndMinutes(QTime(_hour, _minute));
}

void RdmTimePickerState::setHour(int h) {
    h = std::clamp(h, 0, 23);
    if (h == _hour) return;
    _hour = h;
    emit changed();
}

void RdmTimePickerState::setMinute(int m) {
    m = std::clamp(m, 0, 59);
    if (m == _minute) return;
    _minute = m;
    emit changed();
}

void RdmTimePickerState::confirm() {
    if (_onPick) _onPick(QTime(_hour, _minute));
    emit closeRequested();
}

// ---- real-time clock: the card ----

RdmRealTimeClockCardState::RdmRealTimeClockCardState(RdmPidPtr object,
                                                     std::shared_ptr<RdmPidLink> link,
                                                     QObject* parent)
    : RdmFieldsCardState(std::move(object), std::move(link), parent) {
    setFields({{QStringLiteral("Date"), {}, false, 0, 0, 0, {}},
               {QStringLiteral("Time"), {}, false, 0, 0, 0, {}},
               {QStringLiteral("Seconds"), QStringLiteral("Set Seconds"), false, 0, 60, 0, {}}});
    const auto& o = *this->object();
    if (!o.acknowledged()) return;
    // A device may report a second of 60 (a leap second) or worse; the time of day is kept
    // in range and the clock value carries what lies beyond it, as the seconds editor does.
    const int hour = std::min(int(o.u8(4)), 23), minute = std::min(int(o.u8(5)), 59);
    _timeOfDay = QTime(hour, minute);
    const QDate date(o.u16(0), o.u8(2), o.u8(3));
    if (date.isValid()) _value = QDateTime(date, QTime(hour, minute), Qt::UTC).addSecs(o.u8(6));
    refresh();
}

QDateTime RdmRealTimeClockCardState::now() const {
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(kl::clock().now().time_since_epoch())
            .count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    const QTime t = local.time();
    return QDateTime(local.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

void RdmRealTimeClockCardState::refresh() {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    setText(0, _value.isValid() ? us.toString(_value.date(), QStringLiteral("MMMM d, yyyy"))
                                : QString());
    setText(1, _timeOfDay.isValid() ? hoursAndMinutes(_timeOfDay) : QString());
    setText(2, _value.isValid() ? QString::number(_value.time().second()) : QString());
    emit changed();
}

void RdmRealTimeClockCardState::openField(int i, QObject* context) {
    QPointer<RdmRealTimeClockCardState> self(this);
    SafeBottomSheetOptions o;
    o.isScrollControlled = true;
    DialogContent content;
    if (i == 0) {
        o.contentState = new RdmDatePickerState(now().date(), firstDate, lastDate, [self](QDate d) {
            if (self) self->applyDate(d);
        });
        content.url = QUrl(QStringLiteral("qrc:/Pages/Devices/Rdm_Cards/RdmDatePickerSheet.qml"));
    } else if (i == 1) {
        o.contentState = new RdmTimePickerState(now().time(), [self](QTime t) {
            if (self) self->applyTime(t);
        });
        content.url = QUrl(QStringLiteral("qrc:/Pages/Devices/Rdm_Cards/RdmTimePickerSheet.qml"));
    } else {
        RdmFieldsCardState::openField(i, context);
        return;
    }
    KLDialogs::showSafeBottomSheet(context, content, o);
}

void RdmRealTimeClockCardState::applyDate(QDate picked) {
    if (!picked.isValid()) return;
    picked = std::clamp(picked, firstDate, lastDate);
    // The picked date stands for its midnight: the same day still counts as a change unless
    // the clock is at exactly that midnight.
    if (QDateTime(picked, QTime(0, 0), Qt::UTC) == _value) return;
    const QTime keep =
        _value.isValid() ? _value.time() : (_timeOfDay.isValid() ? _timeOfDay : QTime(0, 0));
    _value = QDateTime(picked, keep, Qt::UTC);
    _edited = true;
    refresh();
}

void RdmRealTimeClockCardState::applyTime(QTime picked) {
    if (!picked.isValid()) return;
    if (_timeOfDay.isValid() && picked.hour() == _timeOfDay.hour() &&
        picked.minute() == _timeOfDay.minute())
        return;
    _timeOfDay = QTime(picked.hour(), picked.minute());
    if (_value.isValid())
        _value = QDateTime(_value.date(), QTime(picked.hour(), picked.minute()), Qt::UTC)
                     .addSecs(_value.time().second());
    _edited = true;
    refresh();
}

void RdmRealTimeClockCardState::applyField(int i, double value) {
    if (i != 2) return;
    const int second = int(std::clamp(std::trunc(value), 0.0, 60.0));
    if (!_value.isValid() || second == _value.time().second()) return;
    // 60 carries into the next minute; the field still shows the number applied.
    const QTime t = _value.time();
    _value = QDateTime(_value.date(), QTime(t.hour(), t.minute()), Qt::UTC).addSecs(second);
    _edited = true;
    setText(2, QString::number(second));
    emit changed();
}

void RdmRealTimeClockCardState::save() {
    if (busy()) return;
    if (!_edited) {
        _value = now();
        _timeOfDay = QTime(_value.time().hour(), _value.time().minute());
        refresh();
    }
    if (!_value.isValid()) {
        setMessage(QStringLiteral("Pick a date first: the device's date is not valid."));
        return;
    }
    const QDate d = _value.date();
    const QTime t = _value.time();
    auto change =
        std::make_shared<RDM_REAL_TIME_CLOCK>(object()->uid(), object()->mac(), true, d.year(),
                                              d.month(), d.day(), t.hour(), t.minute(), t.second());
    // The answer is not judged here: the card keeps its values whatever the device said.
    sendObject(change, [](const RdmChangeOutcome&) {});
}

} // namespace kl
