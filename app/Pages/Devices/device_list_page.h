#pragma once
// The device list ("configuration"): every node of the registry as a tile, the broadcast card,
// the permission banners and the Bluetooth nodes that advertise but have not answered a poll;
// the refresh, the Bluetooth commands, the firmware update button and its flows, and the RDM
// devices under each node. The page keeps no network state of its own: it follows the node
// registry, the RDM controllers and the shared firmware progress, and rebuilds its rows from
// them. UI thread only; timers on kl::clock(); a large rebuild goes on over the next turns of
// the loop (posted calls, not timers: a count of turns, not a time).
//
// A firmware transfer started here lives as long as the page: leaving the page cancels it, as
// its Cancel does, and a refresh (which stops the engine and drops pending requests) cuts it.
// To the node a cut transfer is a failed one (its blocks stop coming, as on a lost link), and
// a new transfer starts again from the first block, carrying the whole image.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/keyed_list_model.h"
#include "Controllers/Network/ble/ble_adapter.h"
#include "Models/Data/node_id.h"
#include "Models/Data/rdm/rdm.h"
#include "Providers/core/state_container.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kl {

class DiscoveredNodesNotifier;
class NodeMap;
class OtaProgress;
class ZazezevuOtaController;
struct ArtnetNodeState;
struct RdmDeviceState;
struct RdmPortState;

// What the page reaches outside the registry: navigation and its short messages. Tests give
// their own; defaultDeviceListServices() uses the application's navigator and toast.
struct DeviceListServices {
    ProviderContainer* container = nullptr;
    std::function<void(const QString& route, const QVariantMap& properties)> push;
    std::function<void()> pop;
    std::function<void(const QString& text)> toast;
    // The firmware controller of a node's family (none: the legacy node and the rest).
    std::function<std::shared_ptr<ZazezevuOtaController>(const ArtnetNodeState&)> otaController;
    // The legacy node's newer-firmware rule, over the stored newest version.
    std::function<bool(int major, int minor)> legacyUpdateAvailable;
    // Starts the legacy transfer of the bundled image to the node (progress in
    // otaProgressProvider, wake lock held for as long as it runs).
    std::function<void(const ArtnetNodeState&)> startLegacyUpdate;
    std::function<void()> cancelLegacyUpdate;
    // The legacy node's reboot command (3 copies of {"Action":50}), sent once more when the
    // user finishes a successful update.
    std::function<void(const NodeId&, const std::optional<QHostAddress>&)> rebootLegacy;
    // Runs fn once, when the page pushed last is closed (never when the navigator is gone).
    std::function<void(std::function<void()> fn)> onNextClose;
};

DeviceListServices defaultDeviceListServices(ProviderContainer& container);

// The status glyphs of a node tile, by code point of their icon fonts (the QML draws each
// code point's shape), and the texts that go with them.
namespace DeviceListPageDefines {
// Art-Net signal strength of the registry: 0 to 3 bars, 4 or more (or negative) four bars.
uint signalStrengthGlyph(int strength);
int signalStrengthBars(int strength);
struct BleSignal {
    uint glyph;
    int bars; // -1: the outline without signal
    QString color;
};
BleSignal bleSignal(std::optional<int> rssi);
QString bleSignalTooltip(std::optional<int> rssi, bool connected);
uint batteryGlyph(int level, bool charging);
// The Bluetooth pair button: its text, colour and whether a tap leaves (disconnects) the link.
// An unpaired row also shows "Pairing..." in grey while the discovery retries a pairing; a
// node tile follows the link alone and shows "Pairing..." in orange.
struct BlePairButton {
    QString text;
    QString color; // "grey", "blue" or "orange" (the theme's colour of that name)
    bool disconnects;
};
BlePairButton blePairButton(BleAdapterConnectionState link, int retries, bool unpairedRow);
// The battery's colour when its user gives none.
QString batteryDefaultColor(int level, bool charging);
} // namespace DeviceListPageDefines

