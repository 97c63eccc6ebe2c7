#pragma once
// What the live-page tests share: the worker's network on loopback and a fixture built in
// place, without a database.
#include "Controllers/Network/network_info.h"
#include "Models/Data/fixture_group.h"

#include <QStringList>
#include <memory>

namespace kl::live_test {

inline const QString kWorker = QStringLiteral("127.0.0.1");

class LoopbackNetworkInfo : public NetworkInfo {
public:
    std::optional<QString> wifiIp() override { return kWorker; }
    std::optional<QString> wifiName() override { return std::nullopt; }
    std::vector<NetworkInterfaceInfo> interfaces() override {
        return {{"lo", {{kWorker, "255.255.255.0"}}}};
    }
};

// One profile "Mode A" with the channels in order from start.
inline FixturePtr fixture(int id, const QString& name, int universe, int start,
                          const QStringList& channels) {
    std::vector<FixtureProfileChannel> ch;
    for (int i = 0; i < channels.size(); ++i) {
        FixtureProfileChannel c;
        c.name = channels[i];
        c.channelNumber = i + 1;
        c.setDMXAddress(start);
        ch.push_back(c);
    }
    return std::make_shared<Fixture>(id, name, std::nullopt, "Acme", universe, start,
                                     FixtureProfile(id, "Mode A", ch, 0, ""),
                                     std::vector<FixtureProfile>{}, nullptr);
}

} // namespace kl::live_test
