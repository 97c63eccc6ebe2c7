#include "Pages/Settings/user_settings.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/route_info.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Pages/Settings/midi_ble_pairing_sheet.h"
#include "Providers/core/state_container.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_position.h"
#include "Providers/network/timecode_settings.h"
#include "Views/Decorations/kl_colors.h"

#include <QDateTime>
#include <algorithm>
#include <set>

namespace kl {

namespace {
const LogArgs settingsLog{.name = QStringLiteral("UserSettings")};

QString errorText(QFuture<void> f) {
    try {
        f.waitForFinished();
        return {};
    } catch (const std::exception& e) {
        const QString t = QString::fromUtf8(e.what());
        return t.isEmpty() ? QStringLiteral("unknown error") : t;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

template <class T> QString errorText(QFuture<T>& f, std::optional<T>& out) {
    try {
        out = f.result();
        return {};
    } catch (const std::exception& e) {
        const QString t = QString::fromUtf8(e.what());
        return t.isEmpty() ? QStringLiteral("unknown error") : t;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool newestFirst(const HomePreview& a, const HomePreview& b) {
    const DateTime zero = DateTime::utc(0);
    return b.updatedOn.value_or(zero) < a.updatedOn.value_or(zero);
}

const TimecodeDropoutBehavior kDropouts[] = {
    TimecodeDropoutBehavior::hold, TimecodeDropoutBehavior::freeRun, TimecodeDropoutBehavior::stop};
const char* const kDropoutExplanations[] = {
    "Freeze the show on its current look until timecode comes back, then continue. Lights "
    "stop when the audio stops.",
    "Keep the show running at normal speed and re-sync when timecode returns. Never stalls a "
    "live show.",
    "Halt and reset the show on a sustained dropout."};
} // namespace

// ---- fixed texts and tables ----

namespace user_settings {

const std::vector<Choice>& flushChoices() {
    static const std::vector<Choice> c{{QStringLiteral("16 ms (~60 fps)"), 16},
                                       {QStringLiteral("25 ms (~40 fps)"), 25},
                                       {QStringLiteral("33 ms (~30 fps)"), 33},
                                       {QStringLiteral("50 ms (~20 fps)"), 50}};
    return c;
}

const std::vector<Choice>& refreshChoices() {
    static const std::vector<Choice> c{{QStringLiteral("20 ticks (~0.5 s)"), 20},
                                       {QStringLiteral("40 ticks (~1 s)"), 40},
                                       {QStringLiteral("80 ticks (~2 s)"), 80},
                                       {QStringLiteral("Off"), 0}};
    return c;
}

const std::vector<Choice>& minHoldChoices() {
    static const std::vector<Choice> c = [] {
        std::vector<Choice> out{{QStringLiteral("Off"), 0}};
        for (int ms : {50, 100, 150, 200, 300, 500})
            out.push_back({QStringLiteral("%1 ms").arg(ms), ms});
        return out;
    }();
    return c;
}

const std::vector<Choice>& channelChoices() {
    static const std::vector<Choice> c = [] {
        std::vector<Choice> out{{QStringLiteral("Any"), 0}};
        for (int ch = 1; ch <= 16; ++ch)
            out.push_back({QStringLiteral("Ch %1").arg(ch), ch});
        return out;
    }();
    return c;
}

QString midiDeviceTypeLabel(const QString& type) {
    if (type == QLatin1String("serial")) return QStringLiteral("USB");
    if (type == QLatin1String("ble")) return QStringLiteral("Bluetooth");
    if (type == QLatin1String("network")) return QStringLiteral("Network");
    if (type == QLatin1String("virtual") || type == QLatin1String("ownVirtual"))
        return QStringLiteral("Virtual");
    return QStringLiteral("MIDI");
}

QString engineDescription() {
    // Tracking keeps values: with it on, a channel that the next frame does not name holds
    // its last value (the older "clear unused channels" wording said the reverse).
    return QStringList{
        QStringLiteral("'Show %': Changing this will make it so any DMX sliders will show a "
                       "percentage, rather than a DMX value."),
        QStringLiteral("'Enable tracking': When enabled, channels that are present in one show "
                       "frame but absent in the next keep their last value, and releasing a "
                       "cue leaves the values it set. When disabled, those channels are zeroed "
                       "on transition."),
        QStringLiteral("'Broadcast DMX to unrouted universes': When enabled, DMX data for "
                       "universes without a discovered device will be broadcast to the entire "
                       "network. Useful when a device doesn't respond to poll requests."),
        QStringLiteral("'Flush Interval': How often DMX frames are sent over the network. "
                       "Lower values are smoother but use more bandwidth."),
        QStringLiteral("'Full Refresh': How often all active universes are retransmitted to "
                       "compensate for dropped UDP packets. Lower values are more reliable on "
                       "flaky WiFi but increase traffic."),
        QStringLiteral("'Silence Network Notifications': Hide popups about network changes and "
                       "connection issues. Reconnection and recovery still happen "
                       "automatically in the background.")}
        .join(QStringLiteral("\n\n"));
}

QString timecodeDescription() {
    return QStringList{
        QStringLiteral("'Transport': how timecode reaches Kelvora \u2014 Art-Net (OpTimeCode "
                       "packets over the lighting network) or MIDI Timecode (MTC) from a "
                       "network MIDI session, USB, or virtual MIDI endpoint."),
        QStringLiteral("'Source': which Art-Net device's timecode Kelvora follows. Choose 'Any "
                       "source' to accept timecode from any sender."),
        QStringLiteral("The live readout shows the timecode currently being received "
                       "(HH:MM:SS:FF) and its frame rate."),
        QStringLiteral("'On dropout' decides what a chasing show does when the audio stops or "
                       "timecode drops out:\n\u2022 Hold until it resumes: ") +
            QLatin1String(kDropoutExplanations[0]) +
            QStringLiteral("\n\u2022 Keep playing & re-lock: ") +
            QLatin1String(kDropoutExplanations[1]) + QStringLiteral("\n\u2022 Stop the show: ") +
            QLatin1String(kDropoutExplanations[2])}
        .join(QStringLiteral("\n\n"));
}

QString midiDescription() {
    return QStringList{
        QStringLiteral("MIDI control lets a MIDI foot pedal, keyboard or controller trigger the "
                       "panel: fire scenes, step a chase, blackout, and so on. It is off until "
                       "you turn it on here, and while it is off Kelvora holds no MIDI "
                       "connections."),
        QStringLiteral("'Devices' lists every MIDI source the system can see: USB controllers "
                       "plugged into this device, virtual MIDI ports from other apps, and "
                       "network MIDI sessions. Switch one on to connect it; Kelvora remembers "
                       "it and reconnects when it reappears."),
        QStringLiteral("'Network MIDI' (iPhone and iPad) advertises this device as a network "
                       "MIDI session so a Mac (Audio MIDI Setup) or a DAW can send MIDI to it "
                       "over Wi-Fi."),
        QStringLiteral("'Pair a Bluetooth MIDI device' scans for Bluetooth LE MIDI pedals and "
                       "controllers. Pairing happens in that sheet, not in the system Settings "
                       "app."),
        QStringLiteral("'Listen on channel' ignores messages from every other MIDI channel. "
                       "Leave it on 'Any' unless another device shares the same connection."),
        QStringLiteral("'Last MIDI message' shows the most recent message received, so you can "
                       "confirm a pedal is talking to Kelvora before mapping it.")}
        .join(QStringLiteral("\n\n"));
}

QString syncDescription() {
    return QStringLiteral(
        "By default we save everything locally to your device. Then if you're online you can "
        "save your changes from the main menu. This uploads your data to the cloud so that if "
        "you switch devices, or something happens to your current device, your data will be "
        "safe and ready to sync back down to the new device.\nIf somehow your data becomes "
        "corrupt refreshing the cache might help.");
}

std::vector<SourceCandidate>
timecodeSourceItems(const std::vector<std::pair<QString, QString>>& addressAndShortName,
                    const QString& selected) {
    std::vector<SourceCandidate> candidates;
    std::set<QString> seen;
    for (const auto& [address, shortName] : addressAndShortName) {
        if (address.isEmpty() || !seen.insert(address).second) continue;
        const QString name = shortName.trimmed();
        candidates.push_back(
            {address, name.isEmpty() ? address : name + QStringLiteral(" (") + address + ')'});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.label.compare(b.label, Qt::CaseInsensitive) < 0;
    });
    if (!selected.isEmpty() && !seen.count(selected))
        candidates.push_back({selected, selected + QStringLiteral(" (not seen)")});
    candidates.insert(candidates.begin(), {QString(), QStringLiteral("Any source")});
    return candidates;
}

QString uploadProgressText(int processed, int total) {
    if (total < 1) return QStringLiteral("Saving...");
    return QStringLiteral("Saving... (%1/%2)").arg(processed).arg(total);
}

double uploadProgressValue(int processed, int total) {
    if (total < 1) return -1;
    return std::clamp(double(processed) / total, 0.0, 1.0);
}

namespace {
int completedCount(const InitialDownloadState& s) {
    return int(std::count_if(s.statuses.begin(), s.statuses.end(), [](const auto& e) {
        return e.second == EntityDownloadStatus::completed;
    }));
}
} // namespace

QString resyncProgressText(const InitialDownloadState& s) {
    const int completed = completedCount(s);
    if (s.ingestingLabel) return QStringLiteral("Saving data...");
    const bool inProgress = std::any_of(s.statuses.begin(), s.statuses.end(), [](const auto& e) {
        return e.second == EntityDownloadStatus::inProgress;
    });
    if (inProgress)
        return QStringLiteral("Downloading... (%1/%2)").arg(completed).arg(downloadEntityCount);
    if (completed < 1) return QStringLiteral("Preparing...");
    return QStringLiteral("%1/%2 complete").arg(completed).arg(downloadEntityCount);
}

double resyncProgressValue(const InitialDownloadState& s) {
    if (s.ingestingLabel) return -1;
    return std::min(1.0, double(completedCount(s)) / downloadEntityCount);
}

} // namespace user_settings

using namespace user_settings;

// ---- the state ----

UserSettingsState::UserSettingsState(UserSettingsServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {}

UserSettingsState::UserSettingsState(QObject* parent)
    : UserSettingsState(defaultUserSettingsServices(), parent) {}

UserSettingsState::~UserSettingsState() = default;

void UserSettingsState::start() {
    if (_started) return;
    _started = true;
    if (_s.productVersion) {
        _version = _s.productVersion().section(QLatin1Char('+'), 0, 0);
        emit accountChanged();
    }
    watchHolders();
    loadLists();
    if (_s.watchPreviews) _s.watchPreviews(this, [this] { loadLists(); });
    loadPreferences();
    loadUser();
    if (_s.isOnline) _online = _s.isOnline();
    if (_s.watchConnection)
        _s.watchConnection(this, [this](bool online) {
            if (online == _online) return;
            _online = online;
            emit syncChanged();
        });
    if (_s.watchProgress) _s.watchProgress(this, [this] { emit syncChanged(); });
    // The readout redraws on its own, so "Locked" turns "Stale" without a new frame.
    if (_position)
        _readoutTimer = clock().periodic(kReadoutPeriod, [this] { emit readoutChanged(); });
    emit syncChanged();
}

void UserSettingsState::watchHolders() {
    ProviderContainer* c = _s.container;
    if (!c) return;
    _midi = c->read(midiEngineProvider);
    _transport = c->read(timecodeTransportSelectionProvider);
    _source = c->read(timecodeSourceProvider);
    _dropout = c->read(timecodeDropoutProvider);
    _mtc = c->read(midiTimecodeProvider);
    _position = c->read(timecodePositionProvider);
    auto nodes = c->read(discoveredNodesProvider);
    _nodes = nodes;
    auto tc = [this] { emit timecodeChanged(); };
    connect(_midi.get(), &MidiEngine::stateChanged, this, [this] { emit midiChanged(); });
    connect(_transport.get(), &TimecodeTransportSelection::changed, this, tc);
    connect(_source.get(), &TimecodeSource::changed, this, tc);
    connect(_dropout.get(), &TimecodeDropout::changed, this, tc);
    connect(_mtc.get(), &MidiTimecode::stateChanged, this, tc);
    connect(nodes.get(), &DiscoveredNodesNotifier::changed, this, tc);
    connect(_position.get(), &TimecodePosition::changed, this, [this] { emit readoutChanged(); });
}

void UserSettingsState::loadUser() {
    if (!_s.currentUser) return;
    auto u = _s.currentUser();
    if (!u) return; // the account card keeps its spinner
    _user = std::move(u);
    emit accountChanged();
    if (!_s.reloadUser) return;
    _guard.on(_s.reloadUser()).then([this](QFuture<std::optional<AuthUser>> f) {
        std::optional<std::optional<AuthUser>> fresh;
        const QString error = errorText(f, fresh);
        // Offline or refused: the card keeps what it showed.
        if (!error.isEmpty() || !*fresh || (*fresh)->uid != _user->uid) return;
        _user = **fresh;
        emit accountChanged();
    });
}

void UserSettingsState::loadPreferences() {
    auto& p = preferences();
    p.sync(); // read again what other pages wrote
    if (p.contains(percentKey)) _showPercent = p.value(percentKey).toBool();
    if (p.contains(trackingKey))
        _tracking = p.value(trackingKey).toBool();
    else if (p.contains(staleClearKey))
        _tracking = !p.value(staleClearKey).toBool();
    if (p.contains(flushKey)) _flushMs = p.value(flushKey).toInt();
    if (p.contains(refreshKey)) _refreshTicks = p.value(refreshKey).toInt();
    if (p.contains(fallbackKey)) _fallback = p.value(fallbackKey).toBool();
    if (p.contains(silenceKey)) _silence = p.value(silenceKey).toBool();
    const QString key = QLatin1String(kHomepagePrefsKey);
    if (!p.contains(key)) {
        _prefs = HomepagePreferences::defaultPreferences();
    } else {
        try {
            _prefs = HomepagePreferences::preferencesFromJson(p.value(key).toString());
        } catch (const std::exception& e) {
            // A damaged choice shows the defaults; it is rewritten on the next change.
            Logs::warn.print(QStringLiteral("Stored home page preferences unreadable"),
                             {.error = QString::fromUtf8(e.what()), .name = settingsLog.name});
            _prefs = HomepagePreferences::defaultPreferences();
        }
    }
    _prefsLoaded = true;
    applyListSelection();
    emit settingsChanged();
    emit homepageChanged();
}

// ---- account ----

QString UserSettingsState::userSince() const {
    if (!_user || !_user->creationTimeMs) return {};
    return QDateTime::fromMSecsSinceEpoch(*_user->creationTimeMs)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd"));
}

bool UserSettingsState::nameShown() const {
    return _user && _user->displayName && *_user->displayName != QLatin1String("null null");
}

QString UserSettingsState::name() const {
    return nameShown() ? *_user->displayName : QString();
}

QString UserSettingsState::email() const {
    return _user ? _user->email.value_or(QString()) : QString();
}

void UserSettingsState::setDialog(const QString& d) {
    if (d == _dialog) return;
    _dialog = d;
    emit dialogChanged();
}

void UserSettingsState::toast(const QString& text, const QColor& color) {
    if (_s.toast) _s.toast(text, color);
}

void UserSettingsState::cancelDialog() {
    // A running deletion keeps its dialog; the progress dialogs cannot be dismissed.
    if (_dialog == QLatin1String("upload") || _dialog == QLatin1String("resync")) return;
    setDialog({});
}

void UserSettingsState::logout() {
    if (_busy) return;
    setDialog(QStringLiteral("logout"));
}

void UserSettingsState::confirmLogout() {
    if (_busy || _dialog != QLatin1String("logout")) return;
    setDialog({});
    _busy = true;
    _accountError.clear();
    emit dialogChanged();
    if (_s.expectSignOut) _s.expectSignOut(true);
    _guard.on(_s.signOut ? _s.signOut() : QtFuture::makeReadyFuture())
        .then([this](QFuture<void> f) {
            const QString error = errorText(f);
            if (!error.isEmpty()) {
                if (_s.expectSignOut) _s.expectSignOut(false);
                accountFailed(QStringLiteral("Log out failed: "), error);
                return;
            }
            afterSignedOut(true);
        });
}

void UserSettingsState::deleteAccount() {
    if (_busy) return;
    setDialog(QStringLiteral("delete"));
}

void UserSettingsState::confirmDeleteAccount() {
    if (_busy || _dialog != QLatin1String("delete")) return;
    _busy = true;
    _accountError.clear();
    emit dialogChanged();
    emit accountChanged();
    if (_s.expectSignOut) _s.expectSignOut(true);
    _guard
        .on(_s.deleteAccount ? _s.deleteAccount()
                             : QtFuture::makeExceptionalFuture(std::make_exception_ptr(
                                   std::runtime_error("account deletion unavailable"))))
        .then([this](QFuture<void> f) {
            const QString error = errorText(f);
            if (!error.isEmpty()) {
                // The account still exists: the session, the local rows and the dialog stay.
                if (_s.expectSignOut) _s.expectSignOut(false);
                accountFailed(QStringLiteral("Account deletion failed: "), error);
                return;
            }
            setDialog({});
            afterSignedOut(false);
        });
}

void UserSettingsState::accountFailed(const QString& what, const QString& error) {
    Logs::error.print(what + error, {.name = settingsLog.name});
    _busy = false;
    _accountError = what + error;
    emit dialogChanged();
    emit accountChanged();
    toast(_accountError, KLColors::red);
}

void UserSettingsState::afterSignedOut(bool clearShowBuffers) {
    // The sign-in page opens only once the local rows are gone, so the next account to sign
    // in on this device starts from an empty database.
    auto wipe = _s.wipeLocalData ? _s.wipeLocalData(clearShowBuffers) : QtFuture::makeReadyFuture();
    _guard.on(wipe).then([this](QFuture<void> f) {
        const QString error = errorText(f);
        if (!error.isEmpty()) {
            Logs::error.print(QStringLiteral("Local data wipe after sign-out failed"),
                              {.error = error, .name = settingsLog.name});
            toast(QStringLiteral("Could not clear the local data: ") + error, KLColors::red);
        }
        _busy = false;
        emit dialogChanged();
        if (_s.goToLogin) _s.goToLogin();
    });
}

void UserSettingsState::openTerms() {
    const QString base = _s.websiteUrl ? _s.websiteUrl() : QString();
    const QUrl url(base + QStringLiteral("/terms-and-conditions"));
    if (base.isEmpty() || !_s.openUrl || !_s.openUrl(url))
        toast(QStringLiteral("Could not launch a web pop-up. Please check that you are connected "
                             "to the internet."),
              QColor(Qt::black));
}

void UserSettingsState::openPrivacy() {
    const QString base = _s.websiteUrl ? _s.websiteUrl() : QString();
    const QUrl url(base + QStringLiteral("/privacy-policy"));
    if (base.isEmpty() || !_s.openUrl || !_s.openUrl(url))
        toast(QStringLiteral("Could not launch a web pop-up. Please check that you are connected "
                             "to the internet."),
              QColor(Qt::black));
}

void UserSettingsState::longPressVersion() {
    // The admin page decides for itself who may see it; this press is only the way in.
    if (!_s.routeExists || !_s.routeExists(QStringLiteral("drift-debug"))) {
        Logs::info.print(QStringLiteral("No admin page in this build"), {.name = settingsLog.name});
        return;
    }
    if (_s.push) _s.push(QStringLiteral("drift-debug"), int(RouteKind::slideUp));
}

void UserSettingsState::longPressUserSince() {
    if (!_s.routeExists || !_s.routeExists(QStringLiteral("icon-test"))) {
        Logs::info.print(QStringLiteral("No icon test page in this build"),
                         {.name = settingsLog.name});
        return;
    }
    if (_s.push) _s.push(QStringLiteral("icon-test"), int(RouteKind::slideUp));
}

// ---- engine and display ----

int UserSettingsState::flushIndex() const {
    const auto& c = flushChoices();
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i].value == _flushMs) return int(i);
    return 1; // 25 ms
}

int UserSettingsState::refreshIndex() const {
    const auto& c = refreshChoices();
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i].value == _refreshTicks) return int(i);
    return 1; // 40 ticks
}

namespace {
// The labels of a list of choices, in their order, for a drop-down.
template <class Choices> QStringList labelsOf(const Choices& choices) {
    QStringList out;
    for (const auto& c : choices)
        out << c.label;
    return out;
}
} // namespace

bool UserSettingsState::engineSettingsChanged() const {
    return _flushMs != 25 || _refreshTicks != 40 || !_fallback;
}

QStringList UserSettingsState::flushLabels() const {
    return labelsOf(flushChoices());
}

QStringList UserSettingsState::refreshLabels() const {
    return labelsOf(refreshChoices());
}

void UserSettingsState::writeBool(const QString& key, bool value) {
    auto& p = preferences();
    p.setValue(key, value);
    p.sync();
}

bool UserSettingsState::writeEnginePref(const QString& key, int value) {
    auto& p = preferences();
    p.setValue(key, value);
    p.sync();
    if (p.status() == QSettings::NoError) return true;
    Logs::warn.print(QStringLiteral("Failed to store ") + key, {.name = settingsLog.name});
    return false;
}

void UserSettingsState::setShowPercent(bool on) {
    preferences().sync();
    _showPercent = on;
    writeBool(percentKey, on);
    emit settingsChanged();
}

void UserSettingsState::setTrackingEnabled(bool on) {
    preferences().sync();
    _tracking = on;
    writeBool(trackingKey, on);
    emit settingsChanged();
}

void UserSettingsState::setSilenceNotifications(bool on) {
    preferences().sync();
    _silence = on;
    writeBool(silenceKey, on);
    emit settingsChanged();
}

void UserSettingsState::setBroadcastFallback(bool on) {
    _fallback = on;
    emit settingsChanged();
    if (_s.setBroadcastFallback) _s.setBroadcastFallback(on);
}

void UserSettingsState::chooseFlushInterval(int index) {
    const auto& c = flushChoices();
    if (index < 0 || index >= int(c.size())) return;
    _flushMs = c[index].value;
    emit settingsChanged();
    // The restarted worker reads its timing from the store: it must hold the value first.
    if (writeEnginePref(flushKey, _flushMs) && _s.restartEngine) _s.restartEngine();
}

void UserSettingsState::chooseFullRefresh(int index) {
    const auto& c = refreshChoices();
    if (index < 0 || index >= int(c.size())) return;
    _refreshTicks = c[index].value;
    emit settingsChanged();
    if (writeEnginePref(refreshKey, _refreshTicks) && _s.restartEngine) _s.restartEngine();
}

void UserSettingsState::resetEngineDefaults() {
    bool stored = writeEnginePref(mergeModeKey, 0);
    _flushMs = 25;
    _refreshTicks = 40;
    _fallback = true;
    emit settingsChanged();
    stored = writeEnginePref(flushKey, 25) && stored;
    stored = writeEnginePref(refreshKey, 40) && stored;
    if (_s.setBroadcastFallback) _s.setBroadcastFallback(true);
    if (stored && _s.restartEngine) _s.restartEngine();
}

// ---- timecode ----

int UserSettingsState::transportIndex() const {
    return _transport && _transport->state() == TimecodeTransport::midi ? 1 : 0;
}

QString UserSettingsState::timecodeSourceSelected() const {
    return _source ? _source->state() : QString();
}

std::vector<SourceCandidate> UserSettingsState::sourceItems() const {
    std::vector<std::pair<QString, QString>> known;
    if (auto* nodes = qobject_cast<DiscoveredNodesNotifier*>(_nodes.get())) {
        for (const auto& [id, node] : nodes->state()->entries()) {
            if (!node.ipAddress) continue;
            const auto reply = node.primaryReply();
            known.emplace_back(node.ipAddress->toString(), reply ? reply->shortName() : QString());
        }
    }
    return timecodeSourceItems(known, timecodeSourceSelected());
}

QStringList UserSettingsState::sourceLabels() const {
    QStringList out;
    for (const auto& c : sourceItems())
        out << c.label;
    return out;
}

int UserSettingsState::sourceIndex() const {
    const auto items = sourceItems();
    const QString selected = timecodeSourceSelected();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].value == selected) return int(i);
    return 0;
}

