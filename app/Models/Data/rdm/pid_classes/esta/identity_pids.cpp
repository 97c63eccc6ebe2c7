#include "Models/Data/rdm/pid_classes/esta/identity_pids.h"

#include <map>

namespace kl {

namespace {
QByteArray latin1Bytes(const QString& text) {
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF));
    return bytes.left(RDMPacket::kMaxPdl);
}

QString listText(const QStringList& items) {
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}
} // namespace

// ---- DEVICE_INFO ----

RDM_DEVICE_INFO::RDM_DEVICE_INFO(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::DEVICE_INFO, QStringLiteral("Device Info"), uid, mac) {
    cardKind = RdmCardKind::deviceInfo;
    buildRDMPacket();
}

QString RDM_DEVICE_INFO::toString() const {
    if (!acknowledged()) return QStringLiteral("DEVICE INFO\n") + outcomeText() + u'\n';
    return QStringLiteral("DEVICE INFO\n") + QStringLiteral("RDM Version: 0x") +
           hex4(rdmVersion()) + u'\n' + QStringLiteral("Device Model ID: 0x") +
           hex4(deviceModelId()) + u'\n' + QStringLiteral("Product Category: 0x") +
           hex4(productCategory()) + u'\n' + QStringLiteral("Software Version ID: 0x") +
           QStringLiteral("%1").arg(softwareVersionID(), 8, 16, QLatin1Char('0')).toUpper() +
           u'\n' + QStringLiteral("DMX Footprint (# of Channels): ") +
           QString::number(dmxFootprint()) + u'\n' + QStringLiteral("DMX Current Personality: ") +
           QString::number(currentPersonality()) + u'\n' +
           QStringLiteral("DMX Total Personalities: ") + QString::number(personalityCount()) +
           u'\n' + QStringLiteral("DMX Start Address: ") + QString::number(dmxStartAddress()) +
           u'\n' + QStringLiteral("Sub Device Count: ") + QString::number(subDeviceCount()) +
           u'\n' + QStringLiteral("Sensor Count: ") + QString::number(sensorCount()) + u'\n';
}

// ---- PRODUCT_DETAIL_ID_LIST ----

RDM_PRODUCT_DETAIL_ID_LIST::RDM_PRODUCT_DETAIL_ID_LIST(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::PRODUCT_DETAIL_ID_LIST, QStringLiteral("Product Detail IDs"), uid,
                    mac) {
    cardKind = RdmCardKind::detailIdList;
    buildRDMPacket();
}

QString RDM_PRODUCT_DETAIL_ID_LIST::idToString(int id) {
    struct Group {
        int first;
        std::vector<const char*> names;
    };
    static const std::vector<Group> groups{
        {0x0000,
         {"NOT_DECLARED", "ARC", "METAL_HALIDE", "INCANDESCENT", "LED", "FLUROESCENT",
          "COLDCATHODE", "ELECTROLUMINESCENT", "LASER", "FLASHTUBE"}},
        {0x0100,
         {"COLORSCROLLER", "COLORWHEEL", "COLORCHANGE", "IRIS_DOUSER", "DIMMING_SHUTTER",
          "PROFILE_SHUTTER", "BARNDOOR_SHUTTER", "EFFECTS_DISC", "GOBO_ROTATOR"}},
        {0x0200, {"VIDEO", "SLIDE", "FILM", "OILWHEEL", "LCDGATE"}},
        {0x0300,
         {"FOGGER_GLYCOL", "FOGGER_MINERALOIL", "FOGGER_WATER", "C02", "LN2", "BUBBLE",
          "FLAME_PROPANE", "FLAME_OTHER", "OLEFACTORY_STIMULATOR", "SNOW", "WATER_JET", "WIND",
          "CONFETTI", "HAZARD"}},
        {0x0400,
         {"PHASE_CONTROL", "REVERSE_PHASE_CONTROL", "SINE", "PWM", "DC", "HFBALLAST",
          "HFHV_NEONBALLAST", "HFHV_EL", "MHR_BALLAST", "BITANGLE_MODULATION",
          "FREQUENCY_MODULATION", "HIGHFREQUENCY_12V", "RELAY_MECHANICAL", "RELAY_ELECTRONIC",
          "SWITCH_ELECTRONIC", "CONTACTOR"}},
        {0x0500,
         {"MIRRORBALL_ROTATOR", "OTHER_ROTATOR", "KABUKI_DROP", "CURTAIN", "LINESET",
          "MOTOR_CONTROL", "DAMPER_CONTROL"}},
        {0x0600, {"SPLITTER", "ETHERNET_NODE", "MERGE", "DATAPATCH", "WIRELESS_LINK"}},
        {0x0701, {"PROTOCOL_CONVERTOR", "ANALOG_DEMULTIPLEX", "ANALOG_MULTIPLEX", "SWITCH_PANEL"}},
        {0x0800, {"ROUTER", "FADER", "MIXER"}},
        {0x0900, {"CHANGEOVER_MANUAL", "CHANGEOVER_AUTO", "TEST"}},
        {0x0A00, {"GFI_RCD", "BATTERY", "CONTROLLABLE_BREAKER"}},
        {0x7FFF, {"OTHER"}},
    };
    for (const auto& g : groups) {
        if (id >= g.first && id < g.first + int(g.names.size())) {
            return QStringLiteral("PRODUCT_DETAIL_") + QLatin1String(g.names[id - g.first]);
        }
    }
    return QStringLiteral("Unknown");
}

