#include "Controllers/ShowPlayback/playback_lockout.h"

#include "Controllers/Helpers/preferences.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace kl {
namespace {

const QString kClearKey = QStringLiteral("lockout-code"); // older builds kept the code here
const QString kHashKey = QStringLiteral("lockout-code-hash");
const QString kSaltKey = QStringLiteral("lockout-code-salt");
const QString kLockedKey = QStringLiteral("lockout-locked");
const QString kLockAllKey = QStringLiteral("lockout-lock-all");

QByteArray freshSalt() {
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
    return salt;
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

PlaybackLockout::PlaybackLockout(QObject* parent) : QObject(parent) {
    auto& p = preferences();
    _salt = QByteArray::fromBase64(p.value(kSaltKey).toByteArray());
    _hash = QByteArray::fromBase64(p.value(kHashKey).toByteArray());
    if (p.contains(kClearKey)) {
        // A code saved in the clear is hashed and the clear copy removed.
        const QString clear = p.value(kClearKey).toString();
        p.remove(kClearKey);
        if (!clear.isEmpty()) {
            _salt = freshSalt();
            _hash = digest(_salt, clear);
        }
    }
    _locked = p.value(kLockedKey, false).toBool() && !_hash.isEmpty();
    _lockAll = _locked && p.value(kLockAllKey, false).toBool();
    save();
}

QByteArray PlaybackLockout::digest(const QByteArray& salt, const QString& code) {
    return QCryptographicHash::hash(salt + code.toUtf8(), QCryptographicHash::Sha256);
}

void PlaybackLockout::save() const {
    auto& p = preferences();
    if (_hash.isEmpty()) {
        p.remove(kHashKey);
        p.remove(kSaltKey);
    } else {
        p.setValue(kHashKey, _hash.toBase64());
        p.setValue(kSaltKey, _salt.toBase64());
    }
    p.setValue(kLockedKey, _locked);
    p.setValue(kLockAllKey, _lockAll);
}

bool PlaybackLockout::coolingDown() const {
    return clock().monotonic() < _coolUntil;
}

bool PlaybackLockout::lock(const QString& code, bool lockAll) {
    static const QRegularExpression fourDigits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}")));
    if (!fourDigits.match(code).hasMatch()) return false;
    _salt = freshSalt();
    _hash = digest(_salt, code);
    _locked = true;
    _lockAll = lockAll;
    _failures = 0;
    save();
    emit changed();
    return true;
}

bool PlaybackLockout::verify(const QString& code) {
    if (_hash.isEmpty() || coolingDown()) return false;
    if (sameBytes(digest(_salt, code), _hash)) {
        _failures = 0;
        return true;
    }
    if (++_failures >= kMaxFailures) {
        _failures = 0;
        _coolUntil = clock().monotonic() + std::chrono::duration_cast<Micros>(kCoolDown);
        emit changed();
    }
    return false;
}

bool PlaybackLockout::unlock(const QString& code) {
    if (!_locked || !verify(code)) return false;
    _locked = false;
    _lockAll = false;
    save();
    emit changed();
    return true;
}

} // namespace kl