void UserSettingsState::chooseTransport(int index) {
    if (!_transport || index < 0 || index > 1) return;
    _transport->setTransport(index == 1 ? TimecodeTransport::midi : TimecodeTransport::artnet);
}

void UserSettingsState::chooseSource(int index) {
    const auto items = sourceItems();
    if (!_source || index < 0 || index >= int(items.size())) return;
    _source->setSource(items[index].value);
}

QStringList UserSettingsState::mtcDeviceLabels() const {
    QStringList out;
    if (!_mtc) return out;
    for (const auto& d : _mtc->state().devices)
        out << d.name + QStringLiteral(" (") + d.type + ')';
    return out;
}

int UserSettingsState::mtcDeviceIndex() const {
    if (!_mtc || !_mtc->state().connectedId) return -1;
    const auto& devices = _mtc->state().devices;
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i].id == *_mtc->state().connectedId) return int(i);
    return -1;
}

QString UserSettingsState::mtcDeviceHint() const {
    return !_mtc || _mtc->state().devices.empty() ? QStringLiteral("No devices")
                                                  : QStringLiteral("Select device");
}

QString UserSettingsState::mtcDeviceLine() const {
    if (!_mtc) return {};
    const auto& s = _mtc->state();
    if (s.error) return *s.error;
    if (s.connectedName) return QStringLiteral("Listening to ") + *s.connectedName;
    return {};
}

