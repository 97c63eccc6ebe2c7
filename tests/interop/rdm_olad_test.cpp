// Interoperability with another maker's RDM gateway: olad (Open Lighting) as an Art-Net node
// in front of its dummy RDM responders. The test makes its own network namespace pair: it
// re-runs itself under `unshare -n`, adds a veth pair there (10.77.0.1 on our side), starts
// olad in a second namespace holding the other end (10.77.0.2), patches olad's Art-Net port
// and its dummy responders to one universe, and then discovers, reads and changes the
// responders through RdmController over real UDP. Nothing leaves the namespaces it made.
// It skips only when namespaces cannot be made at all, and when olad cannot start it says so.
//
// The second test runs the RDM tools' conformance audit against olad's seven dummy
// responders (its default set and one ack-timer responder) and holds the verdicts, device by
// device and PID by PID, to what E1.20 asks of each.
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Models/Data/artnet/artnet_rdm_packets.h"
#include "Pages/Devices/rdm_tools_page.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/rdm_controller_provider.h"
#include "support/qt_wait.h"

#include <functional>
#include <iostream>
#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kl;
using namespace std::chrono_literals;

namespace {

const QHostAddress kOurs(QStringLiteral("10.77.0.1"));
const QHostAddress kOlad(QStringLiteral("10.77.0.2"));

// "net:[inode]" of a process's network namespace, or nothing while it cannot be read.
QString netNamespaceOf(const QString& pid) {
    char target[64] = {};
    const QByteArray path = QStringLiteral("/proc/%1/ns/net").arg(pid).toLocal8Bit();
    const ssize_t n = ::readlink(path.constData(), target, sizeof(target) - 1);
    return n > 0 ? QString::fromLatin1(target, int(n)) : QString();
}

int run(const QString& program, const QStringList& args, QString* out = nullptr, int ms = 15000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out) *out = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// The olad side: its configuration, its process in its own namespace, and its ports patched.
struct Olad {
    QTemporaryDir dir{QStringLiteral("/tmp/kl-olad-XXXXXX")};
    QProcess process;
    qint64 pid = 0;
    QString whyNot; // set when olad did not come up: the test cannot judge anything then

