// The lock-out of the playback pages on its own: the code rule, the stored digest (and the
// clear digits of earlier versions rewritten), the back-off of wrong codes on the virtual
// clock, and the two dialogs' forms.
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/ShowPlayback/lockout_forms.h"
#include "Controllers/ShowPlayback/playback_lockout.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kl;
using namespace std::chrono_literals;

namespace {

class Lockout : public ::testing::Test {
protected:
    void SetUp() override { setPreferencesPath(dir.filePath("p.ini")); }
    void TearDown() override { setPreferencesPath(QString()); }
    QTemporaryDir dir;
    ScopedVirtualClock vc;
};

TEST_F(Lockout, TheCodeRuleTakesFourAsciiDigitsOnly) {
    struct Case {
        const char16_t* code;
        bool valid;
    };
    for (auto c :
         {Case{u"1234", true}, Case{u"0000", true}, Case{u"123", false}, Case{u"12345", false},
          Case{u"12a4", false}, Case{u"12-4", false}, Case{u"123\n", false}, Case{u"1234\n", false},
          Case{u"\u0661\u0662\u0663\u0664", false}, // Arabic-Indic digits
          Case{u"１２３４", false}, Case{u"", false}})
        EXPECT_EQ(PlaybackLockout::isValidCode(QString::fromUtf16(c.code)), c.valid)
            << QString::fromUtf16(c.code).toStdString();
    EXPECT_EQ(lockoutFieldText("12a3456"), "1234");
    EXPECT_EQ(lockoutFieldText(QString::fromUtf16(u"1\u06623")), "13");
}

TEST_F(Lockout, KeepsOnlyASaltedDigestAndStartsUnlocked) {
    preferences().setValue("lockout-code", "4321"); // as an earlier version saved it
    preferences().setValue("lockout-locked", true); // a lock never survives a restart
    {
        PlaybackLockout lock;
        EXPECT_FALSE(lock.locked());
        EXPECT_TRUE(lock.hasSavedCode());
        const QString stored = preferences().value("lockout-code").toString();
        EXPECT_TRUE(stored.startsWith("sha256$")) << stored.toStdString();
        EXPECT_FALSE(stored.contains("4321"));
        EXPECT_EQ(lock.state().toString(),
                  "LockoutState(locked: false, lockAll: false, savedCode: set)");
        EXPECT_TRUE(lock.tryUnlock("9999")); // while unlocked, any text
        EXPECT_FALSE(lock.engage("123", false));
        EXPECT_FALSE(lock.locked());
        EXPECT_TRUE(lock.engage("1234", true));
        EXPECT_TRUE(lock.lockAll());
        EXPECT_NE(preferences().value("lockout-code").toString(), stored);
        EXPECT_FALSE(lock.tryUnlock("4321"));
        EXPECT_TRUE(lock.tryUnlock("1234"));
        EXPECT_FALSE(lock.locked());
        EXPECT_TRUE(lock.hasSavedCode()); // unlocking keeps the remembered digest
    }
    PlaybackLockout again;
    EXPECT_FALSE(again.locked());
    EXPECT_TRUE(again.hasSavedCode());
    EXPECT_FALSE(preferences().contains("lockout-locked"));

    preferences().setValue("lockout-code", "not a code");
    PlaybackLockout ignored;
    EXPECT_FALSE(ignored.hasSavedCode());
}

// Five wrong codes start a back-off of 30 s in which even the right code is refused; each
// wrong code after it doubles the wait; the right code clears it all.
TEST_F(Lockout, WrongCodesBackOffLongerEachTime) {
    PlaybackLockout lock;
    ASSERT_TRUE(lock.engage("2468", false));
    for (int i = 0; i < PlaybackLockout::kFailuresBeforeBackOff - 1; ++i)
        EXPECT_FALSE(lock.tryUnlock("0000"));
    EXPECT_FALSE(lock.coolingDown());
    EXPECT_FALSE(lock.tryUnlock("0000"));
    EXPECT_TRUE(lock.coolingDown());
    EXPECT_EQ(lock.retryInSeconds(), 30);
    EXPECT_FALSE(lock.tryUnlock("2468"));
    QSignalSpy ticks(&lock, &PlaybackLockout::changed);
    vc->advance(10s);
    EXPECT_EQ(lock.retryInSeconds(), 20);
    EXPECT_GE(ticks.count(), 10); // the dialog's count-down redraws every second
    vc->advance(20s);
    EXPECT_FALSE(lock.coolingDown());
    EXPECT_EQ(lock.retryInSeconds(), 0);

    EXPECT_FALSE(lock.tryUnlock("1111")); // the next wrong code: 60 s
    EXPECT_EQ(lock.retryInSeconds(), 60);
    vc->advance(60s);
    EXPECT_FALSE(lock.tryUnlock("1111")); // then 120 s
    EXPECT_EQ(lock.retryInSeconds(), 120);
    vc->advance(119s);
    EXPECT_FALSE(lock.tryUnlock("2468"));
    EXPECT_TRUE(lock.locked());
    vc->advance(1s);
    EXPECT_TRUE(lock.tryUnlock("2468"));

    // A new lock starts with a clean count.
    ASSERT_TRUE(lock.engage("1357", false));
    for (int i = 0; i < PlaybackLockout::kFailuresBeforeBackOff - 1; ++i)
        EXPECT_FALSE(lock.tryUnlock("0000"));
    EXPECT_FALSE(lock.coolingDown());
    EXPECT_TRUE(lock.tryUnlock("1357"));

    // The wait never grows past its cap.
    ASSERT_TRUE(lock.engage("1357", false));
    for (int i = 0; i < PlaybackLockout::kFailuresBeforeBackOff; ++i)
        lock.tryUnlock("0000");
    for (int i = 0; i < 10; ++i) {
        vc->advance(std::chrono::seconds(lock.retryInSeconds()));
        lock.tryUnlock("0000");
    }
    EXPECT_EQ(lock.retryInSeconds(), 15 * 60);
}

TEST_F(Lockout, TheFormsFollowTheDialogRules) {
    PlaybackLockout lock;
    LockoutSetupForm setup;
    setup.setLockout(&lock);
    EXPECT_FALSE(setup.canLock());
    EXPECT_EQ(setup.edit("12"), "12");
    EXPECT_FALSE(setup.canLock());
    EXPECT_EQ(setup.edit("123456"), "1234"); // a fifth digit is cut
    EXPECT_TRUE(setup.canLock());
    EXPECT_EQ(setup.lockAllSubtitle(), "Playback keeps working; only editing is locked");
    setup.setLockAll(true);
    EXPECT_EQ(setup.lockAllSubtitle(), "Nothing on screen responds to touch");
    QSignalSpy engaged(&setup, &LockoutSetupForm::engaged);
    setup.submit();
    ASSERT_EQ(engaged.count(), 1);
    EXPECT_TRUE(lock.lockAll());
    EXPECT_FALSE(setup.canLock()); // the step ran; the dialog closes

    LockoutUnlockForm unlock;
    unlock.setLockout(&lock);
    QSignalSpy closed(&unlock, &LockoutUnlockForm::closeRequested);
    unlock.edit("999");
    EXPECT_FALSE(unlock.wrongCode());
    unlock.edit("9999"); // the fourth digit tries at once
    EXPECT_TRUE(unlock.wrongCode());
    EXPECT_EQ(unlock.text(), "");
    EXPECT_EQ(unlock.message(), "Wrong code");
    unlock.edit("1");
    EXPECT_FALSE(unlock.wrongCode());
    EXPECT_EQ(unlock.message(), "");
    for (int i = 0; i < 4; ++i)
        unlock.edit("0000");
    EXPECT_EQ(unlock.message(), "Too many wrong codes. Try again in 30 s");
    vc->advance(30s);
    unlock.edit("1234");
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(unlock.closing());
    EXPECT_FALSE(lock.locked());

    // A lock released elsewhere closes an open unlock dialog.
    ASSERT_TRUE(lock.engage("1234", false));
    LockoutUnlockForm other;
    other.setLockout(&lock);
    QSignalSpy otherClosed(&other, &LockoutUnlockForm::closeRequested);
    lock.tryUnlock("1234");
    EXPECT_EQ(otherClosed.count(), 1);

    // One unlock dialog at a time.
    EXPECT_TRUE(lock.claimDialog());
    EXPECT_FALSE(lock.claimDialog());
    QSignalSpy asked(&lock, &PlaybackLockout::unlockRequested);
    lock.requestUnlock();
    EXPECT_EQ(asked.count(), 0);
    lock.releaseDialog();
    lock.requestUnlock();
    EXPECT_EQ(asked.count(), 1);
}

} // namespace
