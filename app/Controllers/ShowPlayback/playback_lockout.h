#pragma once
// The lock-out of the playback pages: while locked, back navigation and the chase controls are
// refused until the 4-digit code is entered. The code is never held in the clear: it is kept
// as a salted SHA-256 digest (in memory and in the settings), compared with `verify`, and
// after kMaxFailures wrong codes in a row further tries are refused for kCoolDown.
//
//   kl::PlaybackLockout lock;          // reads the settings, moving an old clear code over
//   lock.lock("1234", false);
//   lock.unlock("0000");               // false; counts a failure
//
// UI thread only.

#include "Controllers/Helpers/clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace kl {

class PlaybackLockout : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool lockAll READ lockAll NOTIFY changed)
    Q_PROPERTY(bool coolingDown READ coolingDown NOTIFY changed)
public:
    static constexpr int kMaxFailures = 5;
    static constexpr auto kCoolDown = std::chrono::seconds(30);

    explicit PlaybackLockout(QObject* parent = nullptr);

    bool locked() const { return _locked; }
    bool lockAll() const { return _lockAll; }
    bool hasCode() const { return !_hash.isEmpty(); }
    bool coolingDown() const;
    int failures() const { return _failures; }

    // A code of exactly 4 digits locks the pages; anything else is refused.
    Q_INVOKABLE bool lock(const QString& code, bool lockAll);
    // Whether `code` is the saved one; a wrong code counts a failure, and while cooling down
    // every try is refused without comparing.
    Q_INVOKABLE bool verify(const QString& code);
    // verify, then unlock.
    Q_INVOKABLE bool unlock(const QString& code);

signals:
    void changed();

private:
    static QByteArray digest(const QByteArray& salt, const QString& code);
    void save() const;

    bool _locked = false;
    bool _lockAll = false;
    QByteArray _salt;
    QByteArray _hash;
    int _failures = 0;
    Monotonic _coolUntil{};
};

} // namespace kl