PidTask<void> RDM_PRODUCT_DETAIL_ID_LIST::send(RdmPidLink* link) {
    auto keep = self();
    auto pending1 = RDM_PID_CLASS::send(link);
    co_await pending1;
    if (!acknowledged()) co_return;
    for (int i = 0; 2 * i + 1 < pdl(); ++i)
        detailIds << idToString(u16(2 * i));
}

PidTask<std::optional<RDMPidResult>> RDM_PRODUCT_DETAIL_ID_LIST::testGet(RDMRawPidDefinition,
                                                                         RdmPidLink* link) {
    auto keep = self();
    auto pending2 = send(link);
    co_await pending2;
    RDMPidResult result{self(), {}, {}, true};
    for (const auto& id : detailIds)
        result.items.push_back({QStringLiteral("Detail ID"), id, true, {}});
    co_return result;
}

QString RDM_PRODUCT_DETAIL_ID_LIST::toString() const {
    QString s = QStringLiteral("PRODUCT DETAIL IDs\n");
    for (const auto& id : detailIds)
        s += id + u'\n';
    return s;
}

// ---- labels ----

RDM_DEVICE_MODEL_DESCRIPTION::RDM_DEVICE_MODEL_DESCRIPTION(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::DEVICE_MODEL_DESCRIPTION, QStringLiteral("Device Model Description"),
                    uid, mac) {
    cardKind = RdmCardKind::genericStaticInfo;
    buildRDMPacket();
}

QByteArray RDM_DEVICE_MODEL_DESCRIPTION::dummyGetData(const QVariantMap*) const {
    return QByteArrayLiteral("Fake RDM Testing Device");
}

RDM_MANUFACTURER_LABEL::RDM_MANUFACTURER_LABEL(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::MANUFACTURER_LABEL, QStringLiteral("Manufacturer Label"), uid, mac) {
    cardKind = RdmCardKind::genericStaticInfo;
    buildRDMPacket();
}

QByteArray RDM_MANUFACTURER_LABEL::dummyGetData(const QVariantMap*) const {
    return QByteArrayLiteral("Kelvora");
}

RDM_SOFTWARE_VERSION_LABEL::RDM_SOFTWARE_VERSION_LABEL(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::SOFTWARE_VERSION_LABEL, QStringLiteral("Software Version Label"), uid,
                    mac) {
    cardKind = RdmCardKind::genericStaticInfo;
    buildRDMPacket();
}

RDM_DEVICE_LABEL::RDM_DEVICE_LABEL(RDMUid uid, Mac mac, bool isSet_, QString newLabel_)
    : RDM_PID_CLASS(rdm_pid::DEVICE_LABEL, QStringLiteral("Device Label"), uid, mac), isSet(isSet_),
      newLabel(std::move(newLabel_)) {
    settable = true;
    cardKind = RdmCardKind::genericTextField;
    if (isSet)
        buildRDMPacket(latin1Bytes(newLabel), true);
    else
        buildRDMPacket();
}

QVariant RDM_DEVICE_LABEL::currentValue() const {
    return acknowledged() ? QVariant(text(0)) : QVariant();
}

PidTask<std::optional<bool>> RDM_DEVICE_LABEL::onChange(const QVariant& value, RdmPidLink* link) {
    auto change = std::make_shared<RDM_DEVICE_LABEL>(uid(), mac(), true, value.toString());
    auto pending3 = sendChange(change, *this, link, true);
    co_return co_await pending3;
}

QByteArray RDM_DEVICE_LABEL::dummyGetData(const QVariantMap* state) const {
    const QByteArray last = RDM_PID_CLASS::dummyGetData(state);
    return last.isEmpty() ? QByteArrayLiteral("Fred the fake fixture") : last;
}

QString RDM_DEVICE_LABEL::toString() const {
    return QStringLiteral("DEVICE LABEL\n") + QStringLiteral("Label: ") + text(0) + u'\n';
}

// ---- FACTORY_DEFAULTS ----

