// The settings page's state: its fixed texts, the account and the engine and display sections.
// Timecode and MIDI, and the home page and data sync, are in the files beside it.
#include "Pages/Settings/user_settings.h"
#include "Pages/Settings/user_settings_parts.h"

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

using namespace user_settings_parts;

// ---- fixed texts and tables ----

namespace user_settings {

// Values are milliseconds. The position matters as well: chooseFlushInterval takes an index into
// this list, and flushIndex falls back to index 1, so 25 ms must stay second.
const std::vector<Choice>& flushChoices() {
    static const std::vector<Choice> c{{QStringLiteral("16 ms (~60 fps)"), 16},
                                       {QStringLiteral("25 ms (~40 fps)"), 25},
                                       {QStringLiteral("33 ms (~30 fps)"), 33},
                                       {QStringLiteral("50 ms (~20 fps)"), 50}};
    return c;
}

// Values are engine ticks, with 0 for "Off". As with the flush list, the default of 40 must stay
// at index 1, the fallback of refreshIndex.
const std::vector<Choice>& refreshChoices() {
    static const std::vector<Choice> c{{QStringLiteral("20 ticks (~0.5 s)"), 20},
                                       {QStringLiteral("40 ticks (~1 s)"), 40},
                                       {QStringLiteral("80 ticks (~2 s)"), 80},
                                       {QStringLiteral("Off"), 0}};
    return c;
}

// The lambda runs once, on the first call, and later calls share the finished list. Labels are
// made from the values, so the two cannot drift apart.
const std::vector<Choice>& minHoldChoices() {
    static const std::vector<Choice> c = [] {
        std::vector<Choice> out{{QStringLiteral("Off"), 0}};
        for (int ms : {50, 100, 150, 200, 300, 500})
            out.push_back({QStringLiteral("%1 ms").arg(ms), ms});
        return out;
    }();
    return c;
}

// "Any" takes index 0 with value 0, so index and channel number agree: "Ch 5" is at index 5 with
// value 5. An entry put in front would break that.
const std::vector<Choice>& channelChoices() {
    static const std::vector<Choice> c = [] {
        std::vector<Choice> out{{QStringLiteral("Any"), 0}};
        for (int ch = 1; ch <= 16; ++ch)
            out.push_back({QStringLiteral("Ch %1").arg(ch), ch});
        return out;
    }();
    return c;
}

// A type that is not listed gets the plain "MIDI" label, so a new kind of device still shows a
// usable text.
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

// The three bullets take kDropoutExplanations by position, so reordering that table would put an
// explanation under the wrong choice. The entries are read as Latin-1, so characters outside it
// would come out garbled.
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
        // insert() reports whether the address is new, so the first entry for an address wins and
        // later ones are dropped, even with another name.
        if (address.isEmpty() || !seen.insert(address).second) continue;
        const QString name = shortName.trimmed();
        // A name that is blank after trimming gives the bare address as the label.
        candidates.push_back(
            {address, name.isEmpty() ? address : name + QStringLiteral(" (") + address + ')'});
    }
    // Case is ignored, and the stable sort keeps nodes with equal labels in the order they came
    // in.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.label.compare(b.label, Qt::CaseInsensitive) < 0;
    });
    // Without this entry a chosen device that is switched off would vanish from the list, and the
    // picker could not show the current choice. It is added after the sort, so it comes last.
    if (!selected.isEmpty() && !seen.count(selected))
        candidates.push_back({selected, selected + QStringLiteral(" (not seen)")});
    // Put in front after sorting, so it stays on top whatever the node names are. Its address is
    // the empty one, which the loop above refuses for real nodes.
    candidates.insert(candidates.begin(), {QString(), QStringLiteral("Any source")});
    return candidates;
}

QString uploadProgressText(int processed, int total) {
    if (total < 1) return QStringLiteral("Saving...");
    return QStringLiteral("Saving... (%1/%2)").arg(processed).arg(total);
}

// Returns -1, outside the normal range of 0 to 1, while the total is not known. Otherwise 3 of 12
// gives 0.25, and a count beyond the total is held at 1.
double uploadProgressValue(int processed, int total) {
    if (total < 1) return -1;
    return std::clamp(double(processed) / total, 0.0, 1.0);
}

namespace {
// Counts only entities marked completed; those in any other status add nothing to the progress.
int completedCount(const InitialDownloadState& s) {
    return int(std::count_if(s.statuses.begin(), s.statuses.end(), [](const auto& e) {
        return e.second == EntityDownloadStatus::completed;
    }));
}
} // namespace

// The order of the tests decides the text. Saving comes first, whatever the statuses say; then any
// running download; "Preparing..." is left for when nothing runs and nothing is complete. With
// three entities completed and a fourth in progress the text is "Downloading..." with 3 as its
// first number.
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

