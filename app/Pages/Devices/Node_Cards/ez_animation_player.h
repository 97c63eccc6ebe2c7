#pragma once
// The state of the older EZ animation player: 512 cells, one per DMX channel of one universe
// (the chosen node's first port), each with an optional animation; playing writes every
// animation's values into the manual layer of the DMX output and flushes every 20 ms.
//
// The player shares the manual layer with the other pages that write by hand, so it undoes
// only what it did itself: pausing and clearing put back to 0 only the channels it wrote, in
// its own layer (other layers and other channels keep their values), and leaving the player
// does the same instead of dropping the whole manual layer. UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/ez_animation.h"
#include "Models/Data/mac.h"

#include <QObject>
#include <QVariantList>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace kl {

class DiscoveredNodesNotifier;
class DmxOutput;

class EzAnimationPlayerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(int universe READ universe NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
public:
    static constexpr int kSlots = 512;
    static constexpr auto kFlushInterval = std::chrono::milliseconds(20);
    static constexpr auto kRestartDelay = std::chrono::milliseconds(89);

    EzAnimationPlayerState(std::shared_ptr<DiscoveredNodesNotifier> registry,
                           std::shared_ptr<DmxOutput> output, Mac mac, QObject* parent = nullptr);
    ~EzAnimationPlayerState() override;

    bool isPlaying() const { return _playing; }
    int universe() const { return _universe; }
    QString deviceName() const { return _deviceName; }
    int dmxValue(int slot) const { return _slots[size_t(slot)].dmxValue; }
    bool hasAnimation(int slot) const { return _slots[size_t(slot)].animation.has_value(); }

    // The cells' animation: a fresh copy of `animation` for each of `cells`; a running player
    // stops and starts again 89 ms later.
    void configure(const std::vector<int>& cells, const EZAnimation& animation);
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void clearAll();
    // Casts to another node: the following values go to its first port's universe.
    void castTo(const Mac& mac);

    // The channels (universe, channel) the player wrote and has not put back yet.
    const std::set<std::pair<int, int>>& written() const { return _written; }

signals:
    void changed();

private:
    struct Slot {
        bool selected = false;
        std::optional<EZAnimation> animation;
        int dmxValue = 0;
    };
    void stop();
    void putBackOwnChannels();
    void syncFromMerged();
    void sendPacket();
    void setDmxValue(int channel, int value);

    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    std::shared_ptr<DmxOutput> _output;
    std::array<Slot, kSlots> _slots;
    std::set<std::pair<int, int>> _written;
    int _universe = 0;
    QString _deviceName;
    bool _playing = false;
    Timer _packetTimer;
    Timer _restart;
};

} // namespace kl
