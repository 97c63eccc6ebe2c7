#include "Pages/Devices/Node_Cards/ez_animation_player.h"

#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/node_by_mac_provider.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"

namespace kl {

EzAnimationPlayerState::EzAnimationPlayerState(std::shared_ptr<DiscoveredNodesNotifier> registry,
                                               std::shared_ptr<DmxOutput> output, Mac mac,
                                               QObject* parent)
    : QObject(parent), _registry(std::move(registry)), _output(std::move(output)) {
    castTo(mac);
    if (_registry)
        connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
                &EzAnimationPlayerState::onRegistry);
}

EzAnimationPlayerState::~EzAnimationPlayerState() {
    halt(true);
    if (_output) _output->releaseSource(DmxSource::manual);
}

void EzAnimationPlayerState::castTo(const Mac& mac) {
    _universe = 0;
    _deviceName.clear();
    _deviceMac.clear();
    _deviceIp.clear();
    _hasDevice = false;
    _activeMac = mac;
    if (_registry) {
        const auto node = NodeByMacNotifier::lookup(*_registry->state(), mac);
        if (node && node->primaryReply()) {
            _universe = std::max(0, node->universeForPort(0));
            _deviceName = node->primaryReply()->shortName();
            _deviceMac = mac.toString().replace(QLatin1Char('.'), QLatin1Char(':'));
            _deviceIp = node->ipAddress ? node->ipAddress->toString() : QString();
            _hasDevice = true;
        }
    }
    emit changed();
}

void EzAnimationPlayerState::onRegistry() {
    // A device the registry forgot is no longer offered as the target; the universe stays.
    if (!_hasDevice || !_registry) return;
    if (NodeByMacNotifier::lookup(*_registry->state(), _activeMac)) return;
    _hasDevice = false;
    _deviceName.clear();
    _deviceMac.clear();
    _deviceIp.clear();
    emit changed();
}

std::vector<Mac> EzAnimationPlayerState::castMacs() const {
    std::vector<Mac> out;
    if (!_registry) return out;
    for (const auto& [id, node] : *_registry->state())
        if (node.primaryReply() && std::find(out.begin(), out.end(), id.mac) == out.end())
            out.push_back(id.mac);
    return out;
}

QStringList EzAnimationPlayerState::castChoices() const {
    QStringList out;
    for (const Mac& m : castMacs()) {
        const auto node = NodeByMacNotifier::lookup(*_registry->state(), m);
        const QString name = node->primaryReply()->shortName();
        out << QStringLiteral("%1 (%2)").arg(name.isEmpty() ? m.toString() : name,
                                             node->ipAddress ? node->ipAddress->toString()
                                                             : m.toString());
    }
    return out;
}

void EzAnimationPlayerState::castToChoice(int index) {
    const auto macs = castMacs();
    if (index >= 0 && index < int(macs.size())) castTo(macs[size_t(index)]);
}

void EzAnimationPlayerState::chooseDevice(QObject* context) {
    const QStringList choices = castChoices();
    QPointer<EzAnimationPlayerState> self(this);
    KLDialogs::showListDialog(
        context, KLColors::blue, KLColors::darkBlue, choices,
        [self, choices](const QString& picked) {
            if (self) self->castToChoice(int(choices.indexOf(picked)));
        },
        QStringLiteral("Cast to a new device"));
}

void EzAnimationPlayerState::touchCells() {
    ++_revision;
    emit cellsChanged();
}

EZAnimation EzAnimationPlayerState::newAnimation() {
    EZAnimation a(std::chrono::seconds(3), KLCurves::linear());
    a.startDelay = Micros{0};
    a.min = 0;
    a.max = 255;
    a.loop = true;
    a.inverse = false;
    return a;
}

std::vector<int> EzAnimationPlayerState::targetsOf(std::optional<int> slot) const {
    if (slot) return {*slot};
    std::vector<int> out;
    for (int i = 0; i < kSlots; ++i)
        if (_slots[size_t(i)].selected) out.push_back(i);
    return out;
}

EZAnimation EzAnimationPlayerState::startingAnimation(std::optional<int> slot) const {
    if (slot) {
        const auto& a = _slots[size_t(*slot)].animation;
        return a ? *a : newAnimation();
    }
    for (const Slot& s : _slots)
        if (s.selected && s.animation) return *s.animation;
    return newAnimation();
}

void EzAnimationPlayerState::tapCell(QObject* context, int slot) {
    if (slot < 0 || slot >= kSlots) return;
    if (_multiSelect) {
        _slots[size_t(slot)].selected = !_slots[size_t(slot)].selected;
        touchCells();
        return;
    }
    const std::vector<int> targets = targetsOf(slot);
    QPointer<EzAnimationPlayerState> self(this);
    KLDialogs::showAnimationConfigurationDialog(
        context,
        [self, targets](const EZAnimation& a) {
            if (self) self->configure(targets, a);
        },
        startingAnimation(slot));
}