bool UserSettingsState::mtcDeviceLineError() const {
    return _mtc && _mtc->state().error.has_value();
}

void UserSettingsState::chooseMtcDevice(int index) {
    if (!_mtc) return;
    const auto& devices = _mtc->state().devices;
    if (index < 0 || index >= int(devices.size())) {
        _mtc->disconnect();
        return;
    }
    _mtc->connect(devices[index].id);
}

void UserSettingsState::rescanMtcDevices() {
    if (_mtc) _mtc->refreshDevices();
}

int UserSettingsState::dropoutIndex() const {
    if (!_dropout) return 1;
    for (int i = 0; i < 3; ++i)
        if (kDropouts[i] == _dropout->state()) return i;
    return 1;
}

QString UserSettingsState::dropoutExplanation() const {
    return QLatin1String(kDropoutExplanations[dropoutIndex()]);
}

void UserSettingsState::chooseDropout(int index) {
    if (!_dropout || index < 0 || index > 2) return;
    _dropout->setBehavior(kDropouts[index]);
}

QString UserSettingsState::readoutTitle() const {
    if (!_position || !_position->everReceived()) return QStringLiteral("--:--:--:--");
    return _position->state().formatted();
}

QString UserSettingsState::readoutDetail() const {
    const TimecodeState s = _position ? _position->state() : TimecodeState{};
    QString out = QString::number(s.fps, 'f', 2) + QStringLiteral(" fps");
    if (s.source) out += QStringLiteral("  \u00b7  ") + *s.source;
    out += s.stream != 0 ? QStringLiteral("  \u00b7  stream %1").arg(s.stream)
                         : QStringLiteral("  \u00b7  master");
    return out;
}

