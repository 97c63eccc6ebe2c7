// The RDM device page's configuration controller over a link that answers like a device
// (the offline test responder's data), with scripted refusals: the supported-PID list with
// the required PIDs, the slots in page order, every loaded card's object complete (its own
// follow-ups done), failed slots and their retry, and the minimal and silent devices.
#include "Providers/network/rdm_config_controller_provider.h"

#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"
#include "Models/Data/rdm/pid_classes/esta/identity_pids.h"
#include "Models/Data/rdm/rdm_patch_result.h"
#include "Models/Data/rdm/rdm_pid_factory.h"
#include "Models/Data/rdm/rdm_test_responder.h"
#include "Providers/network/rdm_audit.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace kl;

namespace {

const RDMUid kUid = RDMUid::fromParts(0x4D50, 9);
const NodeId kNode{Mac{2, 0, 0, 0, 0, 9}, TransportType::udp};

QFuture<std::optional<RDMPacket>> ready(std::optional<RDMPacket> f) {
    QPromise<std::optional<RDMPacket>> p;
    p.start();
    p.addResult(std::move(f));
    p.finish();
    return p.future();
}

RDMPacket nack(int pid, int reason) {
    QByteArray pd(2, 0);
    pd[1] = char(reason);
    RDMPacket p(kUid, rdm::GET_COMMAND_RESPONSE, pid, pd);
    p.setPortId(2);
    return p;
}

struct DeviceLink : RdmPidLink {
    std::set<int> refuse;
    std::set<int> silent;           // never answered
    std::map<int, QByteArray> data; // acknowledged with this data in place of the dummy's
    std::vector<int> asked;
    QFuture<std::optional<RDMPacket>> get(const Mac&, const RDMUid& uid, int pid,
                                          std::optional<QByteArray>) override {
        asked.push_back(pid);
        if (silent.count(pid)) return ready(std::nullopt);
        if (const auto it = data.find(pid); it != data.end()) {
            RDMPacket p(kUid, rdm::GET_COMMAND_RESPONSE, pid, it->second);
            p.setPortId(0);
            return ready(p);
        }
        if (refuse.count(pid)) return ready(nack(pid, rdm::NR_UNKNOWN_PID));
        return ready(RDMTestResponder::buildRDMDummyResponse(uid, pid));
    }
    QFuture<std::optional<RDMPacket>> set(const Mac&, const RDMUid&, int, QByteArray,
                                          std::optional<QByteArray>) override {
        return ready(std::nullopt);
    }
};

struct Page {
    std::shared_ptr<DeviceLink> link = std::make_shared<DeviceLink>();
    std::optional<RDMPacket> params;
    int paramsAsked = 0;
    std::shared_ptr<RdmConfigController> c;
    Page() {
        RdmConfigController::Deps d;
        d.key = {kNode, kUid};
        d.get = [this](int) {
            ++paramsAsked;
            return ready(params);
        };
        d.link = link;
        c = RdmConfigController::create(std::move(d));
    }
    void load() {
        auto f = c->loadConfig().future();
        ASSERT_TRUE(f.isFinished());
    }
};

RDMPacket supported(const QByteArray& pd) {
    RDMPacket p(kUid, rdm::GET_COMMAND_RESPONSE, rdm_pid::SUPPORTED_PARAMETERS, pd);
    p.setPortId(0);
    return p;
}

std::vector<int> slotPids(const RdmConfigState& s) {
    std::vector<int> out;
    for (const auto& slot : s.cardSlots)
        out.push_back(slot.pid);
    return out;
}

} // namespace

TEST(RdmConfigController, LoadsEverySlotWithItsObjectComplete) {
    Page p;
    p.params = supported(QByteArray::fromHex("008200F00082"));
    p.load();
    const auto& s = p.c->state();
    EXPECT_EQ(s.phase, RdmConfigLoadingPhase::complete);
    EXPECT_EQ(s.supportedPids, (std::vector<int>{0x0082, 0x00F0, 0x0060, 0x00C0, 0x1000}));
    ASSERT_TRUE(s.deviceInfo);
    const auto* info = dynamic_cast<const RDM_DEVICE_INFO*>(s.deviceInfo.get());
    ASSERT_TRUE(info);
    const int personalities = info->personalityCount(), sensors = info->sensorCount();
    std::vector<int> expected;
    for (int pid : {0x0082, 0x00F0, 0x00C0, 0x1000})
        if (auto o = RdmPidFactory::pidToClass(pid, kUid, kNode.mac);
            o && o->cardKind != RdmCardKind::none)
            expected.push_back(pid);
    if (personalities > 0) expected.push_back(-1);
    for (int i = 0; i < sensors; ++i)
        expected.push_back(-1000 - i);
    EXPECT_EQ(slotPids(s), expected);
    EXPECT_EQ(s.totalExpected, 4 + sensors + (personalities > 0 ? personalities + 1 : 0) + 1);
    EXPECT_EQ(s.totalLoaded, s.totalExpected);
    for (const auto& slot : s.cardSlots) {
        SCOPED_TRACE(slot.pid);
        ASSERT_TRUE(slot.pidClass);
        EXPECT_TRUE(slot.pidClass->responseReceived && slot.pidClass->acknowledged());
    }
    // The DEVICE_LABEL card is in the basic view, SOFTWARE_VERSION_LABEL only in the full one.
    for (const auto& slot : s.cardSlots) {
        if (slot.pid == 0x0082) {
            EXPECT_FALSE(slot.advanced);
        }
    }
}

