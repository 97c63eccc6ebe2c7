// Interoperability with another maker's RDM gateway: olad (Open Lighting) as an Art-Net node
// in front of its dummy RDM responders. The test makes its own network namespace pair: it
// re-runs itself under `unshare -n`, adds a veth pair there (10.77.0.1 on our side), starts
// olad in a second namespace holding the other end (10.77.0.2), patches olad's Art-Net port
// and its dummy responders to one universe, and then discovers, reads and changes the
// responders through RdmController over real UDP. Nothing leaves the namespaces it made.
// It skips only when namespaces cannot be made at all.
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Models/Data/artnet/artnet_rdm_packets.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/rdm_controller_provider.h"
#include "support/qt_wait.h"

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

    void start() {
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
        ASSERT_TRUE(writeFile(cfg + QStringLiteral("/ola-dummy.conf"), "enabled = true\n"));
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
        ASSERT_TRUE(kltest::waitFor(
            [&] {
                // A client that asks before olad listens may hang: each try is short.
                info = ns({QStringLiteral("ola_dev_info")}, &code, 3000);
                return code == 0 && info.contains(QStringLiteral("ArtNet")) &&
                       info.contains(QStringLiteral("Dummy"));
            },
            40000))
            << "olad: " << process.readAll().toStdString() << "\nola_dev_info (" << code
            << "): " << info.toStdString() << "\nits link: "
            << ns({QStringLiteral("ip"), QStringLiteral("-o"), QStringLiteral("addr")})
                   .toStdString();
        ns({"ola_patch", "-d", "1", "-p", "0", "-u", "1"}, &code);
        ASSERT_EQ(code, 0);
        ns({"ola_patch", "-d", "2", "-p", "0", "-i", "-u", "1"}, &code);
        ASSERT_EQ(code, 0);
    }
};

void inner() {
    ASSERT_EQ(run(QStringLiteral("ip"), {"link", "set", "lo", "up"}), 0);
    ASSERT_EQ(
        run(QStringLiteral("ip"), {"link", "add", "kl0", "type", "veth", "peer", "name", "kl1"}),
        0);
    ASSERT_EQ(run(QStringLiteral("ip"), {"addr", "add", "10.77.0.1/24", "brd", "+", "dev", "kl0"}),
              0);
    ASSERT_EQ(run(QStringLiteral("ip"), {"link", "set", "kl0", "up"}), 0);

    Olad olad;
    ASSERT_NO_FATAL_FAILURE(olad.start());

    // Our side: one socket on 6454 for the poll, the requests and every reply.
    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress::AnyIPv4, 6454));
    auto nodes = std::make_shared<DiscoveredNodesNotifier>();
    RequestManager manager([&](const QByteArray& bytes, const PacketSendOptions& o) {
        socket.writeDatagram(bytes, o.ip.value_or(kOlad), 6454);
    });
    auto stray = std::make_shared<RdmInboundBus>();
    auto tod = std::make_shared<RdmInboundBus>();
    std::optional<Mac> oladMac;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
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
            const bool matched = manager.handleIncoming({data, from, port});
            if (oladMac && !matched && op == 0x8300)
                stray->add({NodeId{*oladMac, TransportType::udp}, {data, from, port}});
            if (oladMac && op == 0x8100)
                tod->add({NodeId{*oladMac, TransportType::udp}, {data, from, port}});
        }
    });
    ASSERT_TRUE(kltest::waitFor(
        [&] {
            if (!oladMac) socket.writeDatagram(ArtnetPollPacket().udpPacket(), kOlad, 6454);
            QThread::msleep(50);
            return oladMac.has_value();
        },
        10000));
    const ArtnetNodeState* node = nodes->node(NodeId{*oladMac, TransportType::udp});
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->profile->rdmMakerWireForm()); // olad is another maker's node
    ASSERT_EQ(node->universeForPort(0), 1);

    RdmController::Deps d;
    d.node = NodeId{*oladMac, TransportType::udp};
    d.nodes = nodes;
    d.requestManager = [&] { return &manager; };
    d.log = std::make_shared<RdmTransactionLog>();
    d.todBus = tod;
    d.unsolicitedBus = stray;
    d.controllerUid = RDMUid::fromParts(0x7FF0, 0x00000077);
    d.todResendFrequency = 3s;
    auto controller = RdmController::create(std::move(d));

    // Discovery lists the dummy responders with their summaries.
    auto found = controller->discoverPort(0).future();
    ASSERT_TRUE(kltest::waitFor([&] { return found.isFinished(); }, 120000));
    const std::vector<RDMUid> uids = found.result();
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

} // namespace

TEST(OladInterop, DiscoversReadsAndChangesDummyResponders) {
    if (qEnvironmentVariableIsSet("KL_OLAD_INNER")) {
        inner();
        return;
    }
    if (run(QStringLiteral("unshare"), {"-n", "true"}) != 0)
        GTEST_SKIP() << "cannot make network namespaces here (unshare -n failed)";
    ASSERT_EQ(run(QStringLiteral("sh"), {"-c", "command -v olad"}), 0)
        << "olad is missing: scripts/deps.sh installs the Debian package ola";
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KL_OLAD_INNER"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(
        QStringLiteral("unshare"),
        {QStringLiteral("-n"), QCoreApplication::applicationFilePath(),
         QStringLiteral("--gtest_filter=OladInterop.DiscoversReadsAndChangesDummyResponders")});
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(child.waitForFinished(240000));
    EXPECT_EQ(child.exitCode(), 0) << "the run inside the namespace failed (its output is above)";
}