QString UserSettingsState::readoutStatus() const {
    if (!_position || !_position->everReceived()) return QStringLiteral("No signal");
    return _position->state().isFresh(clock().now()) ? QStringLiteral("Locked")
                                                     : QStringLiteral("Stale");
}

QColor UserSettingsState::readoutColor() const {
    const QString s = readoutStatus();
    if (s == QLatin1String("Locked")) return QColor(0x4C, 0xAF, 0x50);
    if (s == QLatin1String("Stale")) return QColor(0xFF, 0x98, 0x00);
    return KLColors::lightGrey;
}

// ---- MIDI control ----

bool UserSettingsState::midiEnabled() const {
    return _midi && _midi->controlEnabled();
}

QVariantList UserSettingsState::midiDevices() const {
    QVariantList out;
    if (!_midi) return out;
    for (const auto& d : _midi->state().devices)
        out << QVariantMap{{QStringLiteral("id"), d.id},
                           {QStringLiteral("name"), d.name},
                           {QStringLiteral("typeLabel"), midiDeviceTypeLabel(d.type)},
                           {QStringLiteral("connected"), d.connected}};
    return out;
}

QString UserSettingsState::midiError() const {
    return _midi ? _midi->errorText() : QString();
}

int UserSettingsState::channelIndex() const {
    const int ch = _midi ? _midi->channelFilter() : 0;
    return ch >= 0 && ch <= 16 ? ch : 0;
}