    ~Olad() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000)) process.kill();
            process.waitForFinished(3000);
        }
    }

    QString ns(const QStringList& command, int* code = nullptr, int ms = 15000) {
        QString out;
        const int rc = run(QStringLiteral("nsenter"),
                           QStringList{QStringLiteral("-t"), QString::number(pid),
                                       QStringLiteral("-n"), QStringLiteral("--")} +
                               command,
                           &out, ms);
        if (code) *code = rc;
        return out;
    }

    // `dummy`: the dummy plugin's configuration (its responders).
    void start(const QByteArray& dummy = "enabled = true\n") {
        ASSERT_TRUE(dir.isValid());
        const QString cfg = dir.path();
        for (const char* off : {"e131",       "espnet",    "ftdidmx",
                                "gpio",       "kinet",     "karate",
                                "milinst",    "opendmx",   "openpixelcontrol",
                                "osc",        "pathport",  "renard",
                                "sandnet",    "shownet",   "spi",
                                "stageprofi", "uartdmx",   "usbdmx",
                                "usbserial",  "dmx4linux", "nanoleaf"})
            ASSERT_TRUE(writeFile(cfg + QStringLiteral("/ola-") + QString::fromLatin1(off) +
                                      QStringLiteral(".conf"),
                                  "enabled = false\n"));
        ASSERT_TRUE(writeFile(cfg + QStringLiteral("/ola-artnet.conf"),
                              "enabled = true\nip = 10.77.0.2\nshort_name = olad\n"
                              "long_name = olad interop peer\n"));
        ASSERT_TRUE(writeFile(cfg + QStringLiteral("/ola-dummy.conf"), dummy));
        QFile::setPermissions(cfg, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                       QFileDevice::WriteOther | QFileDevice::ExeOther);
        // olad refuses to run as root: it runs as nobody when we are root.
        const QString drop =
            geteuid() == 0 ? QStringLiteral("setpriv --reuid=65534 --regid=65534 --clear-groups ")
                           : QString();
        const QString script =
            QStringLiteral("while ! ip link show kl1 >/dev/null 2>&1; do sleep 0.05; done; "
                           "ip link set lo up && ip addr add 10.77.0.2/24 brd + dev kl1 && "
                           "ip link set kl1 up && "
                           // olad picks its Art-Net interface once, at start: it must find the
                           // link running, which a veth end is only a moment after it is set up.
                           "while ! ip -o link show kl1 | grep -q 'state UP'; do sleep 0.05; "
                           "done; exec ") +
            drop + QStringLiteral("olad -c ") + cfg +
            QStringLiteral(" -l 2 --no-http --no-register-with-dns-sd");
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("unshare"),
                      {QStringLiteral("-n"), QStringLiteral("bash"), QStringLiteral("-c"), script});
        ASSERT_TRUE(process.waitForStarted(5000));
        pid = process.processId();
        // The namespace exists once unshare has made it. A link that cannot be read yet (the
        // child between fork and exec) is no answer: moving kl1 then would leave it here.
        const QString ours = netNamespaceOf(QStringLiteral("self"));
        ASSERT_FALSE(ours.isEmpty());
        ASSERT_TRUE(kltest::waitFor(
            [&] {
                const QString theirs = netNamespaceOf(QString::number(pid));
                return !theirs.isEmpty() && theirs != ours;
            },
            5000));
        ASSERT_EQ(run(QStringLiteral("ip"), {"link", "set", "kl1", "netns", QString::number(pid)}),
                  0);
        // The move took kl1 away from this namespace, into olad's.
        ASSERT_NE(run(QStringLiteral("ip"), {"link", "show", "kl1"}), 0);
        // Wait for olad's RPC, then patch the dummy responders and Art-Net port 0 to universe 1.
        int code = -1;
        QString info;
        const bool listening = kltest::waitFor(
            [&] {
                // A client that asks before olad listens may hang: each try is short.
                info = ns({QStringLiteral("ola_dev_info")}, &code, 3000);
                return code == 0 && info.contains(QStringLiteral("ArtNet")) &&
                       info.contains(QStringLiteral("Dummy"));
            },
            40000);
        if (!listening) {
            whyNot = "olad did not start its Art-Net and dummy devices within 40 s.\nolad: " +
                     QString::fromLocal8Bit(process.readAll()) + "\nola_dev_info (" +
                     QString::number(code) + "): " + info + "\nits link: " +
                     ns({QStringLiteral("ip"), QStringLiteral("-o"), QStringLiteral("addr")});
            return;
        }
        ns({"ola_patch", "-d", "1", "-p", "0", "-u", "1"}, &code);
        ASSERT_EQ(code, 0);
        ns({"ola_patch", "-d", "2", "-p", "0", "-i", "-u", "1"}, &code);
        ASSERT_EQ(code, 0);
    }
};

// Our side of the link and everything the controller needs: one socket on 6454 for the poll,
// the requests and every reply, and the node olad's ArtPollReply made known.
struct Rig {
    Olad olad;
    QUdpSocket socket;
    std::shared_ptr<DiscoveredNodesNotifier> nodes = std::make_shared<DiscoveredNodesNotifier>();
    std::unique_ptr<RequestManager> manager;
    std::shared_ptr<RdmInboundBus> stray = std::make_shared<RdmInboundBus>();
    std::shared_ptr<RdmInboundBus> tod = std::make_shared<RdmInboundBus>();
    std::optional<Mac> oladMac;
    std::shared_ptr<RdmController> controller;

