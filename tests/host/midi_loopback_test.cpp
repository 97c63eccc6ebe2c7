// The host MIDI plugin's loopback input, through the library the application uses: a device
// listed beside (or in place of) the sequencer's, whose input is datagrams on 127.0.0.1.
#include "Controllers/Midi/channel_midi_library.h"
#include "kl_channels.h"
#include "midi_plugin.h"
#include "support/qt_wait.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

const QString kDevice = QStringLiteral("Loopback MIDI");

struct Loopback {
    Loopback() { port = kl::host::installMidiPlugin(&messenger, 0); }
    void send(const QByteArray& bytes) {
        QUdpSocket out;
        out.writeDatagram(bytes, QHostAddress::LocalHost, port);
    }
    kl::engine::BinaryMessenger messenger;
    quint16 port = 0;
};

std::optional<QString> connectNow(kl::MidiLibrary& lib, const QString& id) {
    std::optional<std::optional<QString>> result;
    lib.connect(id, [&](std::optional<QString> e) { result = std::move(e); });
    EXPECT_TRUE(kltest::waitFor([&] { return result.has_value(); }));
    return result.value_or(QStringLiteral("no answer"));
}

} // namespace

TEST(MidiLoopbackInput, ListsTheDeviceDeliversItsDatagramsAndDropsOversizedOnes) {
    Loopback loop;
    ASSERT_NE(loop.port, 0);
    kl::ChannelMidiLibrary lib(&loop.messenger);
    std::vector<kl::MidiPacket> packets;
    lib.onPacket([&](const kl::MidiPacket& p) { packets.push_back(p); });

    std::optional<std::vector<kl::MidiLibraryDevice>> devices;
    lib.listDevices([&](auto list, auto) { devices = std::move(list); });
    ASSERT_TRUE(kltest::waitFor([&] { return devices.has_value(); }));
    ASSERT_TRUE(std::any_of(devices->begin(), devices->end(),
                            [](const auto& d) { return d.id == kDevice && d.inputPorts == 1; }));
    if (!kl::host::midiSystemAvailable()) {
        EXPECT_NE(connectNow(lib, "Other Keys"), std::nullopt);
    }

    ASSERT_EQ(connectNow(lib, kDevice), std::nullopt);
    // One socket's datagrams arrive in order: the oversized one is read, and dropped, first.
    loop.send(QByteArray(5000, '\x90'));
    loop.send(QByteArray::fromHex("903d65"));
    ASSERT_TRUE(kltest::waitFor([&] { return !packets.empty(); }));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].bytes, QByteArray::fromHex("903d65"));
    EXPECT_EQ(packets[0].deviceId, kDevice);

    std::optional<std::optional<QString>> off;
    lib.disconnect(kDevice, [&](std::optional<QString> e) { off = std::move(e); });
    ASSERT_TRUE(kltest::waitFor([&] { return off.has_value(); }));
    EXPECT_EQ(*off, std::nullopt);
}

TEST(MidiLoopbackInput, OffWithoutAPort) {
    kl::engine::BinaryMessenger messenger;
    EXPECT_EQ(kl::host::installMidiPlugin(&messenger), 0);
}

// kelvora opens the plugin from its module at the first call: calls made while it opens are
// answered by the plugin, in order, and the event stream listened to meanwhile carries its input.
TEST(MidiModule, CallsMadeWhileItOpensAreAnsweredByThePluginInOrder) {
    kl::engine::BinaryMessenger messenger;
    std::optional<quint16> port;
    kl::host::installLazyMidiPlugin(&messenger, 0, QStringLiteral(KL_MIDI_MODULE),
                                    [&](quint16 bound) { port = bound; });
    kl::ChannelMidiLibrary lib(&messenger);
    std::vector<kl::MidiPacket> packets;
    lib.onPacket([&](const kl::MidiPacket& p) { packets.push_back(p); });
    std::vector<QString> order;
    std::optional<std::vector<kl::MidiLibraryDevice>> devices;
    lib.listDevices([&](auto list, auto) {
        devices = std::move(list);
        order.push_back(QStringLiteral("list"));
    });
    std::optional<std::optional<QString>> connected;
    lib.connect(kDevice, [&](std::optional<QString> e) {
        connected = std::move(e);
        order.push_back(QStringLiteral("connect"));
    });
    ASSERT_TRUE(kltest::waitFor([&] { return connected.has_value() && port.has_value(); }));
    EXPECT_EQ(order, (std::vector<QString>{"list", "connect"}));
    ASSERT_TRUE(devices.has_value());
    EXPECT_TRUE(std::any_of(devices->begin(), devices->end(),
                            [](const auto& d) { return d.id == kDevice; }));
    EXPECT_EQ(*connected, std::nullopt);
    ASSERT_NE(*port, 0);

    QUdpSocket out;
    out.writeDatagram(QByteArray::fromHex("b00740"), QHostAddress::LocalHost, *port);
    ASSERT_TRUE(kltest::waitFor([&] { return !packets.empty(); }));
    EXPECT_EQ(packets[0].bytes, QByteArray::fromHex("b00740"));
}

TEST(MidiModule, WithoutItsModuleEveryCallSaysMidiIsNotAvailable) {
    kl::engine::BinaryMessenger messenger;
    kl::host::installLazyMidiPlugin(&messenger, std::nullopt,
                                    QStringLiteral("/nonexistent/kelvora-midi.so"));
    std::optional<kl::engine::MethodResult> answer;
    messenger.invokeMethod(kl::host::kMidiChannel, QStringLiteral("listDevices"), {},
                           [&](const kl::engine::MethodResult& r) { answer = r; });
    std::optional<QString> streamError;
    bool ended = false;
    messenger.listen(kl::host::kMidiChannel + QStringLiteral("/events"), {},
                     {[](const QVariant&) {},
                      [&](const QString& code, const QString&) { streamError = code; },
                      [&] { ended = true; }});
    ASSERT_TRUE(kltest::waitFor([&] { return answer.has_value() && ended; }));
    EXPECT_EQ(answer->code, QStringLiteral("not_available"));
    EXPECT_TRUE(answer->message.contains(QStringLiteral("MIDI is not available")));
    EXPECT_EQ(streamError, QStringLiteral("not_available"));
}
