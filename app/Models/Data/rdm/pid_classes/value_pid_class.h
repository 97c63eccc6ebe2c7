#pragma once
// The shape most settable parameters share: a GET without data, a SET of one number of a fixed
// width (1, 2 or 4 bytes, big-endian), and an answer whose first field is that number. A class
// names its PID, display name, width and card, and gives its own texts; the change is a new
// object of the same class (made by `Derived(uid, mac, true, value)`) sent once.
//
//   class RDM_LAMP_STATE : public RdmValuePid<RDM_LAMP_STATE> { ... };

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"

namespace kl {

template <class Derived> class RdmValuePid : public RDM_PID_CLASS {
public:
    bool isSet;
    qint64 newValue;

    // The answer's number (unsigned, of the class's width); none without an acknowledged answer.
    QVariant currentValue() const override {
        if (!acknowledged()) return QVariant();
        switch (_width) {
        case 4:
            return qint64(u32(0));
        case 2:
            return u16(0);
        default:
            return u8(0);
        }
    }

    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override {
        auto change = std::make_shared<Derived>(uid(), mac(), true, value.toLongLong());
        co_return co_await sendChange(change, *this, link, _reportsChange);
    }

protected:
    RdmValuePid(int pid, QString name, RDMUid uid, Mac mac, bool isSet_, qint64 newValue_,
                int width, RdmCardKind card, bool reportsChange)
        : RDM_PID_CLASS(pid, std::move(name), uid, mac), isSet(isSet_), newValue(newValue_),
          _width(width), _reportsChange(reportsChange) {
        settable = true;
        cardKind = card;
        if (isSet) {
            QByteArray pd;
            for (int i = width - 1; i >= 0; --i)
                pd.append(char((quint64(newValue) >> (8 * i)) & 0xFF));
            buildRDMPacket(pd, true);
        } else {
            buildRDMPacket();
        }
    }

    // "ON" when the answer's first byte is 1, else "OFF".
    QString onOff() const { return u8(0) == 1 ? QStringLiteral("ON") : QStringLiteral("OFF"); }
    QString value() const {
        return currentValue().isValid() ? currentValue().toString() : QStringLiteral("0");
    }

private:
    int _width;
    bool _reportsChange;
};

} // namespace kl
