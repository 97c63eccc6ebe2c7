#include "Models/Data/rdm/pid_classes/esta/preset_lock_pids.h"

#include "Models/Data/kl_exception.h"
#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"

namespace kl {

namespace {
QString line(const char* label, qint64 v) {
    return QLatin1String(label) + QString::number(v) + u'\n';
}
} // namespace

// ---- presets ----

RDM_PRESET_INFO::RDM_PRESET_INFO(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::PRESET_INFO, QStringLiteral("Preset Info"), uid, mac) {
    cardKind = RdmCardKind::presetInfo;
    buildRDMPacket();
}

QString RDM_PRESET_INFO::toString() const {
    return QStringLiteral("PRESET INFO\n") +
           line("Level Field Supported: ", levelFieldSupported()) +
           line("Preset Sequence Supported: ", presetSequenceSupported()) +
           line("Split Times Supported: ", splitTimesSupported()) +
           line("DMX Fail Infinite Delay Supported: ", failInfiniteDelaySupported()) +
           line("DMX Fail Infinite Hold Supported: ", failInfiniteHoldSupported()) +
           line("Startup Infinite Hold Supported: ", startupInfiniteHoldSupported()) +
           line("Maximum Scene Number: ", maxSceneNumber()) +
           line("Minimum preset fade time supported: ", minPresetFadeTime()) +
           line("Maximum preset fade time supported: ", maxPresetFadeTime()) +
           line("Minimum preset wait time supported: ", minPresetWaitTime()) +
           line("Maximum preset wait time supported: ", maxPresetWaitTime()) +
           line("Minimum DMX fail delay time supported: ", minFailDelayTime()) +
           line("Maximum DMX fail delay time supported: ", maxFailDelayTime()) +
           line("Minimum DMX fail hold time supported: ", minFailHoldTime()) +
           line("Maximum DMX fail hold time supported: ", maxFailHoldTime()) +
           line("Minimum startup delay time supported (16: ", minStartupDelayTime()) +
           line("Maximum startup delay time supported (16: ", maxStartupDelayTime()) +
           line("Minimum startup hold time supported (16: ", minStartupHoldTime()) +
           line("Maximum startup hold time supported (16: ", maxStartupHoldTime());
}

RDM_PRESET_STATUS::RDM_PRESET_STATUS(RDMUid uid, Mac mac, int scene_, bool isSet_, int up, int down,
                                     int wait, int clear)
    : RDM_PID_CLASS(rdm_pid::PRESET_STATUS, QStringLiteral("Preset Status"), uid, mac),
      sceneNumber(scene_), isSet(isSet_), newUpFade(up), newDownFade(down), newWaitTime(wait),
      clearPreset(clear) {
    settable = true;
    cardKind = RdmCardKind::presetStatus;
    if (isSet)
        buildRDMPacket(beBytes({{sceneNumber, 2}, {up, 2}, {down, 2}, {wait, 2}, {clear, 1}}),
                       true);
    else
        buildRDMPacket(beBytes({{sceneNumber, 2}}));
}

std::optional<QByteArray> RDM_PRESET_STATUS::readBackData() const {
    return beBytes({{sceneNumber, 2}});
}

QString RDM_PRESET_STATUS::toString() const {
    return QStringLiteral("PRESET STATUS\n") + line("Scene Number: ", scene()) +
           line("Up Fade Time: ", upFadeTime()) + line("Down Fade Time: ", downFadeTime()) +
           line("Hold Time: ", waitTime()) + line("Program Mode: ", programmedState());
}

RDM_CAPTURE_PRESET::RDM_CAPTURE_PRESET(RDMUid uid, Mac mac, int scene, int up, int down, int wait)
    : RDM_PID_CLASS(rdm_pid::CAPTURE_PRESET, QStringLiteral("Capture Preset"), uid, mac) {
    settable = true;
    cardKind = RdmCardKind::capturePreset;
    buildRDMPacket(beBytes({{scene, 2}, {up, 2}, {down, 2}, {wait, 2}}), true);
}

RDM_PRESET_PLAYBACK::RDM_PRESET_PLAYBACK(RDMUid uid, Mac mac, bool isSet_, int newMode,
                                         int newLevel)
    : RDM_PID_CLASS(rdm_pid::PRESET_PLAYBACK, QStringLiteral("Preset Playback"), uid, mac),
      isSet(isSet_) {
    settable = true;
    cardKind = RdmCardKind::presetPlayback;
    if (isSet)
        buildRDMPacket(beBytes({{newMode, 2}, {newLevel, 1}}), true);
    else
        buildRDMPacket();
}

QString RDM_PRESET_PLAYBACK::toString() const {
    return QStringLiteral("PRESET PLAYBACK\n") + line("Mode: ", mode()) + line("Level: ", level());
}

RDM_PRESET_MERGEMODE::RDM_PRESET_MERGEMODE(RDMUid uid, Mac mac, bool isSet, qint64 newState)
    : RdmValuePid(rdm_pid::PRESET_MERGEMODE, QStringLiteral("Preset Mergemode"), uid, mac, isSet,
                  newState, 1, RdmCardKind::genericButtonList, false) {}

RdmOptions RDM_PRESET_MERGEMODE::options() const {
    return {{0, QStringLiteral("MERGEMODE_DEFAULT")},
            {1, QStringLiteral("MERGEMODE_HTP")},
            {2, QStringLiteral("MERGEMODE_LTP")},
            {3, QStringLiteral("MERGEMODE_DMX_ONLY")},
            {255, QStringLiteral("MERGEMODE_OTHER")}};
}

// ---- identify mode and self test ----

RDM_IDENTIFY_MODE::RDM_IDENTIFY_MODE(RDMUid uid, Mac mac, bool isSet, qint64 newMode)
    : RdmValuePid(rdm_pid::IDENTIFY_MODE, QStringLiteral("Identify Mode"), uid, mac, isSet, newMode,
                  1, RdmCardKind::genericButtonList, false) {}

QString RDM_IDENTIFY_MODE::pidDescription() const {
    return QStringLiteral(
        "The identify mode of the fixture.\n\nQuiet Identify mode generally flashes a panel "
        "indicator or the display.\nLoud Identify mode has a larger visual presence, such as "
        "strobing the light fixture.");
}

RDM_POWER_ON_SELF_TEST::RDM_POWER_ON_SELF_TEST(RDMUid uid, Mac mac, bool isSet, qint64 newSelfTest)
    : RdmValuePid(rdm_pid::POWER_ON_SELF_TEST, QStringLiteral("Power On Self Test"), uid, mac,
                  isSet, newSelfTest, 1, RdmCardKind::genericSingleButton, true) {}

QString RDM_POWER_ON_SELF_TEST::pidDescription() const {
    return QStringLiteral(
        "This allows devices to enable or disable a power-on self test mode that executes "
        "automatically on power up.");
}

// ---- lock ----

RDM_LOCK_STATE_DESCRIPTION::RDM_LOCK_STATE_DESCRIPTION(RDMUid uid, Mac mac, int lockState_)
    : RDM_PID_CLASS(rdm_pid::LOCK_STATE_DESCRIPTION, QStringLiteral("Lock State Description"), uid,
                    mac),
      lockState(lockState_) {
    buildRDMPacket(QByteArray(1, char(lockState & 0xFF)));
}

QString RDM_LOCK_STATE_DESCRIPTION::toString() const {
    return QStringLiteral("LOCK STATE DESCRIPTION\n") + line("State: ", u8(0)) +
           QStringLiteral("Description: ") + description() + u'\n';
}

RDM_LOCK_STATE::RDM_LOCK_STATE(RDMUid uid, Mac mac, bool isSet_, std::optional<int> newLockState,
                               std::optional<int> pinCode)
    : RDM_PID_CLASS(rdm_pid::LOCK_STATE, QStringLiteral("Lock State"), uid, mac), isSet(isSet_) {
    settable = true;
    cardKind = RdmCardKind::lock;
    if (isSet) {
        if (!newLockState || !pinCode)
            throw KLException("A lock state SET needs the PIN and the state", false);
        buildRDMPacket(beBytes({{*pinCode, 2}, {*newLockState, 1}}), true);
    } else {
        buildRDMPacket();
    }
}

RdmOptions RDM_LOCK_STATE::options() const {
    RdmOptions out;
    if (!acknowledged()) return out;
    out.emplace_back(0, QStringLiteral("Unlocked"));
    for (const auto& d : descriptions) {
        if (d && d->acknowledged()) out.emplace_back(d->lockState, d->description());
    }
    return out;
}

QString RDM_LOCK_STATE::pidDescription() const {
    QString s = QStringLiteral("Lock or unlock your device. \n\nAvailable modes:");
    for (const auto& d : descriptions) {
        if (d && d->acknowledged()) s += u'\n' + d->toString();
    }
    return s;
}

PidTask<void> RDM_LOCK_STATE::send(RdmPidLink* link) {
    auto keep = self();
    auto pending1 = RDM_PID_CLASS::send(link);
    co_await pending1;
    if (isSet || !acknowledged()) co_return;
    const int count = lockStateCount();
    for (int state = 1; state <= count; ++state) {
        auto d = makeFollowUp<RDM_LOCK_STATE_DESCRIPTION>(*this, uid(), mac(), state);
        auto pending2 = d->send(link);
        co_await pending2;
        descriptions.push_back(d);
    }
}

QString RDM_LOCK_STATE::toString() const {
    return QStringLiteral("LOCK STATE\n") + line("Lock State #: ", u8(0)) +
           line("Lock State Count: ", u8(1));
}

RDM_LOCK_PIN::RDM_LOCK_PIN(RDMUid uid, Mac mac, int currentPin, int newPin)
    : RDM_PID_CLASS(rdm_pid::LOCK_PIN, QStringLiteral("Lock PIN"), uid, mac) {
    settable = true;
    buildRDMPacket(beBytes({{newPin, 2}, {currentPin, 2}}), true);
}

} // namespace kl
