#include "Pages/Playback_Files/playback_file_pages.h"

#include "Controllers/Firebase/playback_file_transfer.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/store_helpers.h"
#include "Controllers/Helpers/text_helpers.h"
#include "Controllers/Helpers/toast.h"
#include "Controllers/LiveControl/console_recording.h"
#include "Controllers/Network/ota/zazezevu_ota_controller.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Models/Data/recording_readers.h"
#include "Pages/Home/home_ports.h"
#include "Pages/Playback_Files/recording_page_stores.h"
#include "Providers/auth_provider.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/node_by_mac_provider.h"
#include "Providers/network/node_command_provider.h"
#include "Providers/network/ota_progress.h"
#include "Providers/network/wake_lock_coordinator.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/playback_file_snapshot_provider.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <set>

namespace kl {
namespace {

constexpr int kLegacyType = 52;
const QString kLogger = QStringLiteral("PlaybackFilePages");
const QString kListRoute = QStringLiteral("playback-file-list");
const QString kRecordRoute = QStringLiteral("create-playback-file");
const QString kDetailsRoute = QStringLiteral("playback-file-details");
const QString kCardsRoute = QStringLiteral("dravo-recording-cards");

// The player bar measures spans, so it runs on the monotonic clock: a step of the wall clock
// must neither end play at once nor hold the bar (and the repeat) for hours.
qint64 nowMs() {
    return clock().monotonicMs();
}

std::optional<ArtnetNodeState> nodeOf(ProviderContainer* c, const Mac& mac) {
    if (!c) return std::nullopt;
    return NodeByMacNotifier::lookup(*c->read(discoveredNodesProvider)->state(), mac);
}

QString shortNameOf(const ArtnetNodeState& node) {
    const auto reply = node.primaryReply();
    return reply ? reply->shortName() : QStringLiteral("Unknown");
}

// The universe of the node's first port; a node that is gone, or a port no reply covers,
// gives 0, so no negative universe ever reaches a packet.
int universeOfNode(ProviderContainer* c, const Mac& mac) {
    const auto node = nodeOf(c, mac);
    return node ? std::max(0, node->universeForPort(0)) : 0;
}

} // namespace

QVariantMap recordingRowOf(const ShowPlaybackFileInfo& i) {
    return {{QStringLiteral("title"), i.title},
            {QStringLiteral("notes"), i.notes},
            {QStringLiteral("filename"), i.filename},
            {QStringLiteral("id"), i.id},
            {QStringLiteral("localId"), qlonglong(i.localId.value_or(0))},
            {QStringLiteral("recordingLength"), i.recordingLength},
            {QStringLiteral("frameCount"), i.frameCount},
            {QStringLiteral("creatorId"), i.creatorId},
            {QStringLiteral("creationDate"), qlonglong(i.creationDate)},
            {QStringLiteral("updatedOn"), qlonglong(i.updatedOn.millisecondsSinceEpoch())}};
}

ShowPlaybackFileInfo recordingInfoOfRow(const QVariantMap& m) {
    ShowPlaybackFileInfo i(m.value(QStringLiteral("filename")).toString());
    i.title = m.value(QStringLiteral("title")).toString();
    i.notes = m.value(QStringLiteral("notes")).toString();
    i.id = m.value(QStringLiteral("id")).toInt();
    if (const qlonglong l = m.value(QStringLiteral("localId")).toLongLong(); l > 0)
        i.localId = int(l);
    i.recordingLength = m.value(QStringLiteral("recordingLength")).toInt();
    i.frameCount = m.value(QStringLiteral("frameCount")).toInt();
    i.creatorId = m.value(QStringLiteral("creatorId")).toString();
    i.creationDate = m.value(QStringLiteral("creationDate")).toLongLong();
    if (m.contains(QStringLiteral("updatedOn")))
        i.updatedOn = DateTime::fromMillisecondsSinceEpoch(
            m.value(QStringLiteral("updatedOn")).toLongLong(), true);
    return i;
}

QUrl recordingPageUrl(const QString& route) {
    if (route == kListRoute)
        return QUrl(QStringLiteral("qrc:/Pages/Playback_Files/PlaybackFileListRoute.qml"));
    if (route == kRecordRoute)
        return QUrl(QStringLiteral("qrc:/Pages/Playback_Files/RecordNewPlaybackFileRoute.qml"));
    if (route == kDetailsRoute)
        return QUrl(QStringLiteral("qrc:/Pages/Playback_Files/PlaybackFileDetailsRoute.qml"));
    if (route == kCardsRoute)
        return QUrl(QStringLiteral("qrc:/Pages/Playback_Files/DravoRecordingCardsRoute.qml"));
    return {};
}

RecordingPageServices defaultRecordingPageServices(ProviderContainer& container) {
    RecordingPageServices s;
    s.container = &container;
    s.push = [](const QString& route, const QVariantMap& props) {
        auto* nav = AppNavigator::instance();
        if (!nav) return;
        QUrl url = recordingPageUrl(route);
        if (url.isEmpty() && homeShell().pageUrl) url = homeShell().pageUrl(route);
        // A page this build does not have is not offered.
        if (url.isEmpty()) return;
        nav->push(route, url, RouteKind::swipeable, props);
    };
    s.popUntil = [](const QString& route) {
        auto* nav = AppNavigator::instance();
        while (nav && nav->currentName() != route && nav->depth() > 1 && nav->pop()) {
        }
    };
    s.pop = [] {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    };
    s.onStack = [](const QString& route) {
        auto* nav = AppNavigator::instance();
        return nav && nav->routeNames().contains(route);
    };
    s.onRoutesChanged = [](QObject* context, std::function<void()> f) {
        auto* nav = AppNavigator::instance();
        if (!nav) return QMetaObject::Connection();
        return QObject::connect(nav, &AppNavigator::routesChanged, context, std::move(f));
    };
    auto storage = std::make_shared<PlatformRecordingStorage>();
    auto users = container.read(currentUserIdProvider);
    PlaybackFileTransfer::Services t;
    t.online = [] { return ConnectionStatusSingleton::instance().hasConnection(); };
    t.uid = [users] { return users->userId(); };
    t.storage = [storage] { return storage.get(); };
    auto transfer = std::make_shared<PlaybackFileTransfer>(std::move(t));
    s.uploadToCloud = [transfer](const QString& localFile, const QString& fileName) {
        if (!isRecordingFileName(fileName)) return;
        transfer->uploadPlaybackFile(localFile, fileName);
    };
    s.fetchMissing = [transfer](const ShowPlaybackFileInfo& info) -> QFuture<void> {
        const QString path = recordingFilePath(info.filename);
        if (path.isEmpty()) return QtFuture::makeReadyFuture();
        // The download has logged its failure; the player then says the file is missing.
        auto fetched = info.creatorId == QLatin1String("System")
                           ? transfer->downloadPublicPlaybackFile(info.filename, path)
                           : transfer->downloadPlaybackFile(info.filename, path);
        return fetched.onFailed([](const std::exception&) {});
    };
    s.toast = [](const QString& text) { kl::toast(text); };
    s.checkIfShowFileIsPlaying = [](const Mac& mac, QObject* context) {
        StoreHelpers::checkIfShowFileIsPlaying(context, mac.toString(), QColor("#B71C1C"));
    };
    return s;
}

QVariantList recordingDeviceChoices(const DiscoveredNodesNotifier& registry) {
    QVariantList out;
    std::set<Mac> seen;
    for (const auto& [id, node] : *registry.state()) {
        const auto reply = node.primaryReply();
        if (!reply || !seen.insert(id.mac).second) continue;
        out << QVariantMap{{QStringLiteral("mac"), id.mac.toString()},
                           {QStringLiteral("name"), reply->shortName()}};
    }
    return out;
}

PlaybackUploadServices recordingUploadServices(ProviderContainer& container,
                                               const RecordingPageServices& pages) {
    ProviderContainer* c = &container;
    PlaybackUploadServices u;
    u.node = [c](const Mac& mac) { return nodeOf(c, mac); };
    u.sendPacket = [c](const QByteArray& bytes, const QHostAddress& ip) {
        c->read(nodeCommandProvider)
            ->sendPacket(bytes,
                         {.description = QStringLiteral("Show OTA"), .ip = ip, .targetNode = {}});
    };
    u.sendBurst = [c](int count, const QByteArray& bytes, const std::optional<QHostAddress>& ip,
                      const std::optional<NodeId>& target) {
        c->read(nodeCommandProvider)
            ->sendBurst(count, bytes,
                        {.description = QStringLiteral("Playback File Control"),
                         .ip = ip,
                         .targetNode = target});
    };
    u.readWords = [](const QString& name) { return readRecordingFileInto16Bit(name); };
    u.progress = container.read(otaProgressProvider);
    u.wakelock = container.read(wakelockCoordinatorProvider);
    auto push = pages.push;
    u.openShowPlayer = [push](const Mac& mac) {
        // The node pages take the node and their Tools tab; until they exist the cards'
        // own route stands in for them.
        if (!push) return;
        push(QStringLiteral("device-configuration"),
             {{QStringLiteral("mac"), mac.toString()}, {QStringLiteral("initialTab"), 2}});
        if (!homeShell().pageUrl ||
            homeShell().pageUrl(QStringLiteral("device-configuration")).isEmpty())
            push(kCardsRoute, {{QStringLiteral("mac"), mac.toString()}});
    };
    u.firmwareOutdated = [](int major, int minor) {
        return checkForNewDravoFirmwareVerison(major, minor);
    };
    return u;
}

ShowPlayerServices showPlayerServices(ProviderContainer& container,
                                      const RecordingPageServices& pages) {
    ProviderContainer* c = &container;
    ShowPlayerServices s;
    s.node = [c](const Mac& mac) { return nodeOf(c, mac); };
    s.sendBurst = [c](int count, const QByteArray& bytes, const std::optional<QHostAddress>& ip,
                      const std::optional<NodeId>& target) {
        c->read(nodeCommandProvider)
            ->sendBurst(count, bytes,
                        {.description = QStringLiteral("Playback File Control"),
                         .ip = ip,
                         .targetNode = target});
    };
    s.recordings = [c]() -> QFuture<std::vector<ShowPlaybackFileInfo>> {
        auto cache = c->read(sqlCacheProvider);
        return cache->playbackFileRepo->getAll().then([](std::vector<PlaybackFileSnapshot> rows) {
            std::vector<ShowPlaybackFileInfo> out;
            for (const auto& r : rows)
                out.push_back(PlaybackFileSnapshotToEntity::toEntity(r));
            return out;
        });
    };
    auto push = pages.push;
    s.openList = [push](const Mac& mac) {
        if (push) push(kListRoute, {{QStringLiteral("mac"), mac.toString()}});
    };
    s.broadcastAddress = [c]() -> std::optional<QHostAddress> {
        const QHostAddress a = c->read(artnetEngineProvider)->broadcastIP();
        if (a.isNull()) return std::nullopt;
        return a;
    };
    return s;
}

// ---- the list page ----

PlaybackFileListState::PlaybackFileListState(Mac mac, RecordingPageServices services,
                                             QObject* parent)
    : QObject(parent), _mac(std::move(mac)), _s(std::move(services)) {
    auto& c = *_s.container;
    _files = c.watch(playbackFileSnapshotStreamProvider);
    _player = c.watch(playbackFilePlaybackProvider);
    _registry = c.read(discoveredNodesProvider);
    _upload = new PlaybackFileUploadState(recordingUploadServices(c, _s), this);
    connect(_files.get(), &SnapshotStreamNotifier::changed, this,
            &PlaybackFileListState::rowsChanged);
    connect(_player.get(), &PlaybackFilePlaybackNotifier::changed, this,
            &PlaybackFileListState::afterPlayerChange);
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &PlaybackFileListState::afterRegistryChange);
    if (_s.onRoutesChanged)
        _s.onRoutesChanged(this, [this] {
            const bool open = _s.onStack && _s.onStack(kRecordRoute);
            if (_recordPageOpen && !open) afterRecordPageClosed();
            _recordPageOpen = open;
        });
}