// Returns -1 while data is being saved, as that step has no count to measure. Otherwise it is the
// completed share of downloadEntityCount, held at 1.
double resyncProgressValue(const InitialDownloadState& s) {
    if (s.ingestingLabel) return -1;
    return std::min(1.0, double(completedCount(s)) / downloadEntityCount);
}

// Builds the log out question from the result of the count. No pending changes gives the plain
// body; 1 and 3 pending get a singular and a plural warning.
QString logoutMessage(int pending, const QString& countError) {
    // This must come before the test of pending: a failed count leaves pending at 0, which would
    // otherwise read as nothing to lose.
    if (!countError.isEmpty())
        return logoutBody +
               QStringLiteral("\n\nKelvora could not check for changes that have not reached the "
                              "cloud yet (%1); any such changes will be lost if you log out "
                              "now.")
                   .arg(countError);
    if (pending < 1) return logoutBody;
    const QString lost =
        pending == 1
            ? QStringLiteral("1 change has not reached the cloud yet and will be lost if you log "
                             "out now. To keep it, cancel and save from the main menu first.")
            : QStringLiteral("%1 changes have not reached the cloud yet and will be lost if you "
                             "log out now. To keep them, cancel and save from the main menu first.")
                  .arg(pending);
    return logoutBody + QStringLiteral("\n\n") + lost;
}

} // namespace user_settings

using namespace user_settings;

// ---- the state ----

