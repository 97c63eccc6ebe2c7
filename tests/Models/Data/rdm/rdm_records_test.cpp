// The RDM state records, the transaction log and its PID names, and the conformance audit's
// cross-PID findings.
#include "Models/Data/rdm/rdm_audit_analyzer.h"
#include "Models/Data/rdm/rdm_state.h"
#include "Providers/network/rdm_transaction_log_provider.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {
const RDMUid kUid = RDMUid::fromParts(0x4D50, 7);

RDMPacket ack(int pid, const QByteArray& pd, int type = 0) {
    RDMPacket p(kUid, rdm::GET_COMMAND_RESPONSE, pid, pd);
    p.setPortId(type);
    return p;
}
QByteArray deviceInfo(int footprint, int address, int personality = 1, int personalities = 2,
                      int sensors = 0) {
    QByteArray d(19, 0);
    d[10] = char(footprint >> 8);
    d[11] = char(footprint);
    d[12] = char(personality);
    d[13] = char(personalities);
    d[14] = char(address >> 8);
    d[15] = char(address);
    d[18] = char(sensors);
    return d;
}
QByteArray be16(int v) {
    QByteArray b(2, 0);
    b[0] = char(v >> 8);
    b[1] = char(v);
    return b;
}
std::vector<QString> messages(const std::vector<AuditFinding>& f) {
    std::vector<QString> out;
    for (const auto& x : f)
        out.push_back(toString(x.severity).mid(14) + QStringLiteral(": ") + x.message);
    return out;
}
} // namespace

TEST(RdmRecords, KeysEqualityAndSummaryMerge) {
    RdmDeviceState d = RdmDeviceState::fresh(kUid);
    RdmPidValue v;
    v.pid = 0x0200;
    v.subDevice = 3;
    d.pidValues[rdmValueKey(0x0200, 3)] = v;
    EXPECT_EQ(rdmValueKey(0x0200, 3), 0x30200);
    EXPECT_NE(d.valueFor(0x0200, 3), nullptr);
    EXPECT_EQ(d.valueFor(0x0200), nullptr);

    RdmDeviceState a = d, b = d;
    a.naughtyPids = {0x0060, 0x0082};
    b.naughtyPids.insert(0x0082);
    b.naughtyPids.insert(0x0060);
    EXPECT_EQ(a, b);
    // Values differing only in their frames are equal.
    RdmPidValue w = v;
    w.response = ack(0x0200, "x");
    EXPECT_EQ(v, w);
    EXPECT_TRUE(RdmDeviceState::fresh(kUid).toString().endsWith(QStringLiteral(", pids: 0)")));

    RdmDeviceSummary s{QStringLiteral("Spot"), 0x42, 33, 12, 0, 1, 0, 0x0101};
    const auto merged =
        s.mergedWith(*rdmSummaryFromFrame(ack(rdm_pid::DMX_START_ADDRESS, be16(97))));
    EXPECT_EQ(merged.address, 97);
    EXPECT_EQ(merged.label, QStringLiteral("Spot"));
    EXPECT_EQ(merged.footprint, 12);
    // Short or refused frames give nothing.
    EXPECT_FALSE(rdmSummaryFromFrame(ack(rdm_pid::DEVICE_INFO, QByteArray(18, 1))));
    EXPECT_FALSE(rdmSummaryFromFrame(ack(rdm_pid::DMX_START_ADDRESS, be16(5), 2)));
    EXPECT_FALSE(rdmSummaryFromFrame(ack(rdm_pid::DEVICE_LABEL, {})));
}

TEST(RdmTransactionLog, KeepsTheLast400) {
    RdmTransactionLog log;
    for (int i = 1; i <= 401; ++i)
        log.add(QString::number(i), RdmLogKind::ok);
    ASSERT_EQ(log.state()->size(), 400u);
    EXPECT_EQ(log.state()->front().text, QStringLiteral("2"));
    EXPECT_EQ(log.state()->back().text, QStringLiteral("401"));
    log.clear();
    log.add(QStringLiteral("one"));
    ASSERT_EQ(log.state()->size(), 1u);
    EXPECT_EQ(log.state()->front().kind, RdmLogKind::info);
}

TEST(RdmTransactionLog, PidNames) {
    struct Case {
        int pid;
        const char* display;
        const char* friendly;
    };
    const Case cases[] = {
        {0x00F0, "DMX_START_ADDRESS", "DMX start address"},
        {0x0301, "0x0301", "0x0301"},
        {0xABC, "0x0ABC", "0x0ABC"},
        {0x1000, "IDENTIFY_DEVICE", "Identify device"},
        {0x0060, "DEVICE_INFO", "Device info"},
        {0x00E1, "DMX_PERSONALITY_DESCRIPTION", "DMX personality description"},
        {0x0011, "PROXIED_DEVICE_COUNT", "Proxied device count"},
        {0x8300, "DMX_TO_RDM_RATIO", "DMX to RDM ratio"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rdmPidDisplayName(c.pid), QString::fromLatin1(c.display));
        EXPECT_EQ(rdmPidFriendlyName(c.pid), QString::fromLatin1(c.friendly));
    }
}