    void start(const QByteArray& dummy = "enabled = true\n") {
        ASSERT_EQ(run(QStringLiteral("ip"), {"link", "set", "lo", "up"}), 0);
        ASSERT_EQ(run(QStringLiteral("ip"),
                      {"link", "add", "kl0", "type", "veth", "peer", "name", "kl1"}),
                  0);
        ASSERT_EQ(
            run(QStringLiteral("ip"), {"addr", "add", "10.77.0.1/24", "brd", "+", "dev", "kl0"}),
            0);
        ASSERT_EQ(run(QStringLiteral("ip"), {"link", "set", "kl0", "up"}), 0);
        ASSERT_NO_FATAL_FAILURE(olad.start(dummy));
        if (!olad.whyNot.isEmpty()) return;

        ASSERT_TRUE(socket.bind(QHostAddress::AnyIPv4, 6454));
        manager = std::make_unique<RequestManager>(
            [this](const QByteArray& bytes, const PacketSendOptions& o) {
                socket.writeDatagram(bytes, o.ip.value_or(kOlad), 6454);
            });
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] { readAll(); });
        ASSERT_TRUE(kltest::waitFor(
            [&] {
                if (!oladMac) socket.writeDatagram(ArtnetPollPacket().udpPacket(), kOlad, 6454);
                QThread::msleep(50);
                return oladMac.has_value();
            },
            10000));

        RdmController::Deps d;
        d.node = node();
        d.nodes = nodes;
        d.requestManager = [this] { return manager.get(); };
        d.log = std::make_shared<RdmTransactionLog>();
        d.todBus = tod;
        d.unsolicitedBus = stray;
        d.controllerUid = RDMUid::fromParts(0x7FF0, 0x00000077);
        d.todResendFrequency = 3s;
        controller = RdmController::create(std::move(d));
    }

    NodeId node() const { return NodeId{*oladMac, TransportType::udp}; }

    void readAll() {
        while (socket.hasPendingDatagrams()) {
            QByteArray data(int(socket.pendingDatagramSize()), 0);
            QHostAddress from;
            quint16 port = 0;
            socket.readDatagram(data.data(), data.size(), &from, &port);
            if (!from.isEqual(kOlad, QHostAddress::TolerantConversion)) continue; // our own poll
            const int op = quint8(data[8]) | (quint8(data[9]) << 8);
            if (op == 0x2100) {
                auto reply = std::make_shared<const ArtnetPollReplyPacket>(QByteArrayView(data));
                oladMac = Mac::fromBytes(reply->mac());
                nodes->handlePollReply(*oladMac, reply);
                continue;
            }
            const bool matched = manager->handleIncoming({data, from, port});
            if (oladMac && !matched && op == 0x8300) stray->add({node(), {data, from, port}});
            if (oladMac && op == 0x8100) tod->add({node(), {data, from, port}});
        }
    }

    std::vector<RDMUid> discover() {
        auto found = controller->discoverPort(0).future();
        EXPECT_TRUE(kltest::waitFor([&] { return found.isFinished(); }, 120000));
        return found.isFinished() ? found.result() : std::vector<RDMUid>{};
    }
};

void discoversReadsAndChanges() {
    Rig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_TRUE(rig.olad.whyNot.isEmpty()) << rig.olad.whyNot.toStdString();
    const ArtnetNodeState* node = rig.nodes->node(rig.node());
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->profile->rdmMakerWireForm()); // olad is another maker's node
    ASSERT_EQ(node->universeForPort(0), 1);
    auto& controller = rig.controller;

    // Discovery lists the dummy responders with their summaries.
    const std::vector<RDMUid> uids = rig.discover();
    ASSERT_GE(uids.size(), 1u);
    const RdmPortState& port = controller->state()->at(0);
    EXPECT_EQ(port.status, RdmDiscoveryStatus::complete);
    int withFootprint = 0;
    std::optional<RDMUid> target;
    for (const auto& dev : port.devices) {
        EXPECT_EQ(dev.uid.manufacturerId(), 0x7A70); // olad's dummy responders
        ASSERT_TRUE(dev.summary) << dev.uid.toFormattedString().toStdString();
        if (dev.summary->footprint.value_or(0) > 0) {
            ++withFootprint;
            if (!target) target = dev.uid;
        }
    }
    ASSERT_TRUE(target);
    EXPECT_GE(withFootprint, 1);

    // GET, then SET the DMX start address and read it back changed.
    auto before = controller->get(*target, rdm_pid::DMX_START_ADDRESS).future();
    ASSERT_TRUE(kltest::waitFor([&] { return before.isFinished(); }, 20000));
    ASSERT_TRUE(before.result());
    ASSERT_EQ(before.result()->portIdResponseType(), 0);
    const int was = before.result()->pdU16(0);
    const int wanted = was == 101 ? 202 : 101;
    QByteArray pd(2, 0);
    pd[0] = char(wanted >> 8);
    pd[1] = char(wanted);
    auto changed = controller->set(*target, rdm_pid::DMX_START_ADDRESS, pd).future();
    ASSERT_TRUE(kltest::waitFor([&] { return changed.isFinished(); }, 20000));
    ASSERT_TRUE(changed.result());
    EXPECT_EQ(changed.result()->commandClass(), rdm::GET_COMMAND_RESPONSE);
    EXPECT_EQ(changed.result()->pdU16(0), wanted);
    const auto* v =
        controller->state()->at(0).device(*target)->valueFor(rdm_pid::DMX_START_ADDRESS);
    ASSERT_TRUE(v && v->response);
    EXPECT_EQ(v->response->pdU16(0), wanted);

    // A PID the dummy does not know comes back as a NACK with its reason.
    auto refused = controller->getResult(*target, 0x8FFF).future();
    ASSERT_TRUE(kltest::waitFor([&] { return refused.isFinished(); }, 20000));
    EXPECT_EQ(refused.result().status, RdmTransactionStatus::nack);
    EXPECT_EQ(refused.result().nackReason, rdm::NR_UNKNOWN_PID);
}