PlaybackFileListState::~PlaybackFileListState() = default;

void PlaybackFileListState::start() {
    ProviderContainer* c = _s.container;
    PlaybackServices p;
    p.addressOf = [c](const Mac& mac) -> std::optional<QHostAddress> {
        const auto node = nodeOf(c, mac);
        return node ? node->ipAddress : std::nullopt;
    };
    p.universeOf = [c](const Mac& mac) { return universeOfNode(c, mac); };
    // Straight to the node over UDP, never through the DMX merge.
    p.send = [c](int count, const QByteArray& bytes, const QHostAddress& ip,
                 const QString& description) {
        c->read(nodeCommandProvider)
            ->sendBurst(count, bytes, {.description = description, .ip = ip, .targetNode = {}});
    };
    // The universe the recording drives at the node is its alone while it plays or stands.
    p.hold = [command = std::weak_ptr(c->read(nodeCommandProvider))](
                 int universe, const QHostAddress& ip, bool hold) {
        if (auto cmd = command.lock()) cmd->holdUniverse(universe, ip, hold);
    };
    p.readFile = [](const QString& name) { return readRecordingFileInto8Bit(name); };
    _player->fetchMissing = _s.fetchMissing;
    _player->setService(std::make_unique<PlaybackFilePlaybackService>(std::move(p)));
    getActiveDevice();
}