void EzAnimationPlayerState::configureSelected(QObject* context) {
    const std::vector<int> targets = targetsOf(std::nullopt);
    QPointer<EzAnimationPlayerState> self(this);
    KLDialogs::showAnimationConfigurationDialog(
        context,
        [self, targets](const EZAnimation& a) {
            if (self && !targets.empty()) self->configure(targets, a);
        },
        startingAnimation(std::nullopt));
}

void EzAnimationPlayerState::longPressCell(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    if (_multiSelect) {
        _multiSelect = false;
        clearSelected();
    } else {
        _multiSelect = true;
        _slots[size_t(slot)].selected = true;
        touchCells();
    }
    emit changed();
}

void EzAnimationPlayerState::selectAll() {
    for (Slot& s : _slots)
        s.selected = true;
    _allSelected = true;
    touchCells();
    emit changed();
}

void EzAnimationPlayerState::clearSelected() {
    for (Slot& s : _slots)
        s.selected = false;
    _allSelected = false;
    touchCells();
    emit changed();
}

void EzAnimationPlayerState::leaveMultiSelect() {
    clearSelected();
    _multiSelect = false;
    emit changed();
}

void EzAnimationPlayerState::askTrash(QObject* context) {
    QPointer<EzAnimationPlayerState> self(this);
    KLDialogs::showActionDialog(context, QStringLiteral("TRASH"), KLColors::red,
                                QStringLiteral("This will clear all animations assigned to any "
                                               "cells."),
                                QStringLiteral("Clear all?"), {.action = [self] {
                                    if (self) self->clearAll();
                                }});
}

void EzAnimationPlayerState::setDmxValue(int channel, int value) {
    if (!_output) return;
    _output->setValue(DmxSource::manual, _universe, channel, value);
}

void EzAnimationPlayerState::play() {
    _restart.cancel();
    _playing = true;
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = _slots[size_t(i)];
        if (!s.animation) continue;
        s.animation->startAnimation([this, i](int value) {
            _slots[size_t(i)].dmxValue = value;
            _valuesMoved = true;
            setDmxValue(i + 1, value);
        });
    }
    _packetTimer.cancel();
    sendPacket();
    emit changed();
}

void EzAnimationPlayerState::sendPacket() {
    if (_output) _output->flush();
    // The cells follow at the flush pace, not once per animation tick.
    if (_valuesMoved) {
        _valuesMoved = false;
        touchCells();
    }
    _packetTimer = clock().singleShot(kFlushInterval, [this] { sendPacket(); });
}

void EzAnimationPlayerState::stop() {
    _packetTimer.cancel();
    _restart.cancel();
    for (Slot& s : _slots)
        if (s.animation) s.animation->dispose();
}

void EzAnimationPlayerState::pause() {
    halt(false);
}

void EzAnimationPlayerState::halt(bool forDispose) {
    if (!forDispose) _playing = false;
    stop();
    if (forDispose) return;
    // The whole universe goes dark, in every layer; the cells then show what is merged.
    if (_output) _output->blackout(_universe);
    syncFromMerged();
    touchCells();
    emit changed();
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
    touchCells();
    emit changed();
}

void EzAnimationPlayerState::clearAll() {
    pause();
    for (Slot& s : _slots) {
        s.animation.reset();
        s.selected = false;
    }
    _multiSelect = false;
    _allSelected = false;
    if (_output) _output->blackout(_universe);
    syncFromMerged();
    touchCells();
    emit changed();
}

EzAnimationCardState::EzAnimationCardState(NodeCardServices s, Mac mac, QObject* parent)
    : NodeCardState(QStringLiteral("EZAnimationCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

void EzAnimationCardState::refresh() {
    _shown = !mac().isBroadcast();
    _title = QStringLiteral("EZ Animation Tool");
    _description = QStringLiteral(
        "(OUTDATED - PLEASE USE THE ANIMATION TOOL INSIDE OF THE TIMELINE)\n\nHere you can try "
        "out any animations you might have in mind. Like what you see? Create a Patch for your "
        "fixtures and save your animation using the Show feature.");
    _options = {option(QStringLiteral("Get Animated! (outdated)"), true)};
}

void EzAnimationCardState::onChoose(int) {
    if (services().push)
        services().push(QStringLiteral("ez-animation-maker"),
                        {{QStringLiteral("mac"), mac().toString()}});
}

} // namespace kl