int UserSettingsState::minHoldIndex() const {
    const int ms = _midi ? _midi->minHoldMs() : 100;
    const auto& c = minHoldChoices();
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i].value == ms) return int(i);
    return 2; // 100 ms
}

QString UserSettingsState::lastMidiMessage() const {
    if (!_midi || !_midi->state().lastMessage) return QStringLiteral("Waiting for MIDI...");
    const auto& m = *_midi->state().lastMessage;
    QString out = m.description;
    if (m.channel) out += QStringLiteral("  ch %1").arg(*m.channel);
    out += QStringLiteral("  from ") + m.deviceName;
    out += QStringLiteral("  at ") + m.time.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    return out;
}

QStringList UserSettingsState::channelLabels() const {
    return labelsOf(channelChoices());
}

QStringList UserSettingsState::minHoldLabels() const {
    return labelsOf(minHoldChoices());
}

void UserSettingsState::setMidiEnabled(bool on) {
    if (_midi) _midi->setControlEnabled(on);
}

void UserSettingsState::rescanMidiDevices() {
    if (_midi) _midi->refreshDevices();
}

void UserSettingsState::setMidiDeviceConnected(const QString& id, bool on) {
    if (!_midi) return;
    if (on)
        _midi->connect(id);
    else
        _midi->disconnect(id);
}