void PlaybackFileListState::getActiveDevice() {
    std::optional<ArtnetNodeState> chosen;
    if (auto n = nodeOf(_s.container, _mac); n && n->primaryReply()) chosen = n;
    if (!chosen)
        for (const auto& [id, node] : *_registry->state()) {
            const auto reply = node.primaryReply();
            if (reply && reply->zazezevuType() == kLegacyType) {
                chosen = node;
                break;
            }
        }
    if (!chosen) return;
    _player->switchDevice(DeviceModel{chosen->nodeId.mac, chosen->ipAddress, shortNameOf(*chosen)});
    if (_s.checkIfShowFileIsPlaying) _s.checkIfShowFileIsPlaying(chosen->nodeId.mac, this);
}

std::vector<ShowPlaybackFileInfo> PlaybackFileListState::infos() const {
    std::vector<ShowPlaybackFileInfo> out;
    if (_files && _files->value())
        for (const auto& r : *_files->value())
            out.push_back(PlaybackFileSnapshotToEntity::toEntity(r));
    return out;
}

QVariantList PlaybackFileListState::rows() const {
    QVariantList out;
    const auto& st = _player->state();
    for (const auto& i : infos()) {
        QVariantMap m = recordingRowOf(i);
        m.insert(QStringLiteral("playing"),
                 st.isPlaying && st.recordingFile.filename == i.filename);
        out << m;
    }
    return out;
}

