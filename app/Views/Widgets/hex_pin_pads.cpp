/*
 * Keeps the typed text of a hex colour pad and a PIN pad and opens either one as a bottom sheet.
 * Key presses that break a pad's rules are dropped without a signal. Confirming calls the
 * configured callback first and then emits closeRequested, which the sheet is connected to; the
 * typed value travels through the callback, not through the returned future.
 */
#include "Views/Widgets/hex_pin_pads.h"

#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"

namespace kl {

HexPadBottomDrawerState::HexPadBottomDrawerState(HexPadBottomDrawer config, QObject* parent)
    : QObject(parent), _config(std::move(config)) {
    // A six-digit start value already fills the pad, so canType is false until something is
    // deleted or cleared.
    _text = _config.value;
}

QColor HexPadBottomDrawerState::accentColor() const {
    return KLColors::blue;
}

QString HexPadBottomDrawerState::expand(const QString& text) {
    // Three digits must be tested before the padding, or F80 would become F80000. AB becomes
    // AB0000 and an empty text 000000; texts longer than six pass through unchanged.
    if (text.size() == 3) {
        QString out;
        for (QChar c : text)
            out += QString(2, c);
        return out;
    }
    if (text.size() < 6) return text + QString(6 - text.size(), QLatin1Char('0'));
    return text;
}

void HexPadBottomDrawerState::calcButton(const QString& character) {
    if (!canType() || character.size() != 1) return;
    const QChar c = character.at(0).toUpper();
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (!hex) return;
    _text += c;
    emit changed();
}

void HexPadBottomDrawerState::deleteButton() {
    if (!canDelete()) return;
    _text.chop(1);
    _untouched = false;
    emit changed();
}

void HexPadBottomDrawerState::clear() {
    _text.clear();
    emit changed();
}

void HexPadBottomDrawerState::apply() {
    // The expanded form is stored and signalled first, so the view and the callback get the same
    // six digits.
    _text = expand(_text);
    emit changed();
    if (_config.onApply) _config.onApply(_text);
    emit closeRequested();
}

PINPadBottomDrawerState::PINPadBottomDrawerState(PINPadBottomDrawer config, QObject* parent)
    : QObject(parent), _config(std::move(config)) {}

QColor PINPadBottomDrawerState::accentColor() const {
    return KLColors::blue;
}

QVariantList PINPadBottomDrawerState::bubbles() const {
    QVariantList l;
    for (int n = 1; n <= kDigits; ++n)
        l.append(count() >= n);
    return l;
}

void PINPadBottomDrawerState::calcButton(int digit) {
    if (!canType() || digit < 0 || digit > 9) return;
    emit hapticTap();
    _digits += QString::number(digit);
    emit changed();
}

void PINPadBottomDrawerState::deleteButton() {
    if (!canDelete()) return;
    emit hapticTap();
    _digits.chop(1);
    emit changed();
}

void PINPadBottomDrawerState::clear() {
    _digits.clear();
    emit changed();
}

void PINPadBottomDrawerState::enter() {
    if (!canEnter()) return;
    bool ok = false;
    // Leading zeros are lost in the number: the digits 0042 arrive as 42.
    const int pin = _digits.toInt(&ok);
    if (_config.onEnter) _config.onEnter(ok ? pin : 0);
    emit closeRequested();
}

namespace {
QFuture<QVariant> openPad(QObject* context, QObject* state, const char* view) {
    SafeBottomSheetOptions o;
    o.isScrollControlled = true;
    // The state was created without a parent; showSafeBottomSheet takes it over and releases it if
    // the sheet never opens.
    o.contentState = state;
    DialogContent content;
    content.url = QUrl(QStringLiteral("qrc:/Views/") + view);
    return KLDialogs::showSafeBottomSheet(context, content, o);
}
} // namespace

QFuture<QVariant> showHexPad(QObject* context, HexPadBottomDrawer pad) {
    return openPad(context, new HexPadBottomDrawerState(std::move(pad)), "HexPadBottomDrawer.qml");
}

QFuture<QVariant> showPinPad(QObject* context, PINPadBottomDrawer pad) {
    return openPad(context, new PINPadBottomDrawerState(std::move(pad)), "PINPadBottomDrawer.qml");
}

} // namespace kl
