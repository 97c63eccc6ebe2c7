#pragma once
// The five generic RDM cards that serve most standard parameters: a list of choices (one
// button per value), one button (a toggle or a one-shot action), one number entered on the
// number pad, one text typed into a field, and one read-only text. Each reads the value of
// its parameter object once, when it is made, and takes a new one only when the device
// acknowledged it (rules: rdm_card_state.h). UI thread.

#include "Pages/Devices/Rdm_Cards/rdm_card_state.h"

#include <QVariantList>

namespace kl {

// Choose one value of a list; a press sends at once.
class RdmButtonListCardState : public RdmCardState {
    Q_OBJECT
    // One map per slot: "key", "label" ("" for a slot without a label: an empty place).
    Q_PROPERTY(QVariantList buttons READ buttons CONSTANT)
    Q_PROPERTY(int selected READ selected NOTIFY changed)
    Q_PROPERTY(int pending READ pending NOTIFY changed)
public:
    RdmButtonListCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                           QObject* parent = nullptr);
    QVariantList buttons() const { return _buttons; }
    int selected() const { return _selected; }
    // The key being sent (-1 when none): shown as pressed until the device answers.
    int pending() const { return _pending; }
    // A press of the button of `key`.
    Q_INVOKABLE void press(int key);

private:
    QVariantList _buttons;
    int _selected = 0;
    int _pending = -1;
};

// One button: a toggle that remembers its state, or a one-shot action, maybe confirmed first.
class RdmSingleButtonCardState : public RdmCardState {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
public:
    RdmSingleButtonCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                             QObject* parent = nullptr);
    bool active() const { return _current == 1; }
    QString label() const { return active() ? object()->activeLabel() : object()->inactiveLabel(); }
    int current() const { return _current; }
    Q_INVOKABLE void press(QObject* context = nullptr);

private:
    void send();
    int _current = 0;
};

// One integer, entered on the number pad (sized to the card's range; the value is brought
// into the range when it is applied and again on Save).
class RdmNumberCardState : public RdmCardState {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(bool settable READ settable CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
public:
    RdmNumberCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                       QObject* parent = nullptr);
    qint64 value() const { return _value; }
    qint64 minimum() const { return _min; }
    qint64 maximum() const { return _max; }
    QString text() const { return _text; }
    bool editing() const { return _editing; }
    bool settable() const { return object()->settable; }
    QString label() const { return object()->name; }

    // The pad's applied value (as the pad hands it over).
    Q_INVOKABLE void applyFromPad(double v);
    // Opens the number pad (the field's tap and the Edit button).
    Q_INVOKABLE void openPad(QObject* context);
    Q_INVOKABLE void save();
    // The number pad's start value: the field's number, 1 when it holds none.
    double padStart() const;

private:
    qint64 clamp(qint64 v) const { return v < _min ? _min : (v > _max ? _max : v); }
    qint64 _value = 0;
    qint64 _min = 0, _max = 255;
    QString _text;
    bool _editing = false;
};

// One text typed into a field; Save sends it trimmed and cut to the class's longest text.
class RdmTextFieldCardState : public RdmCardState {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QString label READ label CONSTANT)
public:
    RdmTextFieldCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                          QObject* parent = nullptr);
    QString text() const { return _text; }
    QString value() const { return _value; }
    bool editing() const { return _editing; }
    QString label() const { return object()->name; }
    Q_INVOKABLE void edit(const QString& text);
    Q_INVOKABLE void startEditing();
    Q_INVOKABLE void save();

private:
    QString _value;
    QString _text;
    bool _editing = false;
};

// One read-only text: the class's text form.
class RdmStaticInfoCardState : public RdmCardState {
    Q_OBJECT
    Q_PROPERTY(QString body READ body CONSTANT)
public:
    using RdmCardState::RdmCardState;
    QString body() const { return object()->toString().trimmed(); }
};

} // namespace kl
