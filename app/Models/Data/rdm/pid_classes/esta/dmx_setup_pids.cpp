#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"

#include "Models/Data/kl_exception.h"

namespace kl {

QByteArray beBytes(std::initializer_list<std::pair<qint64, int>> valuesAndWidths) {
    QByteArray b;
    for (const auto& [value, width] : valuesAndWidths) {
        for (int i = width - 1; i >= 0; --i)
            b.append(char((quint64(value) >> (8 * i)) & 0xFF));
    }
    return b;
}

namespace {
QString n(qint64 v) {
    return QString::number(v);
}
} // namespace

// ---- DMX_PERSONALITY ----

RDM_DMX_PERSONALITY_DESCRIPTION::RDM_DMX_PERSONALITY_DESCRIPTION(RDMUid uid, Mac mac,
                                                                 int personalityNumber_)
    : RDM_PID_CLASS(rdm_pid::DMX_PERSONALITY_DESCRIPTION,
                    QStringLiteral("DMX Personality Description"), uid, mac),
      personalityNumber(personalityNumber_) {
    buildRDMPacket(QByteArray(1, char(personalityNumber & 0xFF)));
}

PidTask<std::optional<RDMPidResult>> RDM_DMX_PERSONALITY_DESCRIPTION::testGet(RDMRawPidDefinition,
                                                                              RdmPidLink* link) {
    auto keep = self();
    RDMPidResult result{self(), {}, {}, true};
    for (int i = 0; i < 10; ++i) {
        auto one = std::make_shared<RDM_DMX_PERSONALITY_DESCRIPTION>(uid(), mac(), i);
        auto pending1 = one->send(link);
        co_await pending1;
        const QVariant value = !one->responseReceived ? QVariant(QStringLiteral("No Data"))
                               : one->acknowledged()  ? QVariant(one->description())
                                                      : QVariant(one->outcomeText());
        result.items.push_back({QStringLiteral("Personality ") + n(i), value, true, {}});
    }
    co_return result;
}

QString RDM_DMX_PERSONALITY_DESCRIPTION::toString() const {
    return QStringLiteral("DMX PERSONALITY DESCRIPTION\n") + QStringLiteral("Personality: ") +
           n(u8(0)) + u'\n' + QStringLiteral("DMX Slots Required: ") + n(dmxSlotsRequired()) +
           u'\n' + QStringLiteral("Description: ") + description() + u'\n';
}

RDM_DMX_PERSONALITY::RDM_DMX_PERSONALITY(RDMUid uid, Mac mac, bool isSet_,
                                         std::optional<int> newPersonality_)
    : RDM_PID_CLASS(rdm_pid::DMX_PERSONALITY, QStringLiteral("DMX Personality"), uid, mac),
      isSet(isSet_), newPersonality(newPersonality_) {
    settable = true;
    cardKind = RdmCardKind::genericButtonList;
    if (isSet) {
        if (!newPersonality) throw KLException("A personality SET needs the personality", false);
        buildRDMPacket(QByteArray(1, char(*newPersonality & 0xFF)), true);
    } else {
        buildRDMPacket();
    }
}

QVariant RDM_DMX_PERSONALITY::currentValue() const {
    return acknowledged() ? QVariant(u8(0) - 1) : QVariant();
}

RdmOptions RDM_DMX_PERSONALITY::options() const {
    RdmOptions out;
    for (int p = 0; p < int(descriptions.size()); ++p) {
        // An unanswered or refused description gives no choice: its text would be a guess.
        if (descriptions[p] && descriptions[p]->acknowledged())
            out.emplace_back(p, descriptions[p]->description());
    }
    return out;
}

QString RDM_DMX_PERSONALITY::pidDescription() const {
    QString s = QStringLiteral("Set the channel mode of your device. \n\nAvailable modes:");
    for (const auto& d : descriptions) {
        if (d && d->acknowledged()) s += u'\n' + d->toString();
    }
    return s;
}

PidTask<void> RDM_DMX_PERSONALITY::send(RdmPidLink* link) {
    auto keep = self();
    auto pending2 = RDM_PID_CLASS::send(link);
    co_await pending2;
    // Only an acknowledged answer says how many personalities there are.
    if (isSet || !acknowledged()) co_return;
    const int count = personalityCount();
    for (int p = 1; p <= count; ++p) {
        auto d = makeFollowUp<RDM_DMX_PERSONALITY_DESCRIPTION>(*this, uid(), mac(), p);
        auto pending3 = d->send(link);
        co_await pending3;
        descriptions.push_back(d);
    }
}

PidTask<std::optional<bool>> RDM_DMX_PERSONALITY::onChange(const QVariant& value,
                                                           RdmPidLink* link) {
    auto change = std::make_shared<RDM_DMX_PERSONALITY>(uid(), mac(), true, value.toInt() + 1);
    auto pending4 = sendChange(change, *this, link, false);
    co_return co_await pending4;
}

QString RDM_DMX_PERSONALITY::toString() const {
    if (isSetResponse()) return QStringLiteral("DMX Personality Set");
    return QStringLiteral("DMX Personality\n") + QStringLiteral("Personality #: ") + n(u8(0)) +
           u'\n' + QStringLiteral("Personality Count: ") + n(u8(1)) + u'\n';
}

// ---- DMX_START_ADDRESS ----

RDM_DMX_START_ADDRESS::RDM_DMX_START_ADDRESS(RDMUid uid, Mac mac, bool isSet_,
                                             std::optional<int> newStartAddress_)
    : RDM_PID_CLASS(rdm_pid::DMX_START_ADDRESS, QStringLiteral("DMX Start Address"), uid, mac),
      isSet(isSet_), newStartAddress(newStartAddress_) {
    settable = true;
    cardKind = RdmCardKind::genericNumber;
    if (isSet)
        buildRDMPacket(beBytes({{newStartAddress.value_or(1), 2}}), true);
    else
        buildRDMPacket();
}

QVariant RDM_DMX_START_ADDRESS::currentValue() const {
    return acknowledged() ? QVariant(u16(0)) : QVariant();
}

PidTask<std::optional<bool>> RDM_DMX_START_ADDRESS::onChange(const QVariant& value,
                                                             RdmPidLink* link) {
    std::optional<int> address;
    bool ok = false;
    const int v = value.toInt(&ok);
    if (ok) address = v;
    auto change = std::make_shared<RDM_DMX_START_ADDRESS>(uid(), mac(), true, address);
    auto pending5 = sendChange(change, *this, link, true);
    co_return co_await pending5;
}

QString RDM_DMX_START_ADDRESS::toString() const {
    if (isSetResponse()) return QStringLiteral("DMX START ADDRESS SET");
    return QStringLiteral("DMX START ADDRESS\n") + QStringLiteral("Start Address: ") + n(u16(0)) +
           u'\n';
}

// ---- SLOT_INFO ----

QString DMXSlotInfo::toString() const {
    return n(slotNumber) + QStringLiteral(": ") + slotType + QStringLiteral(", ") + slotLabel +
           QStringLiteral(", ") + description + QStringLiteral(", default ") + n(defaultValue);
}

RDM_SLOT_DESCRIPTION::RDM_SLOT_DESCRIPTION(RDMUid uid, Mac mac, int slotOffset_)
    : RDM_PID_CLASS(rdm_pid::SLOT_DESCRIPTION, QStringLiteral("Slot Description"), uid, mac),
      slotOffset(slotOffset_) {
    buildRDMPacket(beBytes({{slotOffset, 2}}));
}

QString RDM_SLOT_DESCRIPTION::toString() const {
    return QStringLiteral("SLOT DESCRIPTION\n") + QStringLiteral("Slot Number: ") + n(u16(0)) +
           u'\n' + QStringLiteral("Description: ") + description() + u'\n';
}

RDM_DEFAULT_SLOT_VALUE::RDM_DEFAULT_SLOT_VALUE(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::DEFAULT_SLOT_VALUE, QStringLiteral("Default Slot Values"), uid, mac) {
    buildRDMPacket();
}

std::vector<std::pair<int, int>> RDM_DEFAULT_SLOT_VALUE::defaultValues() const {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; 3 * i + 3 <= pdl(); ++i) {
        const int offset = u16(3 * i);
        const int value = u8(3 * i + 2);
        bool replaced = false;
        for (auto& entry : out) {
            if (entry.first == offset) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced) out.emplace_back(offset, value);
    }
    return out;
}

