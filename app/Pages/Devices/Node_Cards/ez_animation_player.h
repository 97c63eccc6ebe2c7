#pragma once
// The state of the older EZ animation player: 512 cells, one per DMX channel of one universe
// (the chosen node's first port), each with an optional animation; playing writes every
// animation's values into the manual layer of the DMX output and flushes every 20 ms.
//
// Pausing (and clearing, and configuring while playing) blacks out the player's universe in
// every layer and shows the merged values in the cells; leaving the player releases the whole
// manual layer, which it shares with the other pages that write by hand, without a blackout.
// UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/ez_animation.h"
#include "Models/Data/mac.h"
#include "Pages/Devices/Node_Cards/node_card.h"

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
    Q_PROPERTY(QString deviceMac READ deviceMac NOTIFY changed)
    Q_PROPERTY(QString deviceIp READ deviceIp NOTIFY changed)
    Q_PROPERTY(bool hasDevice READ hasDevice NOTIFY changed)
    Q_PROPERTY(bool multiSelectMode READ multiSelectMode NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    // Bumped whenever a cell's value, link mark or selection changed; the cells read theirs
    // with dmxValue(), hasAnimation() and selected() and re-read on a new revision.
    Q_PROPERTY(int revision READ revision NOTIFY cellsChanged)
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
    Q_INVOKABLE int dmxValueAt(int slot) const {
        return slot >= 0 && slot < kSlots ? _slots[size_t(slot)].dmxValue : 0;
    }
    Q_INVOKABLE bool hasAnimation(int slot) const {
        return slot >= 0 && slot < kSlots && _slots[size_t(slot)].animation.has_value();
    }
    Q_INVOKABLE bool selected(int slot) const {
        return slot >= 0 && slot < kSlots && _slots[size_t(slot)].selected;
    }
    QString deviceMac() const { return _deviceMac; }
    QString deviceIp() const { return _deviceIp; }
    bool hasDevice() const { return _hasDevice; }
    bool multiSelectMode() const { return _multiSelect; }
    bool allSelected() const { return _allSelected; }
    int revision() const { return _revision; }

    // The gestures on a cell: a tap configures it (in multi-select mode: toggles it), a long
    // press turns multi-select mode on with the cell selected (or off, clearing the selection).
    Q_INVOKABLE void tapCell(QObject* context, int slot);
    Q_INVOKABLE void longPressCell(int slot);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelected();
    Q_INVOKABLE void leaveMultiSelect();
    // The animation dialog for the selected cells (from the first selected one's animation).
    Q_INVOKABLE void configureSelected(QObject* context);
    // The cells a configuration applies to and the animation the dialog starts from.
    std::vector<int> targetsOf(std::optional<int> slot) const;
    EZAnimation startingAnimation(std::optional<int> slot) const;
    static EZAnimation newAnimation();
    // The registry's nodes to cast to, as the list dialog shows them, and the choice.
    Q_INVOKABLE QStringList castChoices() const;
    Q_INVOKABLE void castToChoice(int index);
    Q_INVOKABLE void chooseDevice(QObject* context);
    Q_INVOKABLE void askTrash(QObject* context);

    // The cells' animation: a fresh copy of `animation` for each of `cells`; a running player
    // stops and starts again 89 ms later.
    void configure(const std::vector<int>& cells, const EZAnimation& animation);
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void clearAll();
    // Casts to another node: the following values go to its first port's universe.
    void castTo(const Mac& mac);

signals:
    void changed();
    void cellsChanged();

private:
    struct Slot {
        bool selected = false;
        std::optional<EZAnimation> animation;
        int dmxValue = 0;
    };
    void stop();
    // Pause; for the player's going: the timer and the animations only, no blackout.
    void halt(bool forDispose);
    void syncFromMerged();
    void sendPacket();
    void setDmxValue(int channel, int value);
    void touchCells();
    void onRegistry();
    std::vector<Mac> castMacs() const;

    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    std::shared_ptr<DmxOutput> _output;
    std::array<Slot, kSlots> _slots;
    int _universe = 0;
    QString _deviceName;
    QString _deviceMac;
    QString _deviceIp;
    Mac _activeMac = Mac::broadcast;
    bool _hasDevice = false;
    bool _multiSelect = false;
    bool _allSelected = false;
    bool _valuesMoved = false;
    int _revision = 0;
    bool _playing = false;
    Timer _packetTimer;
    Timer _restart;
};

// The Tools tab's entry to the player ("EZ Animation Tool"): one button that opens the player
// page for the card's node on the route "ez-animation-maker".
class EzAnimationCardState final : public NodeCardState {
public:
    EzAnimationCardState(NodeCardServices s, Mac mac, QObject* parent);

protected:
    void refresh() override;
    void onChoose(int index) override;
};

} // namespace kl