void UserSettingsState::chooseChannel(int index) {
    const auto& c = channelChoices();
    if (_midi && index >= 0 && index < int(c.size())) _midi->setChannelFilter(c[index].value);
}

void UserSettingsState::chooseMinHold(int index) {
    const auto& c = minHoldChoices();
    if (_midi && index >= 0 && index < int(c.size())) _midi->setMinHoldMs(c[index].value);
}

void UserSettingsState::openPairingSheet() {
    if (_pairingOpen) return;
    _pairingOpen = true;
    emit pairingChanged();
}

void UserSettingsState::pairingSheetClosed() {
    if (!_pairingOpen) return;
    _pairingOpen = false;
    emit pairingChanged();
}

QObject* UserSettingsState::makePairingState(QObject* owner) {
    return new MidiBlePairingState(_midi, _s.pauseNodeDiscovery, _s.resumeNodeDiscovery,
                                   owner ? owner : this);
}

// ---- home page ----

QVariantMap UserSettingsState::homepage() const {
    return {{QStringLiteral("showVersionInfo"), _prefs.showVersionInfo},
            {QStringLiteral("showDevMessage"), _prefs.showDevMessage},
            {QStringLiteral("showShows"), _prefs.showShows},
            {QStringLiteral("showPatches"), _prefs.showPatches},
            {QStringLiteral("showPanels"), _prefs.showPanels},
            {QStringLiteral("showDeviceConfig"), _prefs.showDeviceConfig},
            {QStringLiteral("showSpecificShow"), _prefs.showSpecificShow.has_value()},
            {QStringLiteral("showSpecificPatch"), _prefs.showSpecificPatch.has_value()},
            {QStringLiteral("showSpecificPanel"), _prefs.showSpecificPanel.has_value()}};
}

