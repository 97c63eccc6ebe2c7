#include "Pages/Devices/Node_Cards/ez_animation_player.h"

#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/node_by_mac_provider.h"

namespace kl {

EzAnimationPlayerState::EzAnimationPlayerState(std::shared_ptr<DiscoveredNodesNotifier> registry,
                                               std::shared_ptr<DmxOutput> output, Mac mac,
                                               QObject* parent)
    : QObject(parent), _registry(std::move(registry)), _output(std::move(output)) {
    castTo(mac);
}

EzAnimationPlayerState::~EzAnimationPlayerState() {
    stop();
    putBackOwnChannels();
}

void EzAnimationPlayerState::castTo(const Mac& mac) {
    _universe = 0;
    _deviceName.clear();
    if (_registry) {
        const auto node = NodeByMacNotifier::lookup(*_registry->state(), mac);
        if (node && node->primaryReply()) {
            _universe = std::max(0, node->universeForPort(0));
            _deviceName = node->primaryReply()->shortName();
        }
    }
    emit changed();
}

void EzAnimationPlayerState::setDmxValue(int channel, int value) {
    if (!_output) return;
    _output->setValue(DmxSource::manual, _universe, channel, value);
    _written.insert({_universe, channel});
}

void EzAnimationPlayerState::play() {
    _restart.cancel();
    _playing = true;
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = _slots[size_t(i)];
        if (!s.animation) continue;
        s.animation->startAnimation([this, i](int value) {
            _slots[size_t(i)].dmxValue = value;
            setDmxValue(i + 1, value);
        });
    }
    _packetTimer.cancel();
    sendPacket();
    emit changed();
}

void EzAnimationPlayerState::sendPacket() {
    if (_output) _output->flush();
    _packetTimer = clock().singleShot(kFlushInterval, [this] { sendPacket(); });
}

void EzAnimationPlayerState::stop() {
    _packetTimer.cancel();
    _restart.cancel();
    for (Slot& s : _slots)
        if (s.animation) s.animation->dispose();
}

void EzAnimationPlayerState::pause() {
    _playing = false;
    stop();
    putBackOwnChannels();
    syncFromMerged();
    emit changed();
}

void EzAnimationPlayerState::putBackOwnChannels() {
    if (!_output || _written.empty()) return;
    {
        auto batch = _output->batch();
        for (const auto& [universe, channel] : _written)
            _output->setValue(DmxSource::manual, universe, channel, 0);
    }
    _output->flush();
    _written.clear();
}

void EzAnimationPlayerState::syncFromMerged() {
    const auto merged = _output ? _output->buffer().readMergedBuffer(_universe) : std::nullopt;
    for (int i = 0; i < kSlots; ++i)
        _slots[size_t(i)].dmxValue = merged && i < merged->size() ? quint8((*merged)[i]) : 0;
}

void EzAnimationPlayerState::configure(const std::vector<int>& cells,
                                       const EZAnimation& animation) {
    const bool wasPlaying = _playing;
    if (wasPlaying) pause();
    for (int i : cells) {
        if (i < 0 || i >= kSlots) continue;
        Slot& s = _slots[size_t(i)];
        if (s.animation) s.animation->dispose();
        s.animation.emplace(animation); // a fresh copy of the settings, not running
    }
    if (wasPlaying) _restart = clock().singleShot(kRestartDelay, [this] { play(); });
    emit changed();
}

void EzAnimationPlayerState::clearAll() {
    pause();
    for (Slot& s : _slots) {
        s.animation.reset();
        s.selected = false;
    }
    emit changed();
}

} // namespace kl