// One row of the audit table: a dummy responder and what E1.20 asks of it, from what its
// DEVICE_INFO says. A device with a footprint must answer DMX_START_ADDRESS with its address;
// one without may lack the PID (refused as unknown: information) or answer 0xFFFF. Every
// sensor it reports must be defined.
struct Responder {
    const char* model; // its DEVICE_MODEL_DESCRIPTION
    int footprint;
    int sensors;
    bool refusesStartAddress; // DMX_START_ADDRESS refused as an unknown PID
};

const Responder kSevenResponders[] = {
    {"Dummy Model", 5, 3, false},         {"OLA Dimmer", 0, 0, true},
    {"OLA Moving Light", 17, 0, false},   {"OLA Ack Timer Responder", 0, 0, false},
    {"OLA E1.37-1 Dimmer", 12, 0, false}, {"OLA Sensor Device", 0, 6, true},
    {"OLA Network Device", 0, 0, true},
};

// What the audit of one responder showed: each tested PID's verdict, and the summary.
struct AuditOutcome {
    std::map<QString, QString> icons; // "0x00f0" -> pass, info, warning, fail
    QString model;
    QString line;
    QStringList findings; // "severity: message"
    QString skipped;
};

AuditOutcome audit(Rig& rig, const RDMUid& uid) {
    ProviderContainer container;
    container.overrideValue(discoveredNodesProvider, rig.nodes);
    container.overrideValue(rdmControllerProvider(rig.node()), rig.controller);
    RdmToolsPageState::Services services;
    services.container = &container;
    RdmToolsPageState state(rig.node(), uid, uid.toFormattedString(), services);
    // The tab asks for SUPPORTED_PARAMETERS when it opens; the run waits for that answer.
    bool listed = false;
    QObject::connect(&state, &RdmToolsPageState::auditChanged, [&] { listed = true; });
    EXPECT_TRUE(kltest::waitFor([&] { return listed; }, 20000))
        << "no SUPPORTED_PARAMETERS from " << uid.toFormattedString().toStdString();
    state.runAudit();
    EXPECT_TRUE(kltest::waitFor([&] { return !state.auditRunning(); }, 100000));

    AuditOutcome out;
    for (const QVariant& v : state.auditResults()) {
        const QVariantMap r = v.toMap();
        out.icons[r.value("number").toString()] = r.value("icon").toString();
        if (r.value("number").toString() == "0x0080")
            for (const QVariant& item : r.value("items").toList())
                out.model = item.toMap().value("value").toString();
    }
    const QVariantMap summary = state.auditSummary();
    out.line = summary.value("line").toString();
    for (const QVariant& f : summary.value("findings").toList())
        out.findings << f.toMap().value("severity").toString() + ": " +
                            f.toMap().value("message").toString();
    out.skipped = state.auditSkipped();
    return out;
}