QStringList UserSettingsState::labels(const std::vector<HomePreview>& items) {
    QStringList out;
    for (const auto& i : items)
        out << (i.name.isEmpty() ? QStringLiteral(" (Offline)") : i.name);
    return out;
}

int UserSettingsState::indexOf(const std::vector<HomePreview>& items,
                               std::optional<std::int64_t> id) {
    if (!id) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].id == *id) return int(i);
    return -1;
}

void UserSettingsState::loadLists() {
    auto take = [](const std::function<HomePreviews()>& source, std::vector<HomePreview>& into,
                   bool byName) {
        if (!source) return false;
        HomePreviews p = source();
        if (p.loading || p.failed) return false;
        into = std::move(p.items);
        if (byName)
            std::stable_sort(into.begin(), into.end(), [](const auto& a, const auto& b) {
                return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
            });
        else
            std::stable_sort(into.begin(), into.end(), newestFirst);
        return true;
    };
    bool any = take(_s.shows, _shows, false);
    any = take(_s.patches, _patches, false) || any;
    any = take(_s.panels, _panels, true) || any;
    if (!any) return;
    applyListSelection();
    emit homepageChanged();
}

void UserSettingsState::applyListSelection() {
    if (!_prefsLoaded) return;
    auto select = [](const std::vector<HomePreview>& list, const std::optional<int>& id,
                     std::optional<std::int64_t>& selected) {
        if (!id || list.empty()) return;
        selected.reset();
        for (const auto& i : list)
            if (i.id == *id) {
                selected = i.id;
                return;
            }
    };
    select(_patches, _prefs.showSpecificPatch, _selectedPatch);
    select(_panels, _prefs.showSpecificPanel, _selectedPanel);
    select(_shows, _prefs.showSpecificShow, _selectedShow);
}

void UserSettingsState::storeHomepage() {
    auto& p = preferences();
    p.setValue(QLatin1String(kHomepagePrefsKey), _prefs.preferencesToJsonString());
    p.sync();
}

void UserSettingsState::toggleHomePageItem(const QString& key, bool value) {
    bool* field = nullptr;
    if (key == QLatin1String("showVersionInfo")) field = &_prefs.showVersionInfo;
    if (key == QLatin1String("showDevMessage")) field = &_prefs.showDevMessage;
    if (key == QLatin1String("showShows")) field = &_prefs.showShows;
    if (key == QLatin1String("showPatches")) field = &_prefs.showPatches;
    if (key == QLatin1String("showPanels")) field = &_prefs.showPanels;
    if (key == QLatin1String("showDeviceConfig")) field = &_prefs.showDeviceConfig;
    if (key == QLatin1String("showPlaybackFiles")) field = &_prefs.showPlaybackFiles;
    if (!field) {
        // The "Specific" boxes only clear: a choice is made in the drop-down.
        clearHomePageItem(key);
        return;
    }
    *field = value;
    storeHomepage();
    emit homepageChanged();
}

void UserSettingsState::clearHomePageItem(const QString& key) {
    if (key == QLatin1String("showSpecificShow")) {
        _prefs.showSpecificShow.reset();
        _selectedShow.reset();
    } else if (key == QLatin1String("showSpecificPatch")) {
        _prefs.showSpecificPatch.reset();
        _selectedPatch.reset();
    } else if (key == QLatin1String("showSpecificPanel")) {
        _prefs.showSpecificPanel.reset();
        _selectedPanel.reset();
    }
    storeHomepage();
    emit homepageChanged();
}