// The rows of a node's RDM area, from the ports that hold devices (sorted by port): a port
// heading when more than one port holds devices; then the port's devices, each proxy's
// devices nested under it behind a heading of their own (at most three levels deep: what lies
// deeper, or in a loop of proxies, follows at the top level after the rest of the port).
struct RdmAreaEntry {
    enum class Kind { portHeading, proxyHeading, device };
    Kind kind = Kind::device;
    int depth = 0;
    QString text;                           // the headings' text
    const RdmPortState* port = nullptr;     // every entry's port
    const RdmDeviceState* device = nullptr; // device rows only
};
std::vector<RdmAreaEntry> rdmAreaEntries(const std::vector<const RdmPortState*>& ports);

// The RDM traffic console's time of a line: "09:05:03.042", local time.
QString rdmConsoleTimestamp(const QDateTime& time);

// The rows of the list, in display order (banners, broadcast card, node tiles, the "Nearby
// BLE Devices" header and the unpaired Bluetooth rows), as QML reads them.
//
// Made from one published map of the registry, a few nodes at a time: a round of a thousand
// new nodes is built over several turns of the loop, each short enough to leave room for a
// frame, and the rows are taken whole at the end.
//   DeviceListRowBuilder b(container, registry->state(), radioOff, expanded, debug, hasUpdate);
//   while (!b.step(250)) {}
//   QVariantList rows = b.finish();
class DeviceListRowBuilder {
public:
    DeviceListRowBuilder(ProviderContainer& container, std::shared_ptr<const NodeMap> nodes,
                         bool bluetoothRadioOff, std::map<Mac, bool> rdmExpanded, bool rdmDebug,
                         std::function<bool(const ArtnetNodeState&)> hasUpdate);
    // Goes through up to `count` more entries of the map; true once every entry is through.
    bool step(std::size_t count);
    // The entry the next step starts at, of nodes().size().
    std::size_t position() const { return _next; }
    const NodeMap& nodes() const { return *_nodes; }
    // The rows so far (the node tiles of the entries stepped through), to be amended in place.
    QVariantList& rows() { return _rows; }
    // The rows after the node tiles (the Bluetooth nodes that have not answered a poll), and
    // the whole list. Once, after the last step.
    QVariantList finish();

private:
    ProviderContainer& _c;
    std::shared_ptr<const NodeMap> _nodes;
    std::map<Mac, bool> _rdmExpanded;
    bool _rdmDebug;
    std::function<bool(const ArtnetNodeState&)> _hasUpdate;
    std::set<Mac> _shown;
    std::size_t _next = 0;
    QVariantList _rows;
};

QVariantList deviceListRows(ProviderContainer& container, bool bluetoothRadioOff,
                            const std::map<Mac, bool>& rdmExpanded, bool rdmDebug,
                            const std::function<bool(const ArtnetNodeState&)>& hasUpdate);

class DeviceListPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // The rows as the list shows them: an expanded node's RDM rows follow it as rows of their
    // own (kind "rdmEntry", with the node's "mac"), so a node of hundreds of responders makes
    // only those in view.
    Q_PROPERTY(QVariantList items READ items NOTIFY rowsChanged)
    // The same items as the list view's model: a tile whose node changed is told so, a node
    // that came or went is inserted or removed, and the rest of the tiles in view stay.
    Q_PROPERTY(QObject* itemModel READ itemModel CONSTANT)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool updateRunning READ updateRunning NOTIFY progressChanged)
    Q_PROPERTY(bool rdmDebugMode READ rdmDebugMode NOTIFY rowsChanged)
    Q_PROPERTY(QVariantMap dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QVariantMap progress READ progress NOTIFY progressChanged)
    // The diagnostic console's lines ({text, kind}), oldest first; empty outside diagnostic mode.
    Q_PROPERTY(QVariantList consoleLines READ consoleLines NOTIFY consoleChanged)
    // Wall time in ms for the pending-reply indicators, ticking every 200 ms while one shows.
    Q_PROPERTY(double nowMs READ nowMs NOTIFY nowChanged)