TEST(RdmConfigController, AWalkThatGivesUpFailsItsSlotAndTheRestLoads) {
    Page p;
    // SLOT_INFO answers but its defaults never come; LIST_INTERFACES never answers: both
    // objects' walks end in an error.
    p.params = supported(QByteArray::fromHex("012007000401"));
    p.link->silent = {rdm_pid::DEFAULT_SLOT_VALUE, rdm_pid::LIST_INTERFACES};
    p.load();
    const auto& s = p.c->state();
    EXPECT_EQ(s.phase, RdmConfigLoadingPhase::complete);
    EXPECT_EQ(s.failedPids, (std::vector<int>{rdm_pid::SLOT_INFO, rdm_pid::LIST_INTERFACES}));
    EXPECT_EQ(s.totalLoaded, s.totalExpected);
    for (const auto& slot : s.cardSlots) {
        SCOPED_TRACE(slot.pid);
        const bool gaveUp = slot.pid == rdm_pid::SLOT_INFO || slot.pid == rdm_pid::LIST_INTERFACES;
        EXPECT_EQ(slot.failed, gaveUp);
        EXPECT_EQ(bool(slot.pidClass), !gaveUp);
    }
    // Once the defaults answer, the retry loads the slot list.
    p.link->silent.clear();
    auto r = p.c->retrySlot(rdm_pid::SLOT_INFO).future();
    ASSERT_TRUE(r.isFinished());
    for (const auto& slot : p.c->state().cardSlots) {
        if (slot.pid == rdm_pid::SLOT_INFO) {
            EXPECT_TRUE(slot.pidClass);
        }
    }
}

TEST(RdmConfigController, ThePersonalityCardShowsBeforeItsDescriptions) {
    Page p;
    p.params = supported(QByteArray::fromHex("00E0"));
    QByteArray info(19, 0);
    info[13] = 3; // three personalities
    p.link->data[rdm_pid::DEVICE_INFO] = info;
    p.link->data[rdm_pid::DMX_PERSONALITY] = QByteArray::fromHex("0103");
    // Descriptions seen on the personality card at each publish, and the load's progress.
    std::vector<int> seen;
    std::vector<int> loaded;
    QObject::connect(p.c.get(), &RdmConfigController::changed, [&] {
        for (const auto& slot : p.c->state().cardSlots) {
            const auto* personality = dynamic_cast<const RDM_DMX_PERSONALITY*>(slot.pidClass.get());
            if (slot.pid != -1 || !personality) continue;
            if (seen.empty() || seen.back() != int(personality->descriptions.size())) {
                seen.push_back(int(personality->descriptions.size()));
                loaded.push_back(p.c->state().totalLoaded);
            }
        }
    });
    p.load();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    // Each description moves the progress on by one.
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded[3] - loaded[0], 3);
    EXPECT_EQ(std::count(p.link->asked.begin(), p.link->asked.end(),
                         rdm_pid::DMX_PERSONALITY_DESCRIPTION),
              3);
    EXPECT_EQ(p.c->state().totalLoaded, p.c->state().totalExpected);
}

TEST(RdmConfigController, FailedSlotsAndTheirRetry) {
    Page p;
    p.params = supported(QByteArray::fromHex("0082"));
    p.link->refuse = {rdm_pid::DEVICE_LABEL};
    p.load();
    const auto failedSlot = [&] {
        for (const auto& slot : p.c->state().cardSlots)
            if (slot.pid == 0x0082) return slot;
        return RdmCardSlot{};
    };
    EXPECT_TRUE(failedSlot().failed);
    EXPECT_EQ(p.c->state().failedPids, (std::vector<int>{0x0082}));
    const int loadedBefore = p.c->state().totalLoaded;
    p.link->refuse.clear();
    auto r = p.c->retrySlot(0x0082).future();
    ASSERT_TRUE(r.isFinished());
    EXPECT_TRUE(failedSlot().pidClass);
    EXPECT_FALSE(failedSlot().failed);
    EXPECT_TRUE(p.c->state().failedPids.empty());
    EXPECT_EQ(p.c->state().totalLoaded, loadedBefore + 1);
}