TEST(RdmAudit, RequiredPids) {
    const auto none = RdmAuditAnalyzer::analyze({}, {});
    ASSERT_EQ(none.size(), 5u);
    for (const auto& f : none)
        EXPECT_EQ(f.severity, AuditSeverity::fail);
    EXPECT_EQ(
        none[2].message,
        QStringLiteral("SOFTWARE_VERSION_LABEL (0x00c0) did not respond — required by E1.20"));

    // Listed required PIDs get an info line, except DMX_START_ADDRESS; a NACK still responds.
    const auto listed = RdmAuditAnalyzer::checkRequiredPids(
        {0x0060, 0x00F0}, {{0x0060, ack(0x0060, QByteArray::fromHex("0000"), 2)}});
    EXPECT_EQ(messages(listed),
              (std::vector<QString>{
                  "pass: SUPPORTED_PARAMETERS responds", "pass: DEVICE_INFO responds",
                  "info: DEVICE_INFO is listed in SUPPORTED_PARAMETERS — E1.20 §10.5.1 says "
                  "required PIDs shall not be reported",
                  "fail: SOFTWARE_VERSION_LABEL (0x00c0) did not respond — required by E1.20",
                  "fail: IDENTIFY_DEVICE (0x1000) did not respond — required by E1.20",
                  "fail: DMX_START_ADDRESS (0x00f0) did not respond — required by E1.20"}));
}

TEST(RdmAudit, CrossPidConsistency) {
    struct Case {
        const char* name;
        std::vector<RdmAuditResult> results;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"address plus footprint beyond 512",
         {{0x0060, ack(0x0060, deviceInfo(16, 500))}, {0x00F0, ack(0x00F0, be16(500))}},
         {"pass: DMX_START_ADDRESS matches DEVICE_INFO (500)",
          "warning: Start address 500 + footprint 16 exceeds 512"}},
        {"just fits",
         {{0x0060, ack(0x0060, deviceInfo(16, 497))}, {0x00F0, ack(0x00F0, be16(497))}},
         {"pass: DMX_START_ADDRESS matches DEVICE_INFO (497)"}},
        {"no slot assigned",
         {{0x0060, ack(0x0060, deviceInfo(16, 1))}, {0x00F0, ack(0x00F0, be16(0xFFFF))}},
         {"warning: DMX_START_ADDRESS (65535) differs from DEVICE_INFO (1)",
          "info: DMX_START_ADDRESS is 0xFFFF (no DMX slot assigned)"}},
        {"personality out of range",
         {{0x0060, ack(0x0060, deviceInfo(16, 1, 1, 2))},
          {0x00E0, ack(0x00E0, QByteArray::fromHex("0302"))}},
         {"warning: DMX_PERSONALITY current (3) differs from DEVICE_INFO (1)",
          "pass: Personality count matches (2)", "fail: Current personality 3 out of range 1..2"}},
        {"slot info counts whole records",
         {{0x0060, ack(0x0060, deviceInfo(4, 1))}, {0x0120, ack(0x0120, QByteArray(24, 0))}},
         {"pass: SLOT_INFO count matches DEVICE_INFO footprint (4)"}},
        {"sensors",
         {{0x0060, ack(0x0060, deviceInfo(4, 1, 1, 2, 2))}, {0x0200, std::nullopt}},
         {"warning: DEVICE_INFO reports 2 sensors, got 1 SENSOR_DEFINITION responses"}},
        // One result holds every sensor asked: the sensors answered inside it count.
        {"every sensor answered in one result",
         {{0x0060, ack(0x0060, deviceInfo(4, 1, 1, 2, 6))}, {0x0200, std::nullopt, 6}},
         {"pass: Sensor count matches (6)"}},
        {"some sensors answered",
         {{0x0060, ack(0x0060, deviceInfo(4, 1, 1, 2, 3))}, {0x0200, std::nullopt, 1}},
         {"warning: DEVICE_INFO reports 3 sensors, got 1 SENSOR_DEFINITION responses"}},
        {"no sensor answered",
         {{0x0060, ack(0x0060, deviceInfo(4, 1, 1, 2, 3))}, {0x0200, std::nullopt, 0}},
         {"warning: DEVICE_INFO reports 3 sensors, got 0 SENSOR_DEFINITION responses"}},
        {"no sensor definitions", {{0x0060, ack(0x0060, deviceInfo(4, 1, 1, 2, 2))}}, {}},
        // Without a footprint the address is 0xFFFF, and the device need not have the PID.
        {"no footprint, DMX_START_ADDRESS refused",
         {{0x0060, ack(0x0060, deviceInfo(0, 0xFFFF))}, {0x00F0, ack(0x00F0, be16(0), 2)}},
         {}},
        {"no footprint, DMX_START_ADDRESS answered",
         {{0x0060, ack(0x0060, deviceInfo(0, 0xFFFF))}, {0x00F0, ack(0x00F0, be16(0xFFFF))}},
         {"pass: DMX_START_ADDRESS matches DEVICE_INFO (65535)",
          "info: DMX_START_ADDRESS is 0xFFFF (no DMX slot assigned)"}},
        {"0xFFFF with a footprint",
         {{0x0060, ack(0x0060, deviceInfo(8, 0xFFFF))}},
         {"warning: DEVICE_INFO start address is 0xFFFF but footprint is 8 (expected 1–512)"}},
        {"footprint 0 and no address", {{0x0060, ack(0x0060, deviceInfo(0, 0xFFFF))}}, {}},
        {"footprint and address both 0",
         {{0x0060, ack(0x0060, deviceInfo(0, 0))}},
         {"warning: DEVICE_INFO footprint and start address are both 0 — device may not have "
          "populated these fields"}},
        {"short DEVICE_INFO skips everything",
         {{0x0060, ack(0x0060, QByteArray(18, 0))}, {0x00F0, ack(0x00F0, be16(0))}},
         {}},
        // A refused DMX_START_ADDRESS holds a reason, not an address.
        {"NACK data is not a value",
         {{0x0060, ack(0x0060, deviceInfo(4, 1))}, {0x00F0, ack(0x00F0, be16(6), 2)}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messages(RdmAuditAnalyzer::checkCrossPidConsistency(c.results)), c.expected);
    }
}