public:
    static constexpr auto kRefreshDelay = std::chrono::seconds(3);
    // The registry's changes are shown at most this often: a round of a thousand replies
    // makes a few rebuilds, not one per slice of them.
    static constexpr auto kRebuildSpacing = std::chrono::milliseconds(100);
    // So many rows gone in one rebuild that the page collects the script memory of their
    // tiles (manyRowsGone) and the freed memory is given back.
    static constexpr qsizetype kManyRowsGone = 64;
    // How long after such a rebuild the page is told (manyRowsGone); it collects after the
    // window's next frame, in which the list lets go of the tiles, which are destroyed on the
    // turn after it. A collection while they stand finds their script objects still in use,
    // so that what they hold stays until some later collection, long after the trim.
    static constexpr auto kCollectDelay = std::chrono::milliseconds(100);
    // The registry's nodes a rebuild takes in one turn of the loop: about 3 ms of work, so
    // a frame fits between two slices. A registry of no more is rebuilt at once.
    static constexpr std::size_t kRebuildSlice = 250;

    DeviceListPageState(DeviceListServices services, QObject* parent = nullptr);
    ~DeviceListPageState() override;

    QVariantList rows() const { return _rows; }
    QVariantList items() const;
    QObject* itemModel() const;
    // The application came back to the front: a refresh still waiting for its second half is
    // dropped (its stopped engine started again), Bluetooth is scanned and the banners read
    // again.
    void resumed();
    bool refreshing() const { return _refreshTimer.active(); }
    bool updateRunning() const;
    bool rdmDebugMode() const { return _rdmDebugMode; }
    // {title, body, action, close, color}; empty while no dialog is asked for.
    QVariantMap dialog() const { return _dialog; }
    // {visible, title, text, fraction, status, cancel, close}.
    QVariantMap progress() const;
    QVariantList consoleLines() const;
    double nowMs() const { return _nowMs; }

    // A pending-reply indicator's fill, 0..1, or -1 while it spins (no or an overdue delay).
    Q_INVOKABLE double pendingProgress(double sinceMs, double delayMs, double nowMs) const;
    Q_INVOKABLE void clearConsole();
    // "Finish Update!" of a finished legacy update: closes the dialog and reboots it again.
    Q_INVOKABLE void finishUpdate();

    // Refresh: the registry emptied (connected Bluetooth links stay), pending requests
    // dropped, the engine stopped; after 3 s the engine restarts and polls again.
    Q_INVOKABLE void refresh();
    // The page collected its script garbage after manyRowsGone: what that freed goes back.
    Q_INVOKABLE void scriptCollected();
    Q_INVOKABLE void back();
    Q_INVOKABLE void openNode(const QString& mac);
    Q_INVOKABLE void openBroadcast();
    Q_INVOKABLE void openRouting();
    Q_INVOKABLE void toggleDebugMode();

    // Pairs a Bluetooth node (connects its link), or leaves a connected one.
    Q_INVOKABLE void blePair(const QString& mac);
    // Bluetooth commands of a connected node: "blackout" and "whiteout" go at once, "reboot"
    // asks first; each toasts its outcome.
    Q_INVOKABLE void bleCommand(const QString& mac, const QString& command);

    // The update button's check, then the offer; the dialog's action starts the update.
    Q_INVOKABLE void checkUpdate(const QString& mac);
    Q_INVOKABLE void cancelUpdate();
    Q_INVOKABLE void closeProgress();

    // RDM: expand or collapse a node's devices, scan its ports, identify a device.
    Q_INVOKABLE void setRdmExpanded(const QString& mac, bool expanded);
    Q_INVOKABLE void scanRdm(const QString& mac);
    Q_INVOKABLE void identify(const QString& mac, const QString& uid);
    // An RDM device's page ("device-configuration" with its UID) and its RDM tools.
    Q_INVOKABLE void openRdmDevice(const QString& mac, const QString& uid, const QString& label);
    Q_INVOKABLE void openRdmTools(const QString& mac, const QString& uid, const QString& label);

    Q_INVOKABLE void acceptDialog();
    Q_INVOKABLE void dismissDialog();

    // Whether a node's tile offers an update (a newer version is known for its family).
    bool hasCachedFirmwareUpdate(const ArtnetNodeState& node) const;
    bool identifyOn(const RDMUid& uid) const;
    // Whether a rebuild in slices is under way (for tests and diagnostics).
    bool rebuilding() const { return _building != nullptr; }