bool PlaybackFileListState::loading() const {
    return _files && _files->loading();
}
bool PlaybackFileListState::hasError() const {
    return _files && _files->hasError();
}
QVariantList PlaybackFileListState::devices() const {
    return recordingDeviceChoices(*_registry);
}
QString PlaybackFileListState::deviceMac() const {
    return _player->state().device.mac.toString();
}
int PlaybackFileListState::deviceIndex() const {
    const auto list = devices();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].toMap().value(QStringLiteral("mac")).toString() == deviceMac()) return i;
    return -1;
}
int PlaybackFileListState::signalStrength() const {
    if (deviceIndex() < 0) return 0;
    const auto node = nodeOf(_s.container, _player->state().device.mac);
    return node ? node->signalStrength : 0;
}
bool PlaybackFileListState::barVisible() const {
    return _player->state().recordingFile.totalTime > 0 || !_player->state().error.isEmpty();
}
QString PlaybackFileListState::playerTitle() const {
    return _player->state().recordingFile.title;
}
bool PlaybackFileListState::isPlaying() const {
    return _player->state().isPlaying;
}
bool PlaybackFileListState::isRepeating() const {
    return _player->state().isRepeating;
}
QString PlaybackFileListState::playerError() const {
    return _player->state().error;
}

void PlaybackFileListState::afterRegistryChange() {
    const Mac mac = _player->state().device.mac;
    if (mac != Mac::broadcast && !nodeOf(_s.container, mac)) _player->resetDevice();
    emit devicesChanged();
    emit playerChanged();
}

void PlaybackFileListState::afterPlayerChange() {
    const auto& st = _player->state();
    if (_upload) {
        const auto info = _player->extractShowInfo();
        _upload->setTarget(info.value_or(ShowPlaybackFileInfo(QString())), st.device.mac);
    }
    // The bar follows play and stop: it runs on from where it stands while playing.
    if (st.isPlaying && !_wasPlaying) runProgress(_progress);
    if (!st.isPlaying && _wasPlaying) _progressTimer.cancel();
    _wasPlaying = st.isPlaying;
    emit playerChanged();
    emit rowsChanged();
}

void PlaybackFileListState::setProgress(double p) {
    if (p == _progress) return;
    _progress = p;
    emit progressChanged();
}

void PlaybackFileListState::runProgress(double from) {
    _progressFrom = from;
    _progressStartMs = nowMs();
    setProgress(from);
    _progressTimer = clock().periodic(kProgressTick, [this] { tickProgress(); });
}