void auditsTheSevenResponders() {
    Rig rig;
    // olad's default dummy responders and one that answers with ACK_TIMER first.
    ASSERT_NO_FATAL_FAILURE(rig.start("enabled = true\n"
                                      "ack_timer_count = 1\n"
                                      "advanced_dimmer_count = 1\n"
                                      "dimmer_count = 1\n"
                                      "dimmer_subdevice_count = 4\n"
                                      "dummy_device_count = 1\n"
                                      "moving_light_count = 1\n"
                                      "network_device_count = 1\n"
                                      "sensor_device_count = 1\n"));
    if (!rig.olad.whyNot.isEmpty()) {
        // Said to the outer run, which skips with it.
        QFile f(qEnvironmentVariable("KL_OLAD_SKIP_FILE"));
        if (f.open(QIODevice::WriteOnly)) f.write(rig.olad.whyNot.toUtf8());
        return;
    }
    const std::vector<RDMUid> uids = rig.discover();
    ASSERT_EQ(uids.size(), 7u);
    std::map<QString, const Responder*> expected;
    for (const Responder& r : kSevenResponders)
        expected[QString::fromLatin1(r.model)] = &r;
    std::cout << "responder | footprint | sensors | summary | info PIDs\n";
    for (const RDMUid& uid : uids) {
        const AuditOutcome a = audit(rig, uid);
        SCOPED_TRACE(
            (uid.toFormattedString() + " " + a.model + "\n" + a.findings.join("\n")).toStdString());
        const auto it = expected.find(a.model);
        ASSERT_NE(it, expected.end()) << "not one of the seven";
        const Responder& r = *it->second;
        expected.erase(it);
        const auto* device = rig.controller->state()->at(0).device(uid);
        ASSERT_TRUE(device && device->summary);
        EXPECT_EQ(device->summary->footprint.value_or(-1), r.footprint);

        QStringList info;
        for (const auto& [pid, icon] : a.icons) {
            SCOPED_TRACE(pid.toStdString());
            EXPECT_TRUE(icon == "pass" || icon == "info") << icon.toStdString();
            if (icon == "info") info << pid;
        }
        EXPECT_TRUE(a.line.endsWith(" 0 warnings, 0 failures")) << a.line.toStdString();
        for (const QString& f : a.findings)
            EXPECT_TRUE(f.startsWith("pass: ") || f.startsWith("info: ")) << f.toStdString();

        if (r.sensors > 0) {
            EXPECT_TRUE(a.findings.contains(
                QStringLiteral("pass: Sensor count matches (%1)").arg(r.sensors)));
        }
        EXPECT_EQ(a.icons.count("0x0200"), r.sensors > 0 ? 1u : 0u);
        EXPECT_EQ(a.icons.at("0x00f0"), r.refusesStartAddress ? "info" : "pass");
        if (r.footprint > 0) {
            EXPECT_TRUE(std::any_of(a.findings.begin(), a.findings.end(), [](const QString& f) {
                return f.startsWith("pass: DMX_START_ADDRESS matches DEVICE_INFO");
            }));
        } else if (!r.refusesStartAddress) {
            EXPECT_TRUE(
                a.findings.contains("info: DMX_START_ADDRESS is 0xFFFF (no DMX slot assigned)"));
        }
        std::cout << a.model.toStdString() << " | " << r.footprint << " | " << r.sensors << " | "
                  << a.line.toStdString() << " | " << info.join(", ").toStdString() << "\n";
    }
    EXPECT_TRUE(expected.empty());
}

// Runs `body` inside a network namespace of its own: the test runs itself again under
// `unshare -n` with KL_OLAD_INNER set and only this test selected.
void inNamespace(const char* test, const std::function<void()>& body) {
    if (qEnvironmentVariableIsSet("KL_OLAD_INNER")) {
        body();
        return;
    }
    if (run(QStringLiteral("unshare"), {"-n", "true"}) != 0)
        GTEST_SKIP() << "cannot make network namespaces here (unshare -n failed)";
    ASSERT_EQ(run(QStringLiteral("sh"), {"-c", "command -v olad"}), 0)
        << "olad is missing: scripts/deps.sh installs the Debian package ola";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString skipFile = dir.filePath(QStringLiteral("skip"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KL_OLAD_INNER"), QStringLiteral("1"));
    env.insert(QStringLiteral("KL_OLAD_SKIP_FILE"), skipFile);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-n"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=OladInterop.") + QString::fromLatin1(test)});
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(child.waitForFinished(240000));
    if (QFile f(skipFile); f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "olad could not start, so there is no peer to audit: "
                     << f.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << "the run inside the namespace failed (its output is above)";
}

} // namespace

TEST(OladInterop, DiscoversReadsAndChangesDummyResponders) {
    inNamespace("DiscoversReadsAndChangesDummyResponders", discoversReadsAndChanges);
}

TEST(OladInterop, TheAuditAgreesWithTheStandardOnSevenDummyResponders) {
    inNamespace("TheAuditAgreesWithTheStandardOnSevenDummyResponders", auditsTheSevenResponders);
}
