/*
 * Turns taps and typed input into values for one device parameter and keeps what is on show in
 * step with the device's answer. The constructors that read a value copy it from the parameter
 * object into the card's own fields, so the drawing code reads those copies. A press or Save first
 * checks busy(), then goes through sendValue, whose handler updates the copy on acknowledgement
 * and emits changed. The number and text cards put an edit stage before this, where _text may
 * differ from _value.
 */
#include "Pages/Devices/Rdm_Cards/rdm_generic_cards.h"

#include "Views/Widgets/number_pad.h"

#include <cmath>

namespace kl {

// ---- button list ----

RdmButtonListCardState::RdmButtonListCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                                               QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    // The parameter `object` hides the method of that name and was moved from above, hence
    // `this->object()` here and in the other constructors.
    const QVariant v = this->object()->currentValue();
    _selected = v.isValid() ? v.toInt() : -1; // no answer: nothing shown as current
    const RdmOptions options = this->object()->options();
    const int count = this->object()->valueCount();
    // The value count sets the number of slots, not the options. With options {5, "A"} and {9,
    // "B"}, slots 0 and 1 get the keys 5 and 9; a slot past the options takes its own index as key
    // and has a label only if an option carries that key.
    for (int i = 0; i < count; ++i) {
        int key = i;
        if (options.empty())
            key = 0;
        else if (i < int(options.size()))
            key = options[std::size_t(i)].first;
        QString label;
        for (const auto& [k, l] : options)
            if (k == key) label = l;
        _buttons.append(
            QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label}});
    }
}

void RdmButtonListCardState::press(int key) {
    if (busy()) return;
    _pending = key;
    sendValue(key, [this, key](const RdmChangeOutcome& o) {
        // Cleared whatever the outcome, so a refused press falls back to the old selection.
        _pending = -1;
        if (o.acknowledged) _selected = key;
        emit changed();
    });
}

// ---- single button ----

RdmSingleButtonCardState::RdmSingleButtonCardState(RdmPidPtr object,
                                                   std::shared_ptr<RdmPidLink> link,
                                                   QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    const QVariant v = this->object()->currentValue();
    _current = v.isValid() ? v.toInt() : 0;
}

void RdmSingleButtonCardState::press(QObject* context) {
    if (busy()) return;
    if (object()->needsConfirmation()) {
        // The confirmation may be answered after the card is gone; the QPointer is then null and
        // nothing is sent.
        QPointer<RdmSingleButtonCardState> self(this);
        confirm(context, object()->confirmationMessage(), [self] {
            if (self) self->send();
        });
        return;
    }
    send();
}

void RdmSingleButtonCardState::send() {
    const bool toggles = object()->toggles();
    // A toggle sends 0 only from state 1; any other state, including one read as 2, sends 1. A
    // one-shot action sends 1 and leaves _current alone, so its label does not flip.
    const int value = toggles ? (_current == 1 ? 0 : 1) : 1;
    sendValue(value, [this, toggles, value](const RdmChangeOutcome& o) {
        if (o.acknowledged && toggles) _current = value;
        emit changed();
    });
}

// ---- number ----

RdmNumberCardState::RdmNumberCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                                       QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    const auto [lo, hi] = this->object()->numberRange();
    _min = lo;
    _max = hi;
    const QVariant v = this->object()->currentValue();
    // Without an answer the value is 0 but the text stays empty, so the field does not show a 0
    // the device never reported.
    _value = v.isValid() ? v.toLongLong() : 0;
    _text = v.isValid() ? QString::number(_value) : QString();
}

double RdmNumberCardState::padStart() const {
    bool ok = false;
    const qint64 n = _text.toLongLong(&ok);
    return ok ? double(n) : 1.0;
}

void RdmNumberCardState::applyFromPad(double v) {
    // Whole numbers only; the pad has already brought it into the range.
    _text = QString::number(clamp(qint64(std::trunc(v))));
    _editing = true;
    emit changed();
}

void RdmNumberCardState::openPad(QObject* context) {
    QPointer<RdmNumberCardState> self(this);
    NumberPadBottomDrawer pad(
        [self](double v) {
            if (self) self->applyFromPad(v);
        },
        QStringLiteral("Set ") + object()->name, padStart());
    pad.isDouble = false;
    pad.min = double(_min);
    pad.max = double(_max);
    // Digits follow the upper limit: a maximum of 255 allows three.
    pad.maxDigits = int(QString::number(_max).size());
    pad.clampOnApply = true;
    showNumberPad(context, std::move(pad));
}

void RdmNumberCardState::save() {
    if (!settable() || busy()) return;
    _editing = false;
    bool ok = false;
    qint64 v = _text.toLongLong(&ok);
    // Text that does not read as a number, such as an empty field, is sent as 1, or as the nearest
    // limit when 1 is out of range: a range of 10 to 50 sends 10.
    if (!ok) v = 1;
    v = clamp(v);
    emit changed();
    sendValue(v, [this, v](const RdmChangeOutcome& o) {
        // The field keeps the entered number either way; unconfirmed, it is an edit again
        // (Save shown), not a value that reads as the device's.
        if (o.acknowledged)
            _value = v;
        else
            _editing = true;
        emit changed();
    });
}

// ---- text field ----

RdmTextFieldCardState::RdmTextFieldCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                                             QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    _value = this->object()->currentValue().toString();
    _text = _value;
}

void RdmTextFieldCardState::edit(const QString& text) {
    // Unchanged text is ignored only during an edit; outside one it still opens the edit.
    if (text == _text && _editing) return;
    _text = text;
    _editing = true;
    emit changed();
}

void RdmTextFieldCardState::startEditing() {
    _editing = true;
    emit changed();
}

void RdmTextFieldCardState::save() {
    if (!object()->settable || busy()) return;
    _editing = false;
    // Trimming comes first, so outer blanks do not use up the permitted length.
    QString v = _text.trimmed();
    if (v.size() > object()->maxStringLength()) v.truncate(object()->maxStringLength());
    emit changed();
    sendValue(v, [this, v](const RdmChangeOutcome& o) {
        if (o.acknowledged)
            _value = v;
        else
            _editing = true; // as the number card: the typed text is still unsaved
        emit changed();
    });
}

} // namespace kl