void PlaybackFileListState::tickProgress() {
    const qint64 total = _player->state().recordingFile.totalTime;
    if (total <= 0) return;
    const double p = _progressFrom + double(nowMs() - _progressStartMs) / double(total);
    if (p < 1.0) return setProgress(p);
    // The end of the bar ends play, or with repeat on starts it again from the start frame.
    _progressTimer.cancel();
    if (_player->state().isRepeating) {
        _wasPlaying = false;
        _player->play();
        runProgress(0.0);
        _wasPlaying = true;
    } else {
        setProgress(0.0);
        _player->stop();
    }
}

void PlaybackFileListState::selectDevice(int index) {
    const auto list = devices();
    if (index < 0 || index >= list.size()) return;
    const auto mac = Mac::tryParse(list[index].toMap().value(QStringLiteral("mac")).toString());
    if (!mac) return;
    const auto node = nodeOf(_s.container, *mac);
    _player->switchDevice(
        DeviceModel{*mac, node ? node->ipAddress : std::nullopt,
                    list[index].toMap().value(QStringLiteral("name")).toString()});
    if (_s.checkIfShowFileIsPlaying) _s.checkIfShowFileIsPlaying(*mac, this);
}

void PlaybackFileListState::playRow(int index) {
    const auto list = infos();
    if (index < 0 || index >= int(list.size())) return;
    const auto& st = _player->state();
    const auto& row = list[std::size_t(index)];
    if (st.isPlaying && st.recordingFile.metaDataID == qint64(row.id)) {
        _progressTimer.cancel();
        setProgress(0.0);
        _player->clear();
        return;
    }
    _progressTimer.cancel();
    setProgress(0.0);
    _wasPlaying = false;
    _player->initiate(row);
}

void PlaybackFileListState::openDetails(int index) {
    const auto list = infos();
    if (index < 0 || index >= int(list.size()) || !_s.push) return;
    const auto& i = list[std::size_t(index)];
    _s.push(kDetailsRoute, {{QStringLiteral("file"), recordingRowOf(i)}});
}

void PlaybackFileListState::uploadRow(int index) {
    const auto list = infos();
    if (index < 0 || index >= int(list.size())) return;
    _upload->setTarget(list[std::size_t(index)], _player->state().device.mac);
    _upload->press();
}

void PlaybackFileListState::uploadCurrent() {
    _upload->setTarget(_player->extractShowInfo().value_or(
                           ShowPlaybackFileInfo(QStringLiteral("halloween_rattlers.opf"))),
                       _player->state().device.mac);
    _upload->press();
}

void PlaybackFileListState::addRecording() {
    if (!_s.push) return;
    _s.push(kRecordRoute, {});
    _recordPageOpen = _s.onStack && _s.onStack(kRecordRoute);
}

void PlaybackFileListState::afterRecordPageClosed() {
    // However the record page was left: the newest stored recording plays on the node.
    auto list = infos();
    if (list.empty()) return;
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.updatedOn.millisecondsSinceEpoch() > b.updatedOn.millisecondsSinceEpoch();
    });
    _progressTimer.cancel();
    setProgress(0.0);
    _wasPlaying = false;
    _player->initiate(list.front());
}

void PlaybackFileListState::openDeviceConfig() {
    if (_s.push)
        _s.push(QStringLiteral("device-configuration"), {{QStringLiteral("mac"), deviceMac()}});
}

void PlaybackFileListState::togglePlay() {
    if (_player->state().isPlaying) {
        _progressTimer.cancel();
        setProgress(0.0);
        _player->stop();
    } else {
        _player->play();
    }
}

void PlaybackFileListState::previous() {
    if (_progress <= 0.0) return;
    _player->seek(false);
    _progressTimer.cancel();
    const double at = _player->calculateProgressOfCurrentFrame(0);
    if (_player->state().isPlaying)
        runProgress(at);
    else
        setProgress(at);
}

void PlaybackFileListState::next() {
    _player->seek(true);
    _progressTimer.cancel();
    const double at = _player->calculateProgressOfCurrentFrame(0);
    if (_player->state().isPlaying)
        runProgress(at);
    else
        setProgress(at);
}

void PlaybackFileListState::toggleRepeat() {
    _player->toggleRepeat();
}

// ---- the record page ----

