#include "Pages/Devices/Rdm_Cards/rdm_form_cards.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/toast.h"
#include "Models/Data/rdm/pid_classes/esta/device_settings_pids.h"
#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"
#include "Models/Data/rdm/pid_classes/esta/preset_lock_pids.h"
#include "Views/Widgets/number_pad.h"

#include <QDateTime>
#include <QLocale>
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

void RdmPresetStatusCardState::clearPreset(QObject* context) {
    if (busy()) return;
    QPointer<RdmPresetStatusCardState> self(this);
    confirm(context,
            QStringLiteral("Clear scene %1? Its stored look and times are lost.").arg(_scene),
            [self] {
                if (self) self->clearConfirmed();
            });
}

void RdmPresetStatusCardState::clearConfirmed() {
    auto change = std::make_shared<RDM_PRESET_STATUS>(object()->uid(), object()->mac(), _scene,
                                                      true, 0, 0, 0, 1);
    const int scene = _scene;
    sendObject(change, [this, scene](const RdmChangeOutcome& o) {
        // Read the scene again, so the card shows what the device now holds.
        if (o.acknowledged) selectScene(scene);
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

// ---- real-time clock ----

RdmRealTimeClockCardState::RdmRealTimeClockCardState(RdmPidPtr object,
                                                     std::shared_ptr<RdmPidLink> link,
                                                     QObject* parent)
    : RdmFieldsCardState(std::move(object), std::move(link), parent) {
    setFields({{QStringLiteral("Date"), {}, false, 0, 0, 0, {}},
               {QStringLiteral("Time"), {}, false, 0, 0, 0, {}},
               {QStringLiteral("Seconds"), {}, false, 0, 0, 0, {}}});
    const auto& o = *this->object();
    if (o.acknowledged())
        show(QDateTime(QDate(o.u16(0), o.u8(2), o.u8(3)), QTime(o.u8(4), o.u8(5), o.u8(6))));
}

void RdmRealTimeClockCardState::show(const QDateTime& t) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    setText(0, us.toString(t.date(), QStringLiteral("MMMM d, yyyy")));
    setText(1, QLocale().toString(t.time(), QLocale::ShortFormat));
    setText(2, QString::number(t.time().second()));
    emit changed();
}

void RdmRealTimeClockCardState::save() {
    if (busy()) return;
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(kl::clock().now().time_since_epoch())
            .count();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    auto change = std::make_shared<RDM_REAL_TIME_CLOCK>(
        object()->uid(), object()->mac(), true, now.date().year(), now.date().month(),
        now.date().day(), now.time().hour(), now.time().minute(), now.time().second());
    sendObject(change, [this, now](const RdmChangeOutcome& o) {
        if (o.acknowledged) show(now);
    });
}

} // namespace kl