signals:
    void rowsChanged();
    void refreshingChanged();
    void dialogChanged();
    void progressChanged();
    void consoleChanged();
    void nowChanged();
    // At least kManyRowsGone rows went in one rebuild, kCollectDelay ago; the page collects
    // its script garbage once the list has let go of their tiles, and says scriptCollected.
    void manyRowsGone();
    // After scriptCollected: the trim that gives the memory back is under way.
    void scriptMemoryCollected();

private:
    // The rows rebuilt now, in one piece: what the user just did shows at once.
    void rebuild();
    // A rebuild of the registry's changes, a slice of kRebuildSlice nodes a turn of the
    // loop; the list keeps its rows until the last slice, then takes the new ones whole.
    void rebuildInSlices();
    void startRebuild();
    // Builds up to `count` more nodes' rows; true when the rebuild is done (and shown).
    bool stepRebuild(std::size_t count);
    void continueRebuild(std::uint64_t generation);
    void finishRebuild();
    void showRows(QVariantList rows);
    // A registry change: rebuilt now, or at the end of the spacing after the last rebuild.
    void registryChanged();
    void finishRefresh();
    void cancelScheduledRefresh();
    void requestBleScan();
    void ask(const QString& title, const QString& body, const QString& action, const QString& color,
             std::function<void()> onAccept);
    void startBleUpdate(const NodeId& node);
    void startLegacyUpdate(const Mac& mac);
    std::optional<ArtnetNodeState> nodeOf(const QString& mac) const;
    void followPending(bool anyPending);

    DeviceListServices _s;
    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    std::shared_ptr<OtaProgress> _ota;
    QVariantList _rows;
    KeyedListModel* _itemModel = nullptr;
    Timer _rebuildTimer;
    // The collection after many rows went (see kCollectDelay).
    Timer _collectTimer;
    // The rebuild under way (between slices), and its count: a slice queued for a rebuild
    // that was cancelled or replaced finds another count and does nothing.
    std::shared_ptr<DeviceListRowBuilder> _building;
    // Whether an RDM device of the rebuild's rows so far still waits for its reply.
    bool _buildingPending = false;
    std::uint64_t _buildGeneration = 0;
    // The registry changed while a rebuild in slices ran on an older map.
    bool _changedWhileBuilding = false;
    std::optional<WallTime> _lastRebuild;
    Timer _refreshTimer;
    std::set<Mac> _keptBle;
    bool _rdmDebugMode = false;
    std::map<Mac, bool> _rdmExpanded;
    std::map<Mac, bool> _rdmScanning;
    std::map<qint64, bool> _identifyOn;
    std::map<Mac, std::shared_ptr<QObject>> _rdmWatches;
    QVariantMap _dialog;
    std::function<void()> _dialogAction;
    // The flow whose progress the dialog shows: "ble", "legacy" or "" (none).
    QString _flow;
    QString _flowFamily;
    QString _flowNodeName;
    bool _flowOverBle = false;
    std::optional<NodeId> _flowNode;
    std::optional<QHostAddress> _flowAddress;
    Timer _pendingTicker;
    double _nowMs = 0;
    std::shared_ptr<ZazezevuOtaController> _otaController;
    // Last: its continuations touch the members above and go first.
    FutureGuard _guard;
};

} // namespace kl