RecordPlaybackFileState::RecordPlaybackFileState(RecordingPageServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {
    _recording = _s.container->watch(playbackFileRecordingProvider);
    _registry = _s.container->read(discoveredNodesProvider);
    connect(_recording.get(), &PlaybackFileRecordingNotifier::changed, this,
            &RecordPlaybackFileState::changed);
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &RecordPlaybackFileState::devicesChanged);
}

RecordPlaybackFileState::~RecordPlaybackFileState() {
    if (_isRecording) _s.container->read(consoleRecordingProvider)->clearRecorder();
}

void RecordPlaybackFileState::start() {
    _recording->setService(
        std::make_unique<PlaybackFileRecordingService>(PlaybackFileRecording::empty()));
    getActiveDevice();
}

void RecordPlaybackFileState::getActiveDevice() {
    for (const auto& [id, node] : *_registry->state()) {
        const auto reply = node.primaryReply();
        if (!reply || !reply->isZazezevuDevice() || reply->zazezevuType() != kLegacyType) continue;
        _device = DeviceModel{id.mac, node.ipAddress, reply->shortName()};
        if (_s.checkIfShowFileIsPlaying) _s.checkIfShowFileIsPlaying(id.mac, this);
        emit changed();
        return;
    }
}

QString RecordPlaybackFileState::view() const {
    if (_isRecording) return QStringLiteral("recording");
    if (_recording->state().frameCount >= 1) return QStringLiteral("finished");
    return QStringLiteral("prompt");
}

QVariantList RecordPlaybackFileState::devices() const {
    return recordingDeviceChoices(*_registry);
}

int RecordPlaybackFileState::deviceIndex() const {
    const auto list = devices();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].toMap().value(QStringLiteral("mac")).toString() == deviceMac()) return i;
    return -1;
}

int RecordPlaybackFileState::signalStrength() const {
    const auto node = nodeOf(_s.container, _device.mac);
    return node ? node->signalStrength : 0;
}

void RecordPlaybackFileState::setShowPercentages(bool on) {
    if (on == _showPercentages) return;
    _showPercentages = on;
    emit changed();
}

int RecordPlaybackFileState::frameCount() const {
    return _recording->state().frameCount;
}

QString RecordPlaybackFileState::lengthText() const {
    return zazezevuMillisecondsToNiceString(_recording->state().totalTime);
}

void RecordPlaybackFileState::setTitle(const QString& t) {
    if (t == _title) return;
    _title = t;
    _recording->updateTitle(t);
}

void RecordPlaybackFileState::setNotes(const QString& n) {
    if (n == _notes) return;
    _notes = n;
    _recording->updateNotes(n);
}

void RecordPlaybackFileState::selectDevice(int index) {
    const auto list = devices();
    if (index < 0 || index >= list.size()) return;
    const auto m = list[index].toMap();
    const auto mac = Mac::tryParse(m.value(QStringLiteral("mac")).toString());
    if (!mac) return;
    const auto node = nodeOf(_s.container, *mac);
    _device = DeviceModel{*mac, node ? node->ipAddress : std::nullopt,
                          node ? shortNameOf(*node) : QStringLiteral("Unknown")};
    emit changed();
}

void RecordPlaybackFileState::startRecording() {
    if (_device.mac == Mac::broadcast) {
        if (_s.toast) _s.toast(QStringLiteral("No device selected"));
        return;
    }
    _recording->clearRecording();
    _savedRowId.reset();
    _savedFileName.clear();
    const int universe = universeOfNode(_s.container, _device.mac);
    const QByteArray start = mergedDmxValues(*_s.container, universe).value_or(QByteArray(512, 0));
    _recording->startRecording(start);
    // Every frame the old keypad console sends to the node is offered to the recording.
    QPointer<PlaybackFileRecordingNotifier> holder(_recording.get());
    _s.container->read(consoleRecordingProvider)->setRecorder([holder](const QByteArray& dmx) {
        if (holder) holder->addFrameFromDMX(dmx);
    });
    _isRecording = true;
    emit changed();
}

void RecordPlaybackFileState::stopRecording() {
    _s.container->read(consoleRecordingProvider)->clearRecorder();
    _isRecording = false;
    _recording->stopRecording();
    emit changed();
}

void RecordPlaybackFileState::restart() {
    _recording->clearRecording();
    _title.clear();
    _notes.clear();
    _savedRowId.reset();
    _savedFileName.clear();
    emit changed();
}