QString RDM_DEFAULT_SLOT_VALUE::toString() const {
    QString s = QStringLiteral("DEFAULT SLOT VALUES\n");
    for (const auto& [offset, value] : defaultValues()) {
        s += QStringLiteral("Slot Number: ") + n(offset) + u'\n' +
             QStringLiteral("Default Value: ") + n(value) + u'\n';
    }
    return s;
}

RDM_SLOT_INFO::RDM_SLOT_INFO(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::SLOT_INFO, QStringLiteral("Slot Information"), uid, mac) {
    cardKind = RdmCardKind::slotInfo;
    buildRDMPacket();
}

QString RDM_SLOT_INFO::slotTypeName(int type) {
    switch (type) {
    case 0:
        return QStringLiteral("ST_PRIMARY");
    case 1:
        return QStringLiteral("ST_SEC_FINE");
    case 2:
        return QStringLiteral("ST_SEC_TIMING");
    case 3:
        return QStringLiteral("ST_SEC_SPEED");
    case 4:
        return QStringLiteral("ST_SEC_CONTROL");
    case 5:
        return QStringLiteral("ST_SEC_INDEX");
    case 6:
        return QStringLiteral("ST_SEC_ROTATION");
    case 7:
        return QStringLiteral("ST_SEC_INDEX_ROTATE");
    case 255:
        return QStringLiteral("ST_SEC_UNDEFINED");
    default:
        return QStringLiteral("Unknown");
    }
}

