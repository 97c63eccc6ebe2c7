/*
 * Turns keystrokes from the two lock-out dialogs into calls on a shared PlaybackLockout. Typed
 * text passes through one digit filter; the setup form then waits for an explicit submit, while
 * the unlock form tries the code by itself once the fourth digit arrives. The unlock form also
 * listens to the lockout, so a release from elsewhere closes it through the same path as a right
 * code.
 */
#include "Controllers/ShowPlayback/lockout_forms.h"

#include "Controllers/ShowPlayback/playback_lockout.h"

namespace kl {

// "12a-345" gives "1234": the letter and dash are skipped, and the loop stops before the 5.
QString lockoutFieldText(const QString& typed) {
    QString out;
    for (QChar c : typed) {
        if (c.unicode() < u'0' || c.unicode() > u'9') continue;
        out += c;
        if (out.size() == 4) break;
    }
    return out;
}

// ---- setup ----------------------------------------------------------------------------------

LockoutSetupForm::LockoutSetupForm(QObject* parent) : QObject(parent) {}

void LockoutSetupForm::setLockout(PlaybackLockout* l) {
    if (_lockout == l) return;
    _lockout = l;
    emit changed();
}

void LockoutSetupForm::setLockAll(bool on) {
    if (_lockAll == on) return;
    _lockAll = on;
    emit changed();
}

bool LockoutSetupForm::canLock() const {
    return _lockout && !_running && PlaybackLockout::isValidCode(_text);
}

QString LockoutSetupForm::lockAllSubtitle() const {
    return _lockAll ? QStringLiteral("Nothing on screen responds to touch")
                    : QStringLiteral("Playback keeps working; only editing is locked");
}

// Typing "x" after "12" leaves the kept text alone and emits nothing, so the caller must take the
// returned "12" to drop the stray letter.
QString LockoutSetupForm::edit(const QString& typed) {
    const QString kept = lockoutFieldText(typed);
    if (kept != _text) {
        _text = kept;
        emit changed();
    }
    return _text;
}

void LockoutSetupForm::submit() {
    if (!canLock()) return;
    // Set before engage(), which emits synchronously, and left set on success, so this form cannot
    // lock twice.
    _running = true;
    emit changed();
    const bool ok = _lockout->engage(_text, _lockAll);
    if (ok) {
        emit engaged(_lockAll);
        return;
    }
    _running = false;
    emit changed();
}

// ---- unlock ---------------------------------------------------------------------------------

LockoutUnlockForm::LockoutUnlockForm(QObject* parent) : QObject(parent) {}

void LockoutUnlockForm::setLockout(PlaybackLockout* l) {
    if (_lockout == l) return;
    if (_lockout) disconnect(_lockout, nullptr, this, nullptr);
    _lockout = l;
    if (_lockout) connect(_lockout, &PlaybackLockout::changed, this, &LockoutUnlockForm::onLockout);
    emit changed();
}

QString LockoutUnlockForm::message() const {
    // The back-off message takes precedence over the wrong-code mark.
    if (_lockout && _lockout->coolingDown())
        return QStringLiteral("Too many wrong codes. Try again in %1 s")
            .arg(_lockout->retryInSeconds());
    return _wrongCode ? QStringLiteral("Wrong code") : QString();
}

QString LockoutUnlockForm::edit(const QString& typed) {
    const QString kept = lockoutFieldText(typed);
    if (kept == _text) return _text;
    _wrongCode = false;
    _text = kept;
    emit changed();
    if (_text.size() == 4) attempt();
    // Empty when attempt() has just refused the code.
    return _text;
}

void LockoutUnlockForm::attempt() {
    if (_closing || !_lockout || !PlaybackLockout::isValidCode(_text)) return;
    if (_lockout->tryUnlock(_text)) {
        // Usually a no-op: the release has already reached onLockout(), which closed the form, and
        // _closing stops a second closeRequested.
        close();
        return;
    }
    _wrongCode = true;
    _text.clear();
    emit changed();
    emit refocus();
}

void LockoutUnlockForm::close() {
    if (_closing) return;
    _closing = true;
    emit changed();
    emit closeRequested();
}

void LockoutUnlockForm::onLockout() {
    if (_lockout && !_lockout->locked() && !_closing) {
        close();
        return;
    }
    emit changed(); // the back-off's count-down
}

} // namespace kl