bool RecordPlaybackFileState::canLeaveAtOnce() const {
    return _recording->state().frameCount < 1;
}

void RecordPlaybackFileState::leave() {
    if (!canLeaveAtOnce()) _recording->clearRecording();
    if (_s.pop) _s.pop();
}

void RecordPlaybackFileState::openDeviceConfig() {
    if (_s.push)
        _s.push(QStringLiteral("device-configuration"), {{QStringLiteral("mac"), deviceMac()}});
}

QString RecordPlaybackFileState::defaultTitle(qint64 initialTimeMs) {
    const QDate d = QDateTime::fromMSecsSinceEpoch(initialTimeMs).toLocalTime().date();
    return QLocale(QLocale::English).toString(d, QStringLiteral("MMM d, yyyy")) +
           QStringLiteral(" Show");
}

QFuture<void> RecordPlaybackFileState::save() {
    if (_saving) return QtFuture::makeReadyFuture();
    const PlaybackFileRecording& rec = _recording->state();
    QString title = _title.trimmed();
    if (title.isEmpty()) title = defaultTitle(rec.initialTime);
    // A retry after a failed save keeps the name it chose; a new save picks a name no file
    // in the folder and no stored row uses yet.
    QString fileName = _savedFileName;
    if (fileName.isEmpty()) {
        std::set<QString> used;
        auto files = _s.container->read(playbackFileSnapshotStreamProvider);
        if (files->value())
            for (const auto& r : *files->value())
                used.insert(r.filename.toLower());
        fileName = uniqueRecordingFileName(recordingStemOf(title), [&used](const QString& n) {
            return used.count(n.toLower()) || QFileInfo::exists(recordingFilePath(n));
        });
    }
    ShowPlaybackFileInfo info(fileName);
    info.id = int(_savedRowId.value_or(0));
    info.title = title;
    info.recordingLength = int(rec.totalTime);
    info.frameCount = rec.frameCount;
    info.notes = _notes.trimmed();
    // The row's creation date is when the recording was made.
    info.creationDate = rec.initialTime;

    PlaybackFileRecording out = rec;
    out.filename = fileName;
    out.metaDataID = _savedRowId;
    const QByteArray bytes = out.toZazezevuPlaybackFile();
    _saving = true;
    emit changed();
    return _guard
        .on(runOnPool<QString>([fileName, bytes] {
            QString error;
            if (!writeRecordingFileAtomically(fileName, bytes, &error))
                throw std::runtime_error(error.toStdString());
            return fileName;
        }))
        .then([this, info](const QString& name) { afterFileWritten(name, info); })
        .onFailed([this](const std::exception& e) { failSave(QString::fromUtf8(e.what())); });
}

void RecordPlaybackFileState::afterFileWritten(const QString& fileName,
                                               const ShowPlaybackFileInfo& info) {
    _savedFileName = fileName;
    _guard.on(storeRecordingInfo(*_s.container, info))
        .then([this, fileName](const PlaybackFileSnapshot& row) { afterRowStored(row, fileName); })
        .onFailed([this](const std::exception& e) { failSave(QString::fromUtf8(e.what())); });
}

void RecordPlaybackFileState::afterRowStored(const PlaybackFileSnapshot& row,
                                             const QString& fileName) {
    _savedRowId = row.localId;
    if (_s.uploadToCloud) _s.uploadToCloud(recordingFilePath(fileName), fileName);
    _saving = false;
    _title.clear();
    _notes.clear();
    _savedRowId.reset();
    _savedFileName.clear();
    _recording->clearRecording();
    emit changed();
    emit saved();
    if (_s.popUntil) _s.popUntil(kListRoute);
}

void RecordPlaybackFileState::failSave(const QString& message) {
    _saving = false;
    Logs::error.print(QStringLiteral("Error saving recording"),
                      {.error = message, .name = kLogger});
    if (_s.toast) _s.toast(QStringLiteral("Error saving recording: ") + message);
    emit changed();
    emit saveFailed(message);
}

// ---- the details page ----

PlaybackFileDetailsState::PlaybackFileDetailsState(ShowPlaybackFileInfo info,
                                                   RecordingPageServices services, QObject* parent)
    : QObject(parent), _info(std::move(info)), _s(std::move(services)) {
    _titleField = _storedTitle = _info.title;
    _notesField = _storedNotes = _info.notes;
}