QString RDM_SLOT_INFO::slotLabelName(int id) {
    static const std::map<int, const char*> names{
        {0x0001, "SD_INTENSITY"},
        {0x0002, "SD_INTENSITY_MASTER"},
        {0x0101, "SD_PAN"},
        {0x0102, "SD_TILT"},
        {0x0201, "SD_COLOR_WHEEL"},
        {0x0202, "SD_COLOR_SUB_CYAN"},
        {0x0203, "SD_COLOR_SUB_YELLOW"},
        {0x0204, "SD_COLOR_SUB_MAGENTA"},
        {0x0205, "SD_COLOR_ADD_RED"},
        {0x0206, "SD_COLOR_ADD_GREEN"},
        {0x0207, "SD_COLOR_ADD_BLUE"},
        {0x0208, "SD_COLOR_CORRECTION"},
        {0x0209, "SD_COLOR_SCROLL"},
        {0x0210, "SD_COLOR_SEMAPHORE"},
        {0x0301, "SD_STATIC_GOBO_WHEEL"},
        {0x0302, "SD_ROTO_GOBO_WHEEL"},
        {0x0303, "SD_PRISM_WHEEL"},
        {0x0304, "SD_EFFECTS_WHEEL"},
        {0x0401, "SD_BEAM_SIZE_IRIS"},
        {0x0402, "SD_EDGE"},
        {0x0403, "SD_FROST"},
        {0x0404, "SD_STROBE"},
        {0x0405, "SD_ZOOM"},
        {0x0406, "SD_FRAMING_SHUTTER"},
        {0x0407, "SD_SHUTTER_ROTATE"},
        {0x0408, "SD_DOUSER"},
        {0x0409, "SD_BARN_DOOR"},
        {0x0501, "SD_LAMP_CONTROL"},
        {0x0502, "SD_FIXTURE_CONTROL"},
        {0x0503, "SD_FIXTURE_SPEED"},
        {0x0504, "SD_MACRO"},
        {0xFFFF, "SD_UNDEFINED"},
    };
    const auto it = names.find(id);
    return it == names.end() ? QStringLiteral("Unknown") : QString::fromLatin1(it->second);
}

PidTask<void> RDM_SLOT_INFO::send(RdmPidLink* link) {
    auto keep = self();
    auto pending6 = RDM_PID_CLASS::send(link);
    co_await pending6;
    if (!responseReceived) throw KLException("No answer to SLOT_INFO", false);
    auto defaults = makeFollowUp<RDM_DEFAULT_SLOT_VALUE>(*this, uid(), mac());
    auto pending7 = defaults->send(link);
    co_await pending7;
    const int count = pdl() / 5;
    if (count > 0 && !defaults->responseReceived)
        throw KLException("No answer to DEFAULT_SLOT_VALUE", false);
    const auto values = defaults->defaultValues();
    for (int k = 0; k < count; ++k) {
        const int offset = u16(5 * k);
        const int type = u8(5 * k + 2);
        const int label = u16(5 * k + 3);
        auto description = makeFollowUp<RDM_SLOT_DESCRIPTION>(*this, uid(), mac(), offset);
        auto pending8 = description->send(link);
        co_await pending8;
        if (!description->responseReceived)
            throw KLException("No answer to SLOT_DESCRIPTION", false);
        int defaultValue = 0;
        for (const auto& [o, v] : values) {
            if (o == offset) defaultValue = v;
        }
        slotInfos.push_back({offset + 1, slotTypeName(type), slotLabelName(label),
                             description->description(), defaultValue});
    }
}