RDM_FACTORY_DEFAULTS::RDM_FACTORY_DEFAULTS(RDMUid uid, Mac mac, bool isSet_)
    : RDM_PID_CLASS(rdm_pid::FACTORY_DEFAULTS, QStringLiteral("Factory Defaults"), uid, mac),
      isSet(isSet_) {
    settable = true;
    cardKind = RdmCardKind::genericSingleButton;
    buildRDMPacket({}, isSet);
}

PidTask<std::optional<bool>> RDM_FACTORY_DEFAULTS::onChange(const QVariant&, RdmPidLink* link) {
    auto change = std::make_shared<RDM_FACTORY_DEFAULTS>(uid(), mac(), true);
    auto pending4 = sendChange(change, *this, link, false);
    co_return co_await pending4;
}

QString RDM_FACTORY_DEFAULTS::toString() const {
    if (isSetResponse()) return QStringLiteral("Factory Reset");
    return QStringLiteral("FACTORY RESET\n") + QStringLiteral("Is Reset? ") +
           (isReset() ? QStringLiteral("true") : QStringLiteral("false")) + u'\n';
}

// ---- LANGUAGE ----

RDM_LANGUAGE_CAPABILITIES::RDM_LANGUAGE_CAPABILITIES(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::LANGUAGE_CAPABILITIES, QStringLiteral("Language Capabilities"), uid,
                    mac) {
    buildRDMPacket();
}

QString RDM_LANGUAGE_CAPABILITIES::toString() const {
    return QStringLiteral("Language Capabilities\n") + QStringLiteral("Available Languages: ") +
           byteListText(languageCapabilities()) + u'\n';
}

RDM_LANGUAGE::RDM_LANGUAGE(RDMUid uid, Mac mac, bool isSet_, QString newLanguage_)
    : RDM_PID_CLASS(rdm_pid::LANGUAGE, QStringLiteral("Language"), uid, mac), isSet(isSet_),
      newLanguage(std::move(newLanguage_)) {
    settable = true;
    cardKind = RdmCardKind::genericButtonList;
    if (isSet)
        buildRDMPacket(latin1Bytes(newLanguage).left(2), true);
    else
        buildRDMPacket();
}

QVariant RDM_LANGUAGE::currentValue() const {
    if (!acknowledged()) return QVariant();
    return int(availableLanguages.indexOf(currentLanguageCode()));
}

RdmOptions RDM_LANGUAGE::options() const {
    RdmOptions out;
    for (int i = 0; i < availableLanguages.size(); ++i)
        out.emplace_back(i, languageName(availableLanguages[i]));
    return out;
}

QString RDM_LANGUAGE::languageName(const QString& code) {
    static const std::map<QString, QString> names = [] {
        struct Pair {
            const char* code;
            const char* name;
        };
        static const Pair table[] = {
#include "Models/Data/rdm/pid_classes/esta/iso639.inc"
        };
        std::map<QString, QString> m;
        for (const auto& p : table)
            m.emplace(QString::fromLatin1(p.code), QString::fromUtf8(p.name));
        return m;
    }();
    const auto it = names.find(code);
    return it == names.end() ? QStringLiteral("Unknown") : it->second;
}

PidTask<void> RDM_LANGUAGE::send(RdmPidLink* link) {
    auto keep = self();
    auto pending5 = RDM_PID_CLASS::send(link);
    co_await pending5;
    if (isSet || !acknowledged()) co_return;
    auto capabilities = makeFollowUp<RDM_LANGUAGE_CAPABILITIES>(*this, uid(), mac());
    auto pending6 = capabilities->send(link);
    co_await pending6;
    if (!capabilities->acknowledged()) co_return;
    const QString codes = capabilities->text(0).trimmed();
    for (int i = 0; i < codes.size(); i += 2)
        availableLanguages << codes.mid(i, 2);
}

PidTask<std::optional<bool>> RDM_LANGUAGE::onChange(const QVariant& value, RdmPidLink* link) {
    const int position = value.toInt();
    if (position < 0 || position >= availableLanguages.size()) co_return std::nullopt;
    auto change = std::make_shared<RDM_LANGUAGE>(uid(), mac(), true, availableLanguages[position]);
    auto pending7 = sendChange(change, *this, link, false);
    co_return co_await pending7;
}

QByteArray RDM_LANGUAGE::dummyGetData(const QVariantMap* state) const {
    const QByteArray last = RDM_PID_CLASS::dummyGetData(state);
    return last.isEmpty() ? QByteArrayLiteral("en") : last;
}

QString RDM_LANGUAGE::toString() const {
    return QStringLiteral("Language\n") + QStringLiteral("Current Language: ") +
           currentLanguageCode() + u'\n' + QStringLiteral("Available Languages: ") +
           listText(availableLanguages) + u'\n';
}

