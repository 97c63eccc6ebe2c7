#include "Pages/Devices/Rdm_Cards/rdm_manufacturer_card.h"

#include "Models/Data/rdm/pid_classes/esta/parameter_pids.h"
#include "Models/Data/rdm/rdm_pid_factory.h"
#include "Views/Widgets/number_pad.h"

#include <cmath>

namespace kl {

namespace {
const RDM_GENERIC_MANUFACTURER_PID* manufacturer(const RdmPidPtr& p) {
    return dynamic_cast<const RDM_GENERIC_MANUFACTURER_PID*>(p.get());
}
} // namespace

RdmManufacturerCardState::RdmManufacturerCardState(RdmPidPtr object,
                                                   std::shared_ptr<RdmPidLink> link,
                                                   QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    const auto* d = desc();
    if (!d) return;
    const int type = d->dataType();
    const bool getOnly = d->commandClass() == 1;
    if (!getOnly && type == 1)
        _control = QStringLiteral("toggle");
    else if (!getOnly && type == 2)
        _control = QStringLiteral("text");
    else if (!getOnly && (type == 0 || (type >= 3 && type <= 7)))
        _control = QStringLiteral("number");
    else
        _control = QStringLiteral("readonly");
    if (_control == QLatin1String("toggle")) {
        // A bit field is on while any of its bits is set.
        bool any = false;
        for (char c : this->object()->data())
            any |= c != 0;
        _value = any;
    } else {
        _value = this->object()->currentValue();
    }
    _text = _value.toString();
}

const RDM_PARAMETER_DESCRIPTION* RdmManufacturerCardState::desc() const {
    const auto* m = manufacturer(object());
    // A description that was not answered describes nothing.
    return m && m->pidParameterDescription && m->pidParameterDescription->acknowledged()
               ? m->pidParameterDescription.get()
               : nullptr;
}

QString RdmManufacturerCardState::title() const {
    if (const auto* d = desc(); d && !d->description().isEmpty()) return d->description();
    return QStringLiteral("Manufacturer PID: ") + RdmPidFactory::pidToString(object()->pid);
}

QString RdmManufacturerCardState::description() const {
    if (const auto* d = desc()) return QStringLiteral("Manufacturer PID:\n\n") + d->toString();
    return QStringLiteral("No description available");
}

QString RdmManufacturerCardState::unitSymbol(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("°C");
    case 2:
    case 3:
    case 4:
        return QStringLiteral("V");
    case 5:
    case 6:
    case 7:
        return QStringLiteral("A");
    case 8:
        return QStringLiteral("Hz");
    case 9:
        return QStringLiteral("Ω");
    case 10:
        return QStringLiteral("W");
    case 11:
        return QStringLiteral("kg");
    case 12:
        return QStringLiteral("m");
    case 13:
        return QStringLiteral("m²");
    case 14:
        return QStringLiteral("m³");
    case 15:
        return QStringLiteral("kg/m³");
    case 16:
        return QStringLiteral("m/s");
    case 17:
        return QStringLiteral("m/s²");
    case 18:
        return QStringLiteral("N");
    case 19:
        return QStringLiteral("J");
    case 20:
        return QStringLiteral("Pa");
    case 21:
        return QStringLiteral("s");
    case 22:
        return QStringLiteral("°");
    case 23:
        return QStringLiteral("sr");
    case 24:
        return QStringLiteral("cd");
    case 25:
        return QStringLiteral("lm");
    case 26:
        return QStringLiteral("lx");
    case 27:
        return QStringLiteral("C");
    case 28:
        return QStringLiteral("B");
    default:
        return {};
    }
}

QString RdmManufacturerCardState::unit() const {
    const auto* d = desc();
    return d ? unitSymbol(d->unit()) : QString();
}

// The described range, read as signed for the signed types.
qint64 RdmManufacturerCardState::minimum() const {
    const auto* d = desc();
    if (!d) return 0;
    return d->dataType() == 4 || d->dataType() == 6 ? qint64(qint32(d->minValidValue()))
                                                    : qint64(d->minValidValue());
}

qint64 RdmManufacturerCardState::maximum() const {
    const auto* d = desc();
    if (!d) return 0;
    return d->dataType() == 4 || d->dataType() == 6 ? qint64(qint32(d->maxValidValue()))
                                                    : qint64(d->maxValidValue());
}

void RdmManufacturerCardState::edit(const QString& text) {
    _text = text;
    emit changed();
}

void RdmManufacturerCardState::applyFromPad(double v) {
    const qint64 lo = minimum(), hi = std::max(minimum(), maximum());
    _text = QString::number(std::clamp(qint64(std::trunc(v)), lo, hi));
    emit changed();
}

void RdmManufacturerCardState::openPad(QObject* context) {
    if (_control != QLatin1String("number")) return;
    bool ok = false;
    const qint64 start = _text.toLongLong(&ok);
    QPointer<RdmManufacturerCardState> self(this);
    NumberPadBottomDrawer pad(
        [self](double v) {
            if (self) self->applyFromPad(v);
        },
        QStringLiteral("Set ") + title(), ok ? double(start) : 1.0);
    pad.isDouble = false;
    pad.min = double(std::max<qint64>(0, minimum())); // the pad enters no sign
    pad.max = double(std::max(minimum(), maximum()));
    pad.maxDigits = int(QString::number(qint64(pad.max)).size());
    pad.clampOnApply = true;
    showNumberPad(context, std::move(pad));
}

void RdmManufacturerCardState::sendNew(const QVariant& value) {
    const auto* m = manufacturer(object());
    auto change = std::make_shared<RDM_GENERIC_MANUFACTURER_PID>(
        object()->pid, object()->uid(), object()->mac(), true, value, m->pidParameterDescription);
    sendObject(change, [this, value](const RdmChangeOutcome& o) {
        if (o.acknowledged) _value = value;
        emit changed();
    });
}

void RdmManufacturerCardState::save() {
    if (busy()) return;
    if (_control == QLatin1String("text")) {
        sendNew(_text);
    } else if (_control == QLatin1String("number")) {
        bool ok = false;
        const qint64 v = _text.toLongLong(&ok);
        if (!ok) {
            setMessage(QStringLiteral("Enter a whole number."));
            return;
        }
        sendNew(v);
    }
}

void RdmManufacturerCardState::toggle() {
    if (_control != QLatin1String("toggle") || busy()) return;
    sendNew(!_value.toBool());
}

} // namespace kl