QString PlaybackFileDetailsState::recordedOn() const {
    // When the recording was made; rows from before the date was kept fall back to their
    // last change.
    const qint64 ms =
        _info.creationDate > 0 ? _info.creationDate : _info.updatedOn.millisecondsSinceEpoch();
    const QDate d = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
}

QString PlaybackFileDetailsState::lengthText() const {
    return zazezevuMillisecondsToNiceString(_info.recordingLength);
}

void PlaybackFileDetailsState::toggleEditMode() {
    const auto f = recordingFormOf(*_s.container, fileId());
    _notesField = f ? f->notes : _info.notes;
    _titleField = f ? f->title : _info.title;
    _editing = !_editing;
    emit changed();
}

void PlaybackFileDetailsState::saveOrEdit() {
    if (!canEdit()) return;
    if (!_editing) return toggleEditMode();
    const QString t = _titleField.trimmed();
    const QString n = _notesField.trimmed();
    if (t == _info.title && n == _info.notes) return toggleEditMode();
    const std::optional<QString> newTitle =
        t != _info.title ? std::optional<QString>(t) : std::nullopt;
    const std::optional<QString> newNotes =
        n != _info.notes ? std::optional<QString>(n) : std::nullopt;
    _info.title = t;
    _info.notes = n;
    // Not awaited: the page shows the new values at once and takes them back if refused.
    const int save = ++_saves;
    _guard.on(renameRecording(*_s.container, fileId(), newTitle, newNotes, t, n))
        .then([this, t, n](const PlaybackFileSnapshot&) {
            // The store's worker writes in order: the last save to land is what it holds.
            _storedTitle = t;
            _storedNotes = n;
        })
        .onFailed([this, save](const std::exception& e) {
            QString message = QString::fromUtf8(e.what());
            if (message.isEmpty()) message = QStringLiteral("unknown error");
            renameFailed(save, message);
        });
    toggleEditMode();
}

void PlaybackFileDetailsState::renameFailed(int save, const QString& message) {
    Logs::error.print(QStringLiteral("Error renaming recording"),
                      {.error = message, .name = kLogger});
    // The store's own words (with its SQL) are for the log, not the screen.
    if (_s.toast) _s.toast(QStringLiteral("Could not save your changes to this recording."));
    // A later save decides what is shown once it lands.
    if (save != _saves) return;
    _info.title = _storedTitle;
    _info.notes = _storedNotes;
    restoreRecordingForm(*_s.container, fileId(), _storedTitle, _storedNotes);
    // Fields being edited again keep what the user is typing.
    if (!_editing) {
        _titleField = _storedTitle;
        _notesField = _storedNotes;
    }
    emit changed();
}

void PlaybackFileDetailsState::deleteRecording() {
    if (!canEdit()) return;
    // The row goes (queued for the cloud); the file stays in the folder.
    deleteRecordingRow(*_s.container, fileId());
    back();
}

void PlaybackFileDetailsState::back() {
    if (_s.pop) _s.pop();
}

// ---- the node cards ----

RecordingNodeCardsState::RecordingNodeCardsState(Mac mac, RecordingPageServices services,
                                                 QObject* parent)
    : QObject(parent), _mac(std::move(mac)), _s(std::move(services)) {
    _registry = _s.container->read(discoveredNodesProvider);
    _player = new ShowPlayerCardState(_mac, showPlayerServices(*_s.container, _s), this);
    _broadcast = new BroadcastShowPlayerCardState(showPlayerServices(*_s.container, _s), this);
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, _player,
            &ShowPlayerCardState::nodeChanged);
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &RecordingNodeCardsState::devicesChanged);
    if (_s.onRoutesChanged)
        _routes = _s.onRoutesChanged(this, [this] {
            const bool open = _s.onStack && _s.onStack(kListRoute);
            if (_listOpen && !open) _player->listClosed();
            _listOpen = open;
        });
}

QVariantList RecordingNodeCardsState::devices() const {
    return recordingDeviceChoices(*_registry);
}

void RecordingNodeCardsState::viewRecordings() {
    if (_s.push) _s.push(kListRoute, {{QStringLiteral("mac"), _mac.toString()}});
    _listOpen = _s.onStack && _s.onStack(kListRoute);
}

void RecordingNodeCardsState::openNode(const QString& mac) {
    if (_s.push) _s.push(kCardsRoute, {{QStringLiteral("mac"), mac}});
}

} // namespace kl