// ---- BOOT_SOFTWARE_VERSION ----

RDM_BOOT_SOFTWARE_VERSION_ID::RDM_BOOT_SOFTWARE_VERSION_ID(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::BOOT_SOFTWARE_VERSION_ID, QStringLiteral("Boot Software Version ID"),
                    uid, mac) {
    cardKind = RdmCardKind::bootSoftwareVersion;
    buildRDMPacket();
}

PidTask<void> RDM_BOOT_SOFTWARE_VERSION_ID::send(RdmPidLink* link) {
    auto keep = self();
    auto pending8 = RDM_PID_CLASS::send(link);
    co_await pending8;
    auto labelObject = makeFollowUp<RDM_BOOT_SOFTWARE_VERSION_LABEL>(*this, uid(), mac());
    auto pending9 = labelObject->send(link);
    co_await pending9;
    if (labelObject->acknowledged()) label = labelObject->bootSoftwareVersionLabel();
}

QByteArray RDM_BOOT_SOFTWARE_VERSION_ID::dummyGetData(const QVariantMap*) const {
    return QByteArray("\x00\x01\x02\x03", 4);
}

QString RDM_BOOT_SOFTWARE_VERSION_ID::toString() const {
    return QStringLiteral("BOOT SOFTWARE VERSION\n") + QStringLiteral("ID: ") +
           QString::number(bootSoftwareVersionId()) + u'\n' + QStringLiteral("Label: ") + label +
           u'\n';
}

RDM_BOOT_SOFTWARE_VERSION_LABEL::RDM_BOOT_SOFTWARE_VERSION_LABEL(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::BOOT_SOFTWARE_VERSION_LABEL,
                    QStringLiteral("Boot Software Version Label"), uid, mac) {
    buildRDMPacket();
}

QString RDM_BOOT_SOFTWARE_VERSION_LABEL::toString() const {
    return QStringLiteral("BOOT SOFTWARE VERSION LABEL\n") + QStringLiteral("Label: ") +
           bootSoftwareVersionLabel() + u'\n';
}

// ---- IDENTIFY_DEVICE ----

RDM_IDENTIFY_DEVICE::RDM_IDENTIFY_DEVICE(RDMUid uid, Mac mac, bool isSet_, int newIdentify_)
    : RDM_PID_CLASS(rdm_pid::IDENTIFY_DEVICE, QStringLiteral("Identify Device"), uid, mac),
      isSet(isSet_), newIdentify(newIdentify_) {
    settable = true;
    cardKind = RdmCardKind::genericSingleButton;
    if (isSet)
        buildRDMPacket(QByteArray(1, char(newIdentify & 0xFF)), true);
    else
        buildRDMPacket();
}

PidTask<std::optional<bool>> RDM_IDENTIFY_DEVICE::onChange(const QVariant& value,
                                                           RdmPidLink* link) {
    auto change = std::make_shared<RDM_IDENTIFY_DEVICE>(uid(), mac(), true, value.toInt());
    auto pending10 = sendChange(change, *this, link, true);
    co_return co_await pending10;
}

QString RDM_IDENTIFY_DEVICE::toString() const {
    return QStringLiteral("Identify Device\n") + QStringLiteral("On: ") +
           (u8(0) == 1 ? QStringLiteral("ON") : QStringLiteral("OFF")) + u'\n';
}

// ---- RESET_DEVICE ----

RDM_RESET_DEVICE::RDM_RESET_DEVICE(RDMUid uid, Mac mac, bool isSet_, int resetType_)
    : RDM_PID_CLASS(rdm_pid::RESET_DEVICE, QStringLiteral("Reset Device"), uid, mac), isSet(isSet_),
      resetType(resetType_) {
    settable = true;
    cardKind = RdmCardKind::genericButtonList;
    if (isSet) buildRDMPacket(QByteArray(1, char(resetType & 0xFF)), true);
}

RdmOptions RDM_RESET_DEVICE::options() const {
    return {{1, QStringLiteral("Warm Reset")}, {255, QStringLiteral("Cold Reset")}};
}

QString RDM_RESET_DEVICE::pidDescription() const {
    return QStringLiteral(
        "This is used to instruct the device to reset itself. \n\nA cold reset is the equivalent "
        "of removing and reapplying power to the device.");
}

PidTask<std::optional<bool>> RDM_RESET_DEVICE::onChange(const QVariant& value, RdmPidLink* link) {
    auto change = std::make_shared<RDM_RESET_DEVICE>(uid(), mac(), true, value.toInt());
    auto pending11 = sendChange(change, *this, link, false);
    co_return co_await pending11;
}

} // namespace kl