void UserSettingsState::chooseHomeItem(const std::vector<HomePreview>& items, int index,
                                       std::optional<std::int64_t>& selected,
                                       std::optional<int>& pref) {
    if (index < 0 || index >= int(items.size())) return;
    selected = items[index].id;
    pref = int(items[index].id);
    storeHomepage();
    emit homepageChanged();
}

void UserSettingsState::chooseShow(int index) {
    chooseHomeItem(_shows, index, _selectedShow, _prefs.showSpecificShow);
}

void UserSettingsState::choosePatch(int index) {
    chooseHomeItem(_patches, index, _selectedPatch, _prefs.showSpecificPatch);
}

void UserSettingsState::choosePanel(int index) {
    chooseHomeItem(_panels, index, _selectedPanel, _prefs.showSpecificPanel);
}

// ---- data sync ----

QString UserSettingsState::uploadText() const {
    const auto s = _s.uploadState ? _s.uploadState() : MutationUploadState{};
    return uploadProgressText(s.processedMutations, s.totalMutations);
}

double UserSettingsState::uploadValue() const {
    const auto s = _s.uploadState ? _s.uploadState() : MutationUploadState{};
    return uploadProgressValue(s.processedMutations, s.totalMutations);
}

QString UserSettingsState::resyncText() const {
    return resyncProgressText(_s.downloadState ? _s.downloadState() : InitialDownloadState{});
}

double UserSettingsState::resyncValue() const {
    return resyncProgressValue(_s.downloadState ? _s.downloadState() : InitialDownloadState{});
}

void UserSettingsState::clearAndResync() {
    if (!_online || !_dialog.isEmpty() || _busy) return;
    _guard.on(_s.pendingCount ? _s.pendingCount() : QtFuture::makeReadyFuture(0))
        .then([this](QFuture<int> f) {
            std::optional<int> n;
            const QString error = errorText(f, n);
            if (!error.isEmpty()) {
                toast(QStringLiteral("Sync failed: ") + error, KLColors::red);
                return;
            }
            if (*n < 1) {
                performResync();
                return;
            }
            _unsaved = *n;
            setDialog(QStringLiteral("unsaved"));
            emit dialogChanged();
        });
}

void UserSettingsState::discardAndResync() {
    if (_dialog != QLatin1String("unsaved")) return;
    setDialog({});
    // After the question has gone from the screen.
    QMetaObject::invokeMethod(
        this, [this] { performResync(); }, Qt::QueuedConnection);
}

void UserSettingsState::uploadFirst() {
    if (_dialog != QLatin1String("unsaved")) return;
    setDialog(QStringLiteral("upload"));
    emit syncChanged();
    auto upload = _s.uploadAll
                      ? _s.uploadAll()
                      : QtFuture::makeExceptionalFuture<MutationUploadResult>(
                            std::make_exception_ptr(std::runtime_error("upload unavailable")));
    _guard.on(upload).then([this](QFuture<MutationUploadResult> f) { afterUpload(f); });
}

void UserSettingsState::afterUpload(QFuture<MutationUploadResult> f) {
    std::optional<MutationUploadResult> result;
    const QString error = errorText(f, result);
    if (!error.isEmpty()) {
        setDialog({});
        toast(QStringLiteral("Upload failed: ") + error + QStringLiteral(". Resync aborted."),
              KLColors::red);
        return;
    }
    if (result->failed > 0) {
        setDialog({});
        toast(QStringLiteral("%1 changes failed to upload. Resync aborted.").arg(result->failed),
              KLColors::red);
        return;
    }
    // Rows that the run deferred or skipped are still in the outbox; a resync would drop them.
    _guard.on(_s.pendingCount ? _s.pendingCount() : QtFuture::makeReadyFuture(0))
        .then([this](QFuture<int> pf) {
            std::optional<int> left;
            const QString e = errorText(pf, left);
            if (!e.isEmpty() || *left > 0) {
                setDialog({});
                toast(e.isEmpty() ? QStringLiteral("%1 changes are still waiting to upload. Resync "
                                                   "aborted.")
                                        .arg(*left)
                                  : QStringLiteral("Sync failed: ") + e,
                      KLColors::red);
                return;
            }
            performResync();
        });
}

void UserSettingsState::performResync() {
    setDialog(QStringLiteral("resync"));
    emit syncChanged();
    auto run = _s.clearAndResync ? _s.clearAndResync() : QtFuture::makeReadyFuture();
    _guard.on(run).then([this](QFuture<void> f) {
        setDialog({});
        const QString error = errorText(f);
        if (!error.isEmpty()) {
            toast(QStringLiteral("Sync failed: ") + error, KLColors::red);
            return;
        }
        const AppStartupState s = _s.startupState ? _s.startupState() : AppStartupState{};
        if (s.status != AppStartupStatus::complete) {
            toast(QStringLiteral("Sync failed: ") +
                      s.error.value_or(QStringLiteral("unknown error")),
                  KLColors::red);
            return;
        }
        toast(QStringLiteral("Data sync complete!"), QColor(0x4C, 0xAF, 0x50));
    });
}

} // namespace kl
