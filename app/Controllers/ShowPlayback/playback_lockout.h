#pragma once
// The lock-out of the playback pages (`Lockout` behind lockoutProvider): a 4-digit code locks
// the show play page and the queue playback page, either hiding their editing and refusing
// back navigation (locked) or, in addition, taking every touch and key (lock-all). The lock
// lives in memory only: every start of the application is unlocked.
//
// The code is never held in the clear: the engaged code is a salted SHA-256 digest in memory,
// and the preference "lockout-code" keeps the digest of the last code that engaged the lock
// ("sha256$<salt>$<digest>", both base64) as `savedCode`. A store of an older version that
// holds the four digits themselves is rewritten to the digest form when first read.
//
// Wrong codes back off: after kFailuresBeforeBackOff wrong codes in a row every try is refused
// for kFirstBackOff; each wrong code after a back-off doubles it, up to kMaxBackOff. A right
// code (or a new lock) clears the count. Time is kl::clock()'s.
//
//   auto lock = container.read(lockoutProvider);
//   lock->engage("1234", false);
//   lock->tryUnlock("0000");          // false; counts a failure
//   lock->requestUnlock();            // asks the page's shell to open its unlock dialog
//
// UI thread only. Logger "Lockout".

#include "Controllers/Helpers/clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

namespace kl {

// The published state: equal when all three fields are equal. `savedCode` is the stored
// digest value, never the digits.
struct LockoutState {
    bool locked = false;
    bool lockAll = false;
    std::optional<QString> savedCode;
    bool operator==(const LockoutState&) const = default;
    // "LockoutState(locked: true, lockAll: false, savedCode: set)"
    QString toString() const;
};

class PlaybackLockout : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool lockAll READ lockAll NOTIFY changed)
    Q_PROPERTY(bool hasSavedCode READ hasSavedCode NOTIFY changed)
    Q_PROPERTY(bool coolingDown READ coolingDown NOTIFY changed)
    Q_PROPERTY(int retryInSeconds READ retryInSeconds NOTIFY changed)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY changed)
public:
    static constexpr int kFailuresBeforeBackOff = 5;
    static constexpr auto kFirstBackOff = std::chrono::seconds(30);
    static constexpr auto kMaxBackOff = std::chrono::minutes(15);

    explicit PlaybackLockout(QObject* parent = nullptr);
    ~PlaybackLockout() override;

    const LockoutState& state() const { return _state; }
    bool locked() const { return _state.locked; }
    bool lockAll() const { return _state.locked && _state.lockAll; }
    bool hasSavedCode() const { return _state.savedCode.has_value(); }
    bool coolingDown() const;
    // Whole seconds left of the back-off, rounded up; 0 when none runs.
    int retryInSeconds() const;
    bool dialogOpen() const { return _dialogOpen; }

    // Exactly 4 characters, each an ASCII digit '0'..'9'.
    Q_INVOKABLE static bool isValidCode(const QString& code);
    // Turns the lock on (or changes code and strength while on); false for an invalid code.
    Q_INVOKABLE bool engage(const QString& code, bool lockAll);
    // Turns the lock off when the code is right; true also while unlocked. Refused without
    // comparing while a back-off runs.
    Q_INVOKABLE bool tryUnlock(const QString& code);

    // A locked page was touched, or the menu button pressed while locked: the page's shell
    // opens its unlock dialog (unlockRequested) unless one is open already.
    Q_INVOKABLE void requestUnlock();
    // The process-wide open-dialog flag: claiming fails while a dialog holds it.
    Q_INVOKABLE bool claimDialog();
    Q_INVOKABLE void releaseDialog();

signals:
    void changed();
    void unlockRequested();

private:
    void load();
    void publish(LockoutState s);
    void countFailure();

    LockoutState _state;
    QByteArray _salt;   // of the engaged code; empty while unlocked
    QByteArray _digest; // of the engaged code
    int _failures = 0;  // wrong codes since the last right one or the last back-off
    Micros _backOff{0}; // the last back-off's length
    Monotonic _retryAt{};
    Timer _countdown;
    bool _dialogOpen = false;
};

} // namespace kl
