/*
 * Holds the lock state, checks codes against the engaged digest and slows down repeated wrong
 * ones. Construction reads the preferences and brings older entries into the current digest form,
 * but it fills only savedCode; the salt and digest that tryUnlock() compares with come from
 * engage() alone. State changes go out through publish(), and the one changed signal also covers
 * the back-off's ticks and the dialog flag, so listeners have to read the properties again.
 */
#include "Controllers/ShowPlayback/playback_lockout.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/ShowPlayback/lockout_forms.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtQml>
#include <algorithm>

namespace kl {
namespace {

const QString kCodeKey = QStringLiteral("lockout-code");
// Keys an earlier build of this program wrote; read once, then removed.
const QString kOldHashKey = QStringLiteral("lockout-code-hash");
const QString kOldSaltKey = QStringLiteral("lockout-code-salt");
const QString kOldLockedKey = QStringLiteral("lockout-locked");
const QString kOldLockAllKey = QStringLiteral("lockout-lock-all");
const QString kPrefix = QStringLiteral("sha256$");
const QString kLogger = QStringLiteral("Lockout");
constexpr int kSaltBytes = 16;

// The generator fills 32-bit words, so 16 bytes are 4 words; kSaltBytes has to stay a multiple of
// 4.
QByteArray freshSalt() {
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    return salt;
}

QByteArray digestOf(const QByteArray& salt, const QString& code) {
    return QCryptographicHash::hash(salt + code.toUtf8(), QCryptographicHash::Sha256);
}

// Base64 never contains "$", which lets isStoredForm() split the value back into exactly two
// parts.
QString storedForm(const QByteArray& salt, const QByteArray& digest) {
    return kPrefix + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(digest.toBase64());
}

// A value in the digest form: "sha256$" + base64 salt (16 bytes or more) + "$" + base64
// SHA-256 digest.
bool isStoredForm(const QString& v) {
    if (!v.startsWith(kPrefix)) return false;
    const QStringList parts = v.mid(kPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 2) return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[0].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto digest = QByteArray::fromBase64Encoding(parts[1].toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    // 32 bytes is the length of a SHA-256 digest.
    return salt && digest && salt.decoded.size() >= kSaltBytes && digest.decoded.size() == 32;
}

// Differences are gathered over the whole length instead of returning at the first one, so the
// loop's length does not depend on where the bytes differ.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString LockoutState::toString() const {
    return QStringLiteral("LockoutState(locked: %1, lockAll: %2, savedCode: %3)")
        .arg(locked ? "true" : "false", lockAll ? "true" : "false", savedCode ? "set" : "none");
}

PlaybackLockout::PlaybackLockout(QObject* parent) : QObject(parent) {
    load();
}

PlaybackLockout::~PlaybackLockout() {
    // The periodic callback captures this, so it must not outlive the object.
    _countdown.cancel();
}

bool PlaybackLockout::isValidCode(const QString& code) {
    return code.size() == 4 && std::all_of(code.begin(), code.end(), [](QChar c) {
               return c.unicode() >= u'0' && c.unicode() <= u'9';
           });
}

// The store is read synchronously here, so nothing can engage before it ends.
void PlaybackLockout::load() {
    auto& p = preferences();
    // With an unreadable store the object still works: it starts unlocked and without a saved
    // code, and nothing is migrated or removed.
    if (p.status() != QSettings::NoError) {
        Logs::warn.print(QStringLiteral("Failed to load saved lockout code"),
                         {.error = QStringLiteral("preference store unreadable"), .name = kLogger});
        return;
    }
    // The lock itself never survives a restart.
    p.remove(kOldLockedKey);
    p.remove(kOldLockAllKey);
    std::optional<QString> remembered;
    if (p.contains(kOldHashKey)) {
        const QByteArray salt = QByteArray::fromBase64(p.value(kOldSaltKey).toByteArray());
        const QByteArray hash = QByteArray::fromBase64(p.value(kOldHashKey).toByteArray());
        p.remove(kOldHashKey);
        p.remove(kOldSaltKey);
        // The old pair is already gone from the store here, usable or not. It moves to the new key
        // only when both parts have the right size and no newer value is there to be overwritten.
        if (salt.size() >= kSaltBytes && hash.size() == 32 && !p.contains(kCodeKey)) {
            remembered = storedForm(salt, hash);
            p.setValue(kCodeKey, *remembered);
        }
    }
    // Read after the step above, so a pair just moved is seen here and recognised by
    // isStoredForm(). A value in neither form stays in the store but is not remembered.
    const QString value = p.value(kCodeKey).toString();
    if (isValidCode(value)) {
        // Four digits in the clear, as earlier versions kept them: replaced by their digest.
        const QByteArray salt = freshSalt();
        remembered = storedForm(salt, digestOf(salt, value));
        p.setValue(kCodeKey, *remembered);
    } else if (isStoredForm(value)) {
        remembered = value;
    }
    // Forces the write so that status() reports on it; a failure is only logged, and the
    // remembered value is still published.
    p.sync();
    if (p.status() != QSettings::NoError)
        Logs::warn.print(
            QStringLiteral("Failed to load saved lockout code"),
            {.error = QStringLiteral("preference store not writable"), .name = kLogger});
    if (remembered != _state.savedCode) {
        LockoutState s = _state;
        s.savedCode = remembered;
        publish(s);
    }
}

void PlaybackLockout::publish(LockoutState s) {
    _state = std::move(s);
    emit changed();
}

bool PlaybackLockout::coolingDown() const {
    return clock().monotonic() < _retryAt;
}

int PlaybackLockout::retryInSeconds() const {
    const auto left = _retryAt - clock().monotonic();
    if (left <= Micros(0)) return 0;
    // Adding one microsecond less than a second rounds up: 29.2 s left shows 30, exactly 1 s shows
    // 1, and the display reaches 0 only when the back-off is over.
    return int((left.count() + 999'999) / 1'000'000);
}

// Salt, digest and cleared counters are in place before publish(), because its listeners run at
// once and may call back in. The lock holds from then on: a failed save is logged and the result
// is still true.
bool PlaybackLockout::engage(const QString& code, bool lockAll) {
    if (!isValidCode(code)) return false;
    _salt = freshSalt();
    _digest = digestOf(_salt, code);
    _failures = 0;
    _backOff = Micros(0);
    _retryAt = {};
    _countdown.cancel();
    const QString stored = storedForm(_salt, _digest);
    publish(LockoutState{.locked = true, .lockAll = lockAll, .savedCode = stored});
    Logs::info.print(
        QStringLiteral("Lock-out engaged (lockAll: %1)").arg(lockAll ? "true" : "false"),
        {.name = kLogger});
    auto& p = preferences();
    p.setValue(kCodeKey, stored);
    p.sync();
    if (p.status() != QSettings::NoError)
        Logs::warn.print(
            QStringLiteral("Failed to save lockout code"),
            {.error = QStringLiteral("preference store not writable"), .name = kLogger});
    return true;
}

bool PlaybackLockout::tryUnlock(const QString& code) {
    if (!_state.locked) return true;
    // Tested before the code is compared, so a try during the back-off, even with the right code,
    // neither unlocks nor counts as a failure.
    if (coolingDown()) return false;
    if (_digest.isEmpty() || !sameBytes(digestOf(_salt, code), _digest)) {
        Logs::debug.print(QStringLiteral("Lock-out: wrong code entered"), {.name = kLogger});
        countFailure();
        return false;
    }
    _salt.clear();
    _digest.clear();
    _failures = 0;
    _backOff = Micros(0);
    // Copying the state keeps savedCode, so hasSavedCode() stays true after unlocking.
    LockoutState s = _state;
    s.locked = false;
    s.lockAll = false;
    publish(s);
    Logs::info.print(QStringLiteral("Lock-out released"), {.name = kLogger});
    return true;
}

// With the constants as they are, the fifth wrong code starts 30 s; each further one gives 60,
// 120, 240 and 480 s, then 900 s, where the cap replaces 960. A non-zero _backOff marks that the
// first has happened, so resetting _failures does not grant five new tries.
void PlaybackLockout::countFailure() {
    ++_failures;
    // The first back-off after kFailuresBeforeBackOff wrong codes, then one per wrong code,
    // each twice as long as the one before.
    const bool first = _backOff == Micros(0);
    if (first && _failures < kFailuresBeforeBackOff) return;
    _backOff = first ? Micros(kFirstBackOff) : std::min(_backOff * 2, Micros(kMaxBackOff));
    _failures = 0;
    _retryAt = clock().monotonic() + _backOff;
    // The count-down the dialog shows, ticking once a second until the back-off ends.
    _countdown = clock().periodic(std::chrono::seconds(1), [this] {
        // The last tick still emits after cancelling, which lets the views see coolingDown turn
        // false.
        if (!coolingDown()) _countdown.cancel();
        emit changed();
    });
    emit changed();
}

void PlaybackLockout::requestUnlock() {
    if (_dialogOpen) return;
    emit unlockRequested();
}

// Test and set in one call: a dialog that gets false must not open, nor call releaseDialog(),
// since that would drop the flag held by the other one.
bool PlaybackLockout::claimDialog() {
    if (_dialogOpen) return false;
    _dialogOpen = true;
    emit changed();
    return true;
}

void PlaybackLockout::releaseDialog() {
    if (!_dialogOpen) return;
    _dialogOpen = false;
    emit changed();
}

// QML can create the forms itself, one per dialog, but has to be handed the lockout, as its state
// must be shared.
static void registerLockoutTypes() {
    qmlRegisterUncreatableType<PlaybackLockout>("Kelvora", 1, 0, "PlaybackLockout",
                                                "one for the run, from lockoutProvider");
    qmlRegisterType<LockoutSetupForm>("Kelvora", 1, 0, "LockoutSetupForm");
    qmlRegisterType<LockoutUnlockForm>("Kelvora", 1, 0, "LockoutUnlockForm");
}
KL_REGISTER_QML(registerLockoutTypes)

} // namespace kl