TEST(RdmConfigController, MinimalSilentAndClosedPages) {
    {
        Page p; // SUPPORTED_PARAMETERS refused: only the required PIDs
        p.params = nack(rdm_pid::SUPPORTED_PARAMETERS, rdm::NR_UNKNOWN_PID);
        p.load();
        EXPECT_TRUE(p.c->state().minimalDevice);
        EXPECT_EQ(p.c->state().supportedPids, (std::vector<int>{0x0060, 0x00C0, 0x00F0, 0x1000}));
        EXPECT_EQ(p.c->state().phase, RdmConfigLoadingPhase::complete);
    }
    {
        Page p; // nothing at all
        p.load();
        EXPECT_EQ(p.c->state().phase, RdmConfigLoadingPhase::failed);
        EXPECT_TRUE(p.c->state().cardSlots.empty());
        EXPECT_EQ(p.paramsAsked, 1);
        EXPECT_TRUE(p.link->asked.empty());
    }
    {
        Page p; // closed before loading: nothing more is asked
        p.params = supported(QByteArray::fromHex("0082"));
        p.c->dispose();
        p.load();
        EXPECT_TRUE(p.link->asked.empty());
    }
}

TEST(ProductCategoryNames, ExactFamilyOrNumber) {
    EXPECT_EQ(ProductCategoryNames::nameFor(0x0101), QStringLiteral("Fixed fixture"));
    EXPECT_EQ(ProductCategoryNames::nameFor(0x0106), QStringLiteral("Fixture"));
    EXPECT_EQ(ProductCategoryNames::nameFor(0x6001), QStringLiteral("0x6001"));
    EXPECT_EQ(ProductCategoryNames::nameFor(0x0000), QStringLiteral("Not declared"));
    EXPECT_EQ(ProductCategoryNames::nameFor(std::nullopt), std::nullopt);
    EXPECT_EQ(ProductCategoryNames::all().size(), 61u);
}

// A NACK UNKNOWN_PID is information only for a PID the device did not claim and E1.20 does
// not ask of it; every other refusal stays the failure it was.
TEST(RdmAuditOfObjects, AnUnclaimedOptionalPidRefusedAsUnknownIsInformation) {
    struct Case {
        const char* name;
        int pid;
        int reason;
        std::vector<int> supported;
        std::optional<int> footprint;
        bool information;
    };
    const Case cases[] = {
        {"optional, not listed", rdm_pid::SLOT_INFO, rdm::NR_UNKNOWN_PID, {0x0082}, 4, true},
        {"start address without a footprint",
         rdm_pid::DMX_START_ADDRESS,
         rdm::NR_UNKNOWN_PID,
         {},
         0,
         true},
        {"start address with a footprint",
         rdm_pid::DMX_START_ADDRESS,
         rdm::NR_UNKNOWN_PID,
         {},
         4,
         false},
        {"start address, footprint unknown",
         rdm_pid::DMX_START_ADDRESS,
         rdm::NR_UNKNOWN_PID,
         {},
         std::nullopt,
         false},
        {"required of every device",
         rdm_pid::SOFTWARE_VERSION_LABEL,
         rdm::NR_UNKNOWN_PID,
         {},
         0,
         false},
        {"listed, then refused", rdm_pid::SLOT_INFO, rdm::NR_UNKNOWN_PID, {0x0120}, 4, false},
        {"another reason", rdm_pid::SLOT_INFO, rdm::NR_HARDWARE_FAULT, {}, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto obj = RdmPidFactory::pidToClass(c.pid, kUid, kNode.mac);
        ASSERT_TRUE(obj);
        obj->response = nack(c.pid, c.reason);
        obj->responseReceived = true;
        auto result = obj->testResponse(*RDMRawPidDefinition::lookup(c.pid));
        ASSERT_TRUE(result && result->failed());
        EXPECT_EQ(markUnclaimedOptionalPid(*result, c.supported, c.footprint), c.information);
        EXPECT_EQ(result->failed(), !c.information);
        EXPECT_EQ(result->informational, c.information);
        EXPECT_EQ(result->notes.size(), c.information ? 1 : 0);
    }
}

TEST(RdmAuditOfObjects, ReadsEachObjectsAnswer) {
    // DEVICE_INFO answered by the test responder, DMX_START_ADDRESS refused.
    auto info = RdmPidFactory::pidToClass(rdm_pid::DEVICE_INFO, kUid, kNode.mac);
    info->response = RDMTestResponder::buildRDMDummyResponse(kUid, rdm_pid::DEVICE_INFO);
    info->responseReceived = true;
    auto address = RdmPidFactory::pidToClass(rdm_pid::DMX_START_ADDRESS, kUid, kNode.mac);
    address->response = nack(rdm_pid::DMX_START_ADDRESS, rdm::NR_HARDWARE_FAULT);
    address->responseReceived = true;
    const auto findings = analyzeRdmAudit(
        {RDMPidResult{info, {}, {}, false}, RDMPidResult{address, {}, {}, false}}, {0x0082});
    ASSERT_GE(findings.size(), 5u);
    EXPECT_EQ(findings[1].message, QStringLiteral("DEVICE_INFO responds"));
    EXPECT_EQ(findings[4].message, QStringLiteral("DMX_START_ADDRESS responds")); // a NACK responds
    for (const auto& f : findings) // but its data is no address
        EXPECT_FALSE(f.message.startsWith(QStringLiteral("DMX_START_ADDRESS (")));
}