UserSettingsState::UserSettingsState(UserSettingsServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {}

// Delegates to the constructor above with the application's real services; the other one lets the
// caller supply its own.
UserSettingsState::UserSettingsState(QObject* parent)
    : UserSettingsState(defaultUserSettingsServices(), parent) {}

UserSettingsState::~UserSettingsState() = default;

// Brings the page to life in a fixed order: holders, lists, preferences, user, then connection and
// progress. Later calls return at once, since a second pass would connect each signal again and
// double the updates.
void UserSettingsState::start() {
    if (_started) return;
    _started = true;
    if (_s.productVersion) {
        // Keeps only the part before the first plus sign: "2.4.1+57" is shown as "2.4.1".
        _version = _s.productVersion().section(QLatin1Char('+'), 0, 0);
        emit accountChanged();
    }
    // Has to run before the test of _position further down, because it is what sets _position.
    watchHolders();
    loadLists();
    if (_s.watchPreviews) _s.watchPreviews(this, [this] { loadLists(); });
    loadPreferences();
    loadUser();
    if (_s.isOnline) _online = _s.isOnline();
    if (_s.watchConnection)
        _s.watchConnection(this, [this](bool online) {
            // Repeated reports of the same state are dropped, so syncChanged fires only on a real
            // switch between online and offline.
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

// Fetches the MIDI and timecode holders and passes their signals on as the page's own. Without a
// container nothing is connected and this leaves _position unset, so start() sets up no readout
// timer.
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
    // Transport, source, dropout, MTC and the node list share this one signal, so the timecode
    // section updates as a whole whichever of them changes. The position has its own,
    // readoutChanged, so a moving timecode does not refresh the rest.
    auto tc = [this] { emit timecodeChanged(); };
    connect(_midi.get(), &MidiEngine::stateChanged, this, [this] { emit midiChanged(); });
    connect(_transport.get(), &TimecodeTransportSelection::changed, this, tc);
    connect(_source.get(), &TimecodeSource::changed, this, tc);
    connect(_dropout.get(), &TimecodeDropout::changed, this, tc);
    connect(_mtc.get(), &MidiTimecode::stateChanged, this, tc);
    connect(nodes.get(), &DiscoveredNodesNotifier::changed, this, tc);
    connect(_position.get(), &TimecodePosition::changed, this, [this] { emit readoutChanged(); });
}

// Works in two steps: the user already known is shown at once, then a reload is asked for and
// replaces it when it arrives.
void UserSettingsState::loadUser() {
    if (!_s.currentUser) return;
    auto u = _s.currentUser();
    if (!u) return; // the account card keeps its spinner
    _user = std::move(u);
    emit accountChanged();
    if (!_s.reloadUser) return;
    _guard.on(_s.reloadUser()).then([this](QFuture<std::optional<AuthUser>> f) {
        std::optional<std::optional<AuthUser>> fresh;
        // The outer optional tells whether the future delivered, the inner one whether it holds a
        // user. The test below rules out an error before it reads *fresh, and drops an answer
        // whose uid differs from the user shown.
        const QString error = errorText(f, fresh);
        // Offline or refused: the card keeps what it showed.
        if (!error.isEmpty() || !*fresh || (*fresh)->uid != _user->uid) return;
        _user = **fresh;
        emit accountChanged();
    });
}

// Copies the stored settings into the fields. A key that is absent leaves its field as it was, so
// the initial values act as the defaults. Both signals go out once at the end, when the fields are
// complete.
void UserSettingsState::loadPreferences() {
    auto& p = preferences();
    p.sync(); // read again what other pages wrote
    if (p.contains(percentKey)) _showPercent = p.value(percentKey).toBool();
    // The older key has the opposite sense, so its value is inverted: a stored true there means
    // tracking off. It counts only while the newer key is absent.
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
    // Set on all three paths, as _prefs by now holds either the stored choice or the defaults.
    // start() calls loadLists before this method, so the selection is applied here, once it is
    // known.
    _prefsLoaded = true;
    applyListSelection();
    emit settingsChanged();
    emit homepageChanged();
}

// ---- account ----

QString UserSettingsState::userSince() const {
    if (!_user || !_user->creationTimeMs) return {};
    // The date follows the device's time zone: an account created at 23:30 UTC on 1 March shows 2
    // March where the clock is an hour ahead.
    return QDateTime::fromMSecsSinceEpoch(*_user->creationTimeMs)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd"));
}

// A display name of "null null" counts as no name. name() relies on this check before it reads the
// optional.
bool UserSettingsState::nameShown() const {
    return _user && _user->displayName && *_user->displayName != QLatin1String("null null");
}

QString UserSettingsState::name() const {
    return nameShown() ? *_user->displayName : QString();
}

QString UserSettingsState::email() const {
    return _user ? _user->email.value_or(QString()) : QString();
}

// The one place that changes _dialog. An empty name means no dialog is open, and setting the same
// name again sends no signal.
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

QString UserSettingsState::logoutMessage() const {
    return user_settings::logoutMessage(_logoutPending, _logoutCountError);
}

// Opens the log out question; confirmLogout does the signing out. A second press while the count
// is still running is ignored, so two counts never run side by side.
void UserSettingsState::logout() {
    if (_busy || _countingForLogout) return;
    // The sign-out wipes the outbox with the rest, so the question says first what it would
    // lose. The count is a query on the database worker; the question opens with its answer.
    _countingForLogout = true;
    // Without a counting service a finished future holding 0 is used, so the same continuation
    // opens the plain question.
    _guard.on(_s.pendingCount ? _s.pendingCount() : QtFuture::makeReadyFuture(0))
        .then([this](QFuture<int> f) {
            _countingForLogout = false;
            std::optional<int> n;
            // On an error n stays empty and the pending number becomes 0. logoutMessage looks at
            // the error text first, so the user is told that the count failed.
            _logoutCountError = errorText(f, n);
            _logoutPending = n.value_or(0);
            if (!_logoutCountError.isEmpty())
                Logs::warn.print(
                    QStringLiteral("Could not count the changes waiting for the cloud"),
                    {.error = _logoutCountError, .name = settingsLog.name});
            // Checked again because the count took time: another dialog may have opened or an
            // account action may have begun meanwhile, and the question must not replace it.
            if (_busy || !_dialog.isEmpty()) return;
            setDialog(QStringLiteral("logout"));
        });
}

// Signs out, then hands over to afterSignedOut. It acts only while the log out question is open,
// so a stray or repeated confirmation does nothing.
void UserSettingsState::confirmLogout() {
    if (_busy || _dialog != QLatin1String("logout")) return;
    setDialog({});
    _busy = true;
    _accountError.clear();
    // setDialog has already signalled, but before _busy and _accountError changed, so the view
    // needs a second signal to see those.
    emit dialogChanged();
    // Announced before the sign-out begins, so whoever listens already knows that the coming loss
    // of the session is intended. A failure takes it back.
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

// Unlike confirmLogout this leaves the dialog open while the request runs, and closes it only
// after success.
void UserSettingsState::confirmDeleteAccount() {
    if (_busy || _dialog != QLatin1String("delete")) return;
    _busy = true;
    _accountError.clear();
    emit dialogChanged();
    emit accountChanged();
    if (_s.expectSignOut) _s.expectSignOut(true);
    // A missing deletion service becomes a failed future, not a finished one. A finished one would
    // go on to wipe the local data although no account had been deleted.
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
            // Only the dialog closes here; _busy stays set until the wipe in afterSignedOut has
            // ended, which keeps further account actions out.
            setDialog({});
            afterSignedOut(false);
        });
}

// The shared end of a failed log out or deletion. Clearing _busy lets the user try again, and the
// same text goes to the log, the page and the toast.
void UserSettingsState::accountFailed(const QString& what, const QString& error) {
    Logs::error.print(what + error, {.name = settingsLog.name});
    _busy = false;
    _accountError = what + error;
    emit dialogChanged();
    emit accountChanged();
    toast(_accountError, KLColors::red);
}

// The shared path after a successful sign-out or deletion. The flag is handed on to wipeLocalData:
// true after a log out, false after a deletion.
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
        // Held since the confirmation, so no other log out or deletion could start during the
        // wipe.
        _busy = false;
        emit dialogChanged();
        if (_s.goToLogin) _s.goToLogin();
    });
}