QByteArray RDM_SLOT_INFO::dummyGetData(const QVariantMap*) const {
    return QByteArray("\x00\x00\x00\x01\x01\x00\x01\x04\x03\x02", 10);
}

PidTask<std::optional<RDMPidResult>> RDM_SLOT_INFO::testGet(RDMRawPidDefinition, RdmPidLink* link) {
    auto keep = self();
    auto pending9 = send(link);
    co_await pending9;
    RDMPidResult result{self(), {}, {}, true};
    for (const auto& s : slotInfos)
        result.items.push_back({QStringLiteral("Slot ") + n(s.slotNumber), s.toString(), true, {}});
    co_return result;
}

QString RDM_SLOT_INFO::toString() const {
    QString s = QStringLiteral("SLOT INFORMATION\n");
    for (const auto& slot : slotInfos) {
        s += QStringLiteral("Number: ") + n(slot.slotNumber) + u'\n' + QStringLiteral("Type: ") +
             slot.slotType + u'\n' + QStringLiteral("Label: ") + slot.slotLabel + u'\n' +
             QStringLiteral("Description: ") + slot.description + u'\n' +
             QStringLiteral("Default Value: ") + n(slot.defaultValue) + u'\n';
    }
    return s;
}

// ---- DMX_BLOCK_ADDRESS ----

RDM_BLOCK_ADDRESS::RDM_BLOCK_ADDRESS(RDMUid uid, Mac mac, bool isSet_, int newStartAddress_)
    : RDM_PID_CLASS(rdm_pid::DMX_BLOCK_ADDRESS, QStringLiteral("DMX Block Address"), uid, mac),
      isSet(isSet_), newStartAddress(newStartAddress_) {
    settable = true;
    cardKind = RdmCardKind::blockAddress;
    if (isSet)
        buildRDMPacket(beBytes({{newStartAddress, 2}}), true);
    else
        buildRDMPacket();
}

QString RDM_BLOCK_ADDRESS::toString() const {
    return QStringLiteral("DMX BLOCK ADDRESS\n") + QStringLiteral("DMX Footprint: ") +
           n(footprint()) + u'\n' + QStringLiteral("DMX Starting Address: ") + n(startAddress()) +
           u'\n';
}

// ---- DMX_FAIL_MODE and DMX_STARTUP_MODE ----

RDM_DMX_FAIL_MODE::RDM_DMX_FAIL_MODE(RDMUid uid, Mac mac, bool isSet_, int scene, int delay,
                                     int hold, int level)
    : RDM_PID_CLASS(rdm_pid::DMX_FAIL_MODE, QStringLiteral("DMX Fail Mode"), uid, mac),
      isSet(isSet_) {
    settable = true;
    cardKind = RdmCardKind::dmxFailMode;
    if (isSet)
        buildRDMPacket(beBytes({{scene, 2}, {delay, 2}, {hold, 2}, {level, 1}}), true);
    else
        buildRDMPacket();
}

QString RDM_DMX_FAIL_MODE::toString() const {
    return QStringLiteral("DMX FAIL MODE\n") + QStringLiteral("Scene Number: ") + n(sceneNumber()) +
           u'\n' + QStringLiteral("Loss Delay: ") + n(lossDelay()) + u'\n' +
           QStringLiteral("Hold Time: ") + n(holdTime()) + u'\n' + QStringLiteral("Level: ") +
           n(level()) + u'\n';
}

RDM_DMX_STARTUP_MODE::RDM_DMX_STARTUP_MODE(RDMUid uid, Mac mac, bool isSet_, int scene, int delay,
                                           int hold, int level)
    : RDM_PID_CLASS(rdm_pid::DMX_STARTUP_MODE, QStringLiteral("DMX Startup Mode"), uid, mac),
      isSet(isSet_) {
    settable = true;
    cardKind = RdmCardKind::dmxStartupMode;
    if (isSet)
        buildRDMPacket(beBytes({{scene, 2}, {delay, 2}, {hold, 2}, {level, 1}}), true);
    else
        buildRDMPacket();
}

QString RDM_DMX_STARTUP_MODE::toString() const {
    return QStringLiteral("DMX STARTUP MODE\n") + QStringLiteral("Scene Number: ") +
           n(sceneNumber()) + u'\n' + QStringLiteral("Startup Delay: ") + n(startupDelay()) +
           u'\n' + QStringLiteral("Hold Time: ") + n(holdTime()) + u'\n' +
           QStringLiteral("Level: ") + n(level()) + u'\n';
}

} // namespace kl
