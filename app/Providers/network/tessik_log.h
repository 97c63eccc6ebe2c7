#pragma once
// The node remote log. TessikLogStream collects the log lines of every node (UDP datagrams
// and Bluetooth notifications of opcode 0xFB00, and the Bluetooth log snapshot) into one
// bounded list of events, counting lines lost on the way by their sequence numbers and
// keeping each node's last state reply. TessikLogController sends the log commands (0xFB01)
// to one node or to every log-capable node and reads the Bluetooth snapshot.
// TessikLogEventsModel shows the events of one node (or all) to the log card, newest last.
// ShowTessikLogControls is the admin switch that shows the log card. UI thread only.

#include "Controllers/Network/ble/ble_connection_manager.h"
#include "Models/Data/artnet/artnet_orvan_log_packets.h"
#include "Providers/core/state_container.h"

#include <QAbstractListModel>
#include <QFuture>
#include <QHostAddress>
#include <QObject>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kl {

class DiscoveredNodesNotifier;
class ArtnetEngine;
class ProviderContainer;

struct TessikLogEvent {
    Mac mac;
    int level = 3;
    int seq = 0;
    QString message;
    bool truncated = false;
    int dropped = 0;
    // The stream's running number of the line (never reused, not even after a clear), so a
    // view can tell the lines it already shows from new ones.
    quint64 serial = 0;
};

struct TessikLogStreamState {
    std::vector<TessikLogEvent> events; // oldest first, at most kMaxEvents
    std::map<Mac, TessikLogStateReply> lastStateByMac;
    std::map<Mac, int> droppedByMac;
    int totalDropped = 0;
};

class NodeMap;

class TessikLogStream : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxEvents = 2000;
    static constexpr std::size_t kMaxSeenKeys = 4000;
    static constexpr int kMaxGap = 0x8000;

    const TessikLogStreamState& state() const { return _state; }
    void ingest(const ArtnetOrvanLogPacket& packet);
    // Whether a line may be filed under the MAC it names: it came over that MAC's own
    // Bluetooth link, or over UDP from the address the registry holds for that MAC. A line
    // naming another node's MAC, or a MAC the registry does not know, is nobody's.
    static bool attributable(const NodeMap& nodes, const Mac& lineMac,
                             const std::optional<QHostAddress>& udpSender,
                             const std::optional<Mac>& linkMac);
    void ingestBleSnapshot(const Mac& mac, const QStringList& lines);
    void clear();
    std::vector<TessikLogEvent> eventsFor(const std::optional<Mac>& mac) const;

signals:
    void changed();

private:
    int computeDropped(const Mac& mac, int seq) const;
    void append(std::vector<TessikLogEvent> events);

    TessikLogStreamState _state;
    quint64 _nextSerial = 1;
    std::map<Mac, int> _lastSeqByMac;
    int _snapshotSeq = 0;
    std::set<QString> _seenKeys;
};

class TessikLogController {
public:
    struct Deps {
        std::shared_ptr<DiscoveredNodesNotifier> registry;
        // Sends one command packet to a node (the engine's sendOrvanLogCmd).
        std::function<void(const QByteArray& packet, const NodeId& node,
                           const std::optional<QHostAddress>& address)>
            send;
        std::shared_ptr<BleConnectionManager> ble; // may be null
    };
    explicit TessikLogController(Deps deps) : _deps(std::move(deps)) {}

    void enable(const std::optional<Mac>& mac, int seconds);
    void disable(const std::optional<Mac>& mac);
    void setLevel(const std::optional<Mac>& mac, int level);
    void setNetwork(const std::optional<Mac>& mac, bool on);
    void logTest(const std::optional<Mac>& mac);
    void setBootWindow(const std::optional<Mac>& mac, int seconds);
    void queryState(const std::optional<Mac>& mac);
    // The node's recent lines from its Bluetooth snapshot; empty on any failure.
    QFuture<QStringList> readBleSnapshot(const Mac& mac);

private:
    void send(int command, const QString& label, const std::optional<Mac>& mac,
              quint32 parameter = 0);
    void sendOne(int command, const QString& label, quint32 parameter, const Mac& mac);
    Deps _deps;
};

class TessikLogEventsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString mac READ macText WRITE setMacText NOTIFY macChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int dropped READ dropped NOTIFY countChanged)
    // "Dropped packets: " and the count, empty while nothing was dropped.
    Q_PROPERTY(QString droppedText READ droppedText NOTIFY countChanged)
    Q_PROPERTY(QString lastState READ lastState NOTIFY countChanged)
public:
    enum Role {
        LevelRole = Qt::UserRole + 1,
        LevelLabelRole,
        SeqRole,
        MessageRole,
        TruncatedRole,
        DroppedRole,
        MacRole,
        SeqTextRole,    // "#12 "
        LevelTextRole,  // the label padded to 7, then a space
        LevelColorRole, // the level's colour, as "#rrggbb"
        TextRole,       // the message without terminal colour codes or trailing space
        SeparatorRole   // the drop separator before the line, empty when none was lost
    };
    explicit TessikLogEventsModel(std::shared_ptr<TessikLogStream> stream,
                                  QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    QString macText() const { return _mac ? _mac->toString() : QString(); }
    void setMacText(const QString& text);
    int count() const { return int(_events.size()); }
    int dropped() const;
    QString droppedText() const;
    QString lastState() const;

    // "ERROR", "WARN", "INFO", "DEBUG", "VERBOSE"; "LVL" and the number for any other level.
    static QString levelLabel(int level);
    static QString levelColor(int level);
    // Removes terminal escape sequences (ESC, "[", digits and semicolons, one letter) and
    // the trailing white space.
    static QString displayText(const QString& message);
    // "── 1 packet dropped ──", "── 3 packets dropped ──"; empty for 0.
    static QString dropSeparator(int dropped);

signals:
    void macChanged();
    void countChanged();

private:
    void reload();
    void reset();
    std::shared_ptr<TessikLogStream> _stream;
    std::optional<Mac> _mac;
    std::vector<TessikLogEvent> _events;
};

class ShowTessikLogControls : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY changed)
public:
    static constexpr const char* kPreferenceKey = "show-tessik-log-controls";
    ShowTessikLogControls();
    bool value() const { return _value; }
    void setValue(bool value);

signals:
    void changed();

private:
    bool _value = false;
};

extern Provider<TessikLogStream> tessikLogStreamProvider;
extern Provider<ShowTessikLogControls> showTessikLogControlsProvider;
// Sends through the Art-Net engine; the snapshot through the Bluetooth discovery's link.
extern Provider<TessikLogController> tessikLogControllerProvider;

// The engine hands every validated 0xFB00 packet to the stream.
void installNodeLogHooks(ProviderContainer& container);

} // namespace kl