void UserSettingsState::openTerms() {
    const QString base = _s.websiteUrl ? _s.websiteUrl() : QString();
    const QUrl url(base + QStringLiteral("/terms-and-conditions"));
    // The tests run from left to right: with no base address or no opener the message appears
    // without an attempt, and a false from openUrl leads to the same message.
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
    // The route kind travels as a plain int, so the receiver has to turn it back into a RouteKind.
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
    // Reached when the stored value is not one of the choices, for example 20. The picker then
    // shows 25 ms, while _flushMs keeps the stored value.
    return 1; // 25 ms
}

// "Off" is found like any other choice, as its value 0 is in the list at index 3. A value that is
// not listed shows as 40 ticks.
int UserSettingsState::refreshIndex() const {
    const auto& c = refreshChoices();
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i].value == _refreshTicks) return int(i);
    return 1; // 40 ticks
}

// These values must stay equal to the ones resetEngineDefaults sets, or the settings would still
// count as changed right after a reset.
bool UserSettingsState::engineSettingsChanged() const {
    return _flushMs != 25 || _refreshTicks != 40 || !_fallback;
}

QStringList UserSettingsState::flushLabels() const {
    return labelsOf(flushChoices());
}

QStringList UserSettingsState::refreshLabels() const {
    return labelsOf(refreshChoices());
}

// Drops the result of the save, since nothing further depends on it; storePreference has already
// told the user of a failure.
void UserSettingsState::writeBool(const QString& key, bool value) {
    storePreference(key, value);
}

// Returns whether the value was saved, because the callers restart the engine only after a
// successful save.
bool UserSettingsState::writeEnginePref(const QString& key, int value) {
    return storePreference(key, value);
}

// Sets the value and saves at once, so a failure is known here and can be reported with its
// reason.
bool UserSettingsState::storePreference(const QString& key, const QVariant& value) {
    auto& p = preferences();
    p.setValue(key, value);
    if (p.sync()) return true;
    // The value stays in the store and goes with its next save; the user hears of it now.
    Logs::warn.print(QStringLiteral("Failed to store ") + key + QStringLiteral(": ") +
                         p.errorString(),
                     {.name = settingsLog.name});
    toast(QStringLiteral("Your change could not be saved: ") + p.errorString(), KLColors::red);
    return false;
}

void UserSettingsState::setShowPercent(bool on) {
    // Picks up what other pages wrote before this page adds its own change; the save itself
    // follows in storePreference.
    preferences().sync();
    _showPercent = on;
    writeBool(percentKey, on);
    emit settingsChanged();
}

void UserSettingsState::setTrackingEnabled(bool on) {
    preferences().sync();
    _tracking = on;
    // Once this key exists, loadPreferences no longer looks at the older inverted one.
    writeBool(trackingKey, on);
    emit settingsChanged();
}

void UserSettingsState::setSilenceNotifications(bool on) {
    preferences().sync();
    _silence = on;
    writeBool(silenceKey, on);
    emit settingsChanged();
}

// Passed straight to the service, without storing it here and without an engine restart, unlike
// the two timing settings.
void UserSettingsState::setBroadcastFallback(bool on) {
    _fallback = on;
    emit settingsChanged();
    if (_s.setBroadcastFallback) _s.setBroadcastFallback(on);
}

// Takes an index into flushChoices, not a time: index 2 sets 33 ms. An index outside the list,
// such as -1 for no selection, changes nothing.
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
    // The && makes the restart depend on the save: after a failed one the engine keeps running
    // undisturbed, and storePreference has shown the reason.
    if (writeEnginePref(refreshKey, _refreshTicks) && _s.restartEngine) _s.restartEngine();
}

// Writes the defaults straight to the store and does not go through the two choose methods, which
// would each restart the engine. This way there is one restart for the whole reset.
void UserSettingsState::resetEngineDefaults() {
    bool stored = writeEnginePref(mergeModeKey, 0);
    _flushMs = 25;
    _refreshTicks = 40;
    _fallback = true;
    emit settingsChanged();
    // The write stands left of && on purpose: the other way round, an earlier failure would skip
    // it. Here each value is attempted, and stored ends true only if all the writes succeeded.
    stored = writeEnginePref(flushKey, 25) && stored;
    stored = writeEnginePref(refreshKey, 40) && stored;
    if (_s.setBroadcastFallback) _s.setBroadcastFallback(true);
    if (stored && _s.restartEngine) _s.restartEngine();
}

} // namespace kl
