#pragma once
// Presets, lock, identify mode and power-on self test (E1.37-1). Shared rules:
// generic_pid_class.h and value_pid_class.h.
//
// The lock PIN travels in the requests of LOCK_PIN and LOCK_STATE: those classes report
// `carriesSecret`, never show their request data, and LOCK_PIN is never read back.

#include "Models/Data/rdm/pid_classes/value_pid_class.h"

namespace kl {

class RDM_PRESET_INFO : public RDM_PID_CLASS {
public:
    RDM_PRESET_INFO(RDMUid uid, Mac mac);
    int levelFieldSupported() const { return u8(0); }
    int presetSequenceSupported() const { return u8(1); }
    int splitTimesSupported() const { return u8(2); }
    int failInfiniteDelaySupported() const { return u8(3); }
    int failInfiniteHoldSupported() const { return u8(4); }
    int startupInfiniteHoldSupported() const { return u8(5); }
    int maxSceneNumber() const { return u16(6); }
    int minPresetFadeTime() const { return u16(8); }
    int maxPresetFadeTime() const { return u16(10); }
    int minPresetWaitTime() const { return u16(12); }
    int maxPresetWaitTime() const { return u16(14); }
    int minFailDelayTime() const { return u16(16); }
    int maxFailDelayTime() const { return u16(18); }
    int minFailHoldTime() const { return u16(20); }
    int maxFailHoldTime() const { return u16(22); }
    int minStartupDelayTime() const { return u16(24); }
    int maxStartupDelayTime() const { return u16(26); }
    int minStartupHoldTime() const { return u16(28); }
    int maxStartupHoldTime() const { return u16(30); }
    QString toString() const override;
};

class RDM_PRESET_STATUS : public RDM_PID_CLASS {
public:
    RDM_PRESET_STATUS(RDMUid uid, Mac mac, int sceneNumber = 1, bool isSet = false,
                      int newUpFade = 0, int newDownFade = 0, int newWaitTime = 0,
                      int clearPreset = 0);
    int sceneNumber;
    bool isSet;
    int newUpFade, newDownFade, newWaitTime, clearPreset;
    int scene() const { return u16(0); }
    int upFadeTime() const { return u16(2); }
    int downFadeTime() const { return u16(4); }
    int waitTime() const { return u16(6); }
    int programmedState() const { return u8(8); }
    // Read back the scene that was set, not scene 0.
    std::optional<QByteArray> readBackData() const override;
    QString toString() const override;
};

class RDM_CAPTURE_PRESET : public RDM_PID_CLASS {
public:
    RDM_CAPTURE_PRESET(RDMUid uid, Mac mac, int sceneNumber = 1, int newUpFade = 0,
                       int newDownFade = 0, int newWaitTime = 0);
    std::optional<QByteArray> readBackData() const override { return std::nullopt; }
    QString toString() const override { return QStringLiteral("CAPTURE PRESET\n"); }
};

class RDM_PRESET_PLAYBACK : public RDM_PID_CLASS {
public:
    RDM_PRESET_PLAYBACK(RDMUid uid, Mac mac, bool isSet = false, int newMode = 0, int newLevel = 0);
    bool isSet;
    int mode() const { return u16(0); }
    int level() const { return u8(2); }
    QString toString() const override;
};

class RDM_PRESET_MERGEMODE : public RdmValuePid<RDM_PRESET_MERGEMODE> {
public:
    RDM_PRESET_MERGEMODE(RDMUid uid, Mac mac, bool isSet = false, qint64 newState = 0);
    RdmOptions options() const override;
    int valueCount() const override { return 5; }
    QString pidDescription() const override {
        return QStringLiteral(
            "How the fixture handles precedence between preset playback and DMX input.");
    }
    QString toString() const override {
        return QStringLiteral("PRESET MERGEMODE\nMode: ") + value() + u'\n';
    }
};

class RDM_IDENTIFY_MODE : public RdmValuePid<RDM_IDENTIFY_MODE> {
public:
    RDM_IDENTIFY_MODE(RDMUid uid, Mac mac, bool isSet = false, qint64 newMode = 0);
    RdmOptions options() const override {
        return {{0, QStringLiteral("Quiet")}, {255, QStringLiteral("Loud")}};
    }
    int valueCount() const override { return 2; }
    QString pidDescription() const override;
    QString toString() const override {
        return QStringLiteral("Identify Mode\nMode: ") + value() + u'\n';
    }
};

class RDM_POWER_ON_SELF_TEST : public RdmValuePid<RDM_POWER_ON_SELF_TEST> {
public:
    RDM_POWER_ON_SELF_TEST(RDMUid uid, Mac mac, bool isSet = false, qint64 newSelfTest = 0);
    QString activeLabel() const override { return QStringLiteral("Enabled"); }
    QString inactiveLabel() const override { return QStringLiteral("Disabled"); }
    bool toggles() const override { return true; }
    QString pidDescription() const override;
    QString toString() const override {
        return QStringLiteral("POWER ON SELF TEST\nSelf Test: ") + onOff() + u'\n';
    }
};

class RDM_LOCK_STATE_DESCRIPTION : public RDM_PID_CLASS {
public:
    RDM_LOCK_STATE_DESCRIPTION(RDMUid uid, Mac mac, int lockState);
    int lockState;
    QString description() const { return text(1); }
    QString toString() const override;
};

// Lock state numbers are the option keys: 0 is "Unlocked" (it has no description), and each
// answered description of state n gives option n. A button sends its key as the new state.
class RDM_LOCK_STATE : public RDM_PID_CLASS {
public:
    RDM_LOCK_STATE(RDMUid uid, Mac mac, bool isSet = false,
                   std::optional<int> newLockState = std::nullopt,
                   std::optional<int> pinCode = std::nullopt);
    bool isSet;
    std::vector<std::shared_ptr<RDM_LOCK_STATE_DESCRIPTION>>
        descriptions; // states 1..N, answered or not
    int lockStateCount() const { return u8(1); }
    RdmOptions options() const override;
    // States 0..N: "Unlocked" and the N lock states.
    int valueCount() const override { return acknowledged() ? lockStateCount() + 1 : 0; }
    QString pidDescription() const override;
    bool carriesSecret() const override { return true; }
    PidTask<void> send(RdmPidLink* link) override;
    QString toString() const override;
};

// A PIN change: new PIN and current PIN. Never read back, never shown.
class RDM_LOCK_PIN : public RDM_PID_CLASS {
public:
    RDM_LOCK_PIN(RDMUid uid, Mac mac, int currentPin, int newPin);
    std::optional<QByteArray> readBackData() const override { return std::nullopt; }
    bool carriesSecret() const override { return true; }
    QString toString() const override { return QStringLiteral("LOCK PIN\n"); }
};

} // namespace kl
