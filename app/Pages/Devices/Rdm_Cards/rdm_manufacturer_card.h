#pragma once
// The card of a maker's own parameter, known only through the device's PARAMETER_DESCRIPTION:
// its control follows the description's data type and command class (a number entered on the
// pad within the described range, a text, a True/False toggle, or a read-only value). A change
// is taken once the device acknowledged it (rdm_card_state.h). UI thread.

#include "Pages/Devices/Rdm_Cards/rdm_card_state.h"

namespace kl {

class RDM_PARAMETER_DESCRIPTION;

class RdmManufacturerCardState : public RdmCardState {
    Q_OBJECT
    // "none", "toggle", "text", "number" or "readonly".
    Q_PROPERTY(QString control READ control CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString valueText READ valueText NOTIFY changed)
    Q_PROPERTY(bool toggleValue READ toggleValue NOTIFY changed)
    Q_PROPERTY(QString unit READ unit CONSTANT)
public:
    RdmManufacturerCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                             QObject* parent = nullptr);
    QString title() const override;
    QString description() const override;
    QString control() const { return _control; }
    QString text() const { return _text; }
    QString valueText() const { return _value.toString(); }
    bool toggleValue() const { return _value.toBool(); }
    QString unit() const;
    qint64 minimum() const;
    qint64 maximum() const;
    static QString unitSymbol(int code);

    Q_INVOKABLE void edit(const QString& text);
    Q_INVOKABLE void applyFromPad(double v);
    Q_INVOKABLE void openPad(QObject* context);
    Q_INVOKABLE void save();
    Q_INVOKABLE void toggle();

private:
    const RDM_PARAMETER_DESCRIPTION* desc() const;
    void sendNew(const QVariant& value);
    QString _control = QStringLiteral("none");
    QVariant _value;
    QString _text;
};

} // namespace kl
