/*
 * Turns the node's last reported player state into what the card shows, and button presses into
 * commands. The getters read info() afresh, so a press changes nothing on screen until the node
 * has answered. A press goes through fire(), which sends the command and arms a delayed update();
 * the reply then reaches the card through nodeChanged(), which makes the bindings read again.
 * Polling begins with start(). The broadcast card shares the command codes but holds no node
 * state.
 */
#include "Controllers/PlaybackFile/show_player_card.h"

#include "Controllers/Helpers/legacy_node_state.h"
#include "Controllers/PlaybackFile/playback_file_upload.h"
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Models/Data/artnet/profiles/proprietary_node_info.h"

namespace kl {
namespace {
constexpr int kPlay = 192;
constexpr int kStop = 194;
constexpr int kFrame = 199;
constexpr int kRepeat = 202;
constexpr int kPlayOnStart = 203;
} // namespace

ShowPlayerCardState::ShowPlayerCardState(Mac mac, ShowPlayerServices services, QObject* parent)
    : QObject(parent), _mac(std::move(mac)), _s(std::move(services)) {}

void ShowPlayerCardState::start() {
    loadShows();
    _tickTimer = clock().periodic(kPollPeriod, [this] { tick(); });
}

// Gives a copy, or nothing when the node is unknown, has no proprietary info or carries that of
// another kind of node. The callers then fall back to off, 0 or a fixed text.
std::optional<DravoNodeInfo> ShowPlayerCardState::info() const {
    const auto node = _s.node ? _s.node(_mac) : std::nullopt;
    if (!node || !node->proprietaryInfo) return std::nullopt;
    if (const auto* d = std::get_if<DravoNodeInfo>(&*node->proprietaryInfo)) return *d;
    return std::nullopt;
}

QString ShowPlayerCardState::message() const {
    const auto i = info();
    if (!i) return QStringLiteral("No device info available");
    // Tested before the player, so this text wins while the node records, even if playerMode is 2.
    if (i->uiState == 18) return QStringLiteral("Recording new file...");
    if (i->playerMode == 2)
        return QStringLiteral("Currently playing: ") + (_current ? _current->title : i->fileName);
    return QStringLiteral("No recording file set!");
}

bool ShowPlayerCardState::hasShow() const {
    const auto i = info();
    return i && i->playerMode == 2;
}
bool ShowPlayerCardState::repeat() const {
    const auto i = info();
    return i && i->repeat;
}
bool ShowPlayerCardState::playing() const {
    const auto i = info();
    return i && i->playerState == 0;
}
bool ShowPlayerCardState::started() const {
    const auto i = info();
    return i && i->currentTime >= 1;
}
bool ShowPlayerCardState::playOnStart() const {
    const auto i = info();
    return i && i->playOnStart;
}
double ShowPlayerCardState::progress() const {
    const auto i = info();
    if (!i || i->playerMode != 2 || i->currentTime == 0 || i->playerState == 1) return 0.0;
    // A length of 0 counts as full once the time has moved, which also keeps the division from
    // meeting a zero. Otherwise 30 of 120 gives 0.25, and a time past the length stays at 1.0.
    if (i->recordingLength == 0) return 1.0;
    return std::min(1.0, double(i->currentTime) / double(i->recordingLength));
}

// Without a known node the burst still goes out, with neither address nor target, and the refresh
// is armed all the same.
void ShowPlayerCardState::fire(int action, const QString& member, int value) {
    const auto node = _s.node ? _s.node(_mac) : std::nullopt;
    if (_s.sendBurst)
        _s.sendBurst(3, legacyCommandPacket(action, member, value),
                     node ? node->ipAddress : std::nullopt,
                     node ? std::optional<NodeId>(node->nodeId) : std::nullopt);
    // Finished refreshes are dropped as new ones are armed.
    std::erase_if(_refreshes, [](const Timer& t) { return !t.active(); });
    // Kept in a list, so a second press within the delay arms its own refresh beside the first
    // one.
    _refreshes.push_back(clock().singleShot(kRefreshDelay, [this] { update(); }));
}

void ShowPlayerCardState::update() {
    const auto node = _s.node ? _s.node(_mac) : std::nullopt;
    if (_s.sendBurst)
        _s.sendBurst(1, ArtnetPollPacket().udpPacket(), node ? node->ipAddress : std::nullopt,
                     node ? std::optional<NodeId>(node->nodeId) : std::nullopt);
}

void ShowPlayerCardState::tick() {
    const auto i = info();
    // Judged by the last reply: once that reports a stopped player the ticks send nothing, until
    // another reply reports a running one.
    if (i && checkIdleUIState(i->uiState) && i->playerState == 0 && i->playerMode == 2) update();
}

void ShowPlayerCardState::loadShows() {
    if (!_s.recordings) return;
    _guard.on(_s.recordings()).then([this](std::vector<ShowPlaybackFileInfo> list) {
        _shows = std::move(list);
        // Cleared before matching, so a show that is not among the recordings falls back to the
        // node's own file name in message(). Of two recordings with the same title the first is
        // taken.
        _current.reset();
        if (const auto i = info(); i && i->playerMode == 2)
            for (const auto& r : *_shows)
                if (r.title == i->fileName) {
                    _current = r;
                    break;
                }
        emit changed();
    });
}

void ShowPlayerCardState::pressRepeat() {
    // The inverse of what the node last reported, not of the last press.
    fire(kRepeat, QStringLiteral("Value"), repeat() ? 0 : 1);
}
void ShowPlayerCardState::pressStop() {
    fire(kStop);
}
void ShowPlayerCardState::pressPrevious() {
    const auto i = info();
    const int scene = i ? int(i->currentScene) : 0;
    // Scene 5 goes to 4; scene 1, scene 0 or no info goes to 0. There is no wrap to the last
    // scene.
    fire(kFrame, QStringLiteral("Frame"), scene > 1 ? scene - 1 : 0);
}
void ShowPlayerCardState::pressPlay() {
    // A toggle: while the node reports playing, it sends the same command as pressStop().
    fire(playing() ? kStop : kPlay);
}
void ShowPlayerCardState::pressNext() {
    const auto i = info();
    const int scene = i ? int(i->currentScene) : 0;
    const int count = i ? int(i->lastScene) : 0;
    // lastScene is the highest scene number: with 7, scene 6 goes to 7 and scene 7 goes back to 0.
    fire(kFrame, QStringLiteral("Frame"), scene == count ? 0 : scene + 1);
}
void ShowPlayerCardState::pressAutoPlay() {
    fire(kPlayOnStart, QStringLiteral("Value"), playOnStart() ? 0 : 1);
}
void ShowPlayerCardState::openList() {
    if (_s.openList) _s.openList(_mac);
}
void ShowPlayerCardState::listClosed() {
    loadShows();
    update();
}

void BroadcastShowPlayerCardState::fire(int action) {
    const auto to = _s.broadcastAddress ? _s.broadcastAddress() : std::nullopt;
    // Only to the broadcast address: a node's own address never gets a play-all.
    if (_s.sendBurst && to) _s.sendBurst(3, legacyCommandPacket(action), to, std::nullopt);
}
void BroadcastShowPlayerCardState::playAll() {
    fire(kPlay);
}
void BroadcastShowPlayerCardState::stopAll() {
    fire(kStop);
}

} // namespace kl
