#pragma once
// UserSettingsState: the state of the user settings page (route "user-settings",
// Pages/Settings/UserSettingsPage.qml draws it). Top to bottom: the account card with log out
// and account deletion, the engine and display options, timecode and MIDI control, the home
// page's cards, and the clear-and-resync of the local data. The page's one open dialog is a
// name (`dialog`) that the QML shows; the Bluetooth MIDI pairing sheet is a flag.
//
// Every outside call is a service (UserSettingsServices), so tests drive the page with fakes
// and a container of their own; the MIDI and timecode holders are read from `container`.
// Settings are written straight to the preference store (kl::preferences()) and synced to
// disk before anything that rereads them (the Art-Net engine's restart) is asked to.
//
// Errors: log out and deletion fail into the account card's `accountError` and a red toast,
// and leave the session as it was; an upload or resync that throws closes its progress dialog
// with a red toast. UI thread only; continuations run through the FutureGuard and so never
// after the page went.

#include "Controllers/Firebase/firebase_platform.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/homepage_preferences.h"
#include "Pages/Home/home_page.h"
#include "Providers/sync/app_startup_provider.h"
#include "Providers/sync/initial_download_provider.h"
#include "Providers/sync/mutation_upload_provider.h"

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace kl {

class ProviderContainer;
class MidiEngine;
class MidiTimecode;
class TimecodePosition;
class TimecodeSource;
class TimecodeDropout;
class TimecodeTransportSelection;

struct UserSettingsServices {
    // The MIDI engine, the timecode holders and the node registry live here.
    ProviderContainer* container = nullptr;
    std::function<std::optional<AuthUser>()> currentUser;
    // Asks the sign-in service for the account again (its creation time comes from there).
    std::function<QFuture<std::optional<AuthUser>>()> reloadUser;
    // The running program's product version ("12.0.0+219").
    std::function<QString()> productVersion;
    std::function<QFuture<void>()> signOut;
    // Asks the maker's API to delete the account and signs out; fails on anything but 2xx.
    std::function<QFuture<void>()> deleteAccount;
    // Deletes the signed-in user's rows (and, when asked, the cached show buffers).
    std::function<QFuture<void>(bool clearShowBuffers)> wipeLocalData;
    // Marks the coming sign-out as ours, so the sign-in gate does not redirect as well.
    std::function<void(bool expected)> expectSignOut;
    // Replaces every page by the sign-in page.
    std::function<void()> goToLogin;
    std::function<bool(const QString& route)> routeExists;
    std::function<void(const QString& route, int kind)> push;
    std::function<QString()> websiteUrl;
    std::function<bool(const QUrl& url)> openUrl;
    std::function<void(const QString& text, const QColor& color)> toast;
    // The Art-Net engine.
    std::function<void(bool on)> setBroadcastFallback;
    std::function<void()> restartEngine;
    // The home page card's lists (local ids), and a watch on their changes.
    std::function<HomePreviews()> patches;
    std::function<HomePreviews()> shows;
    std::function<HomePreviews()> panels;
    std::function<void(QObject* context, std::function<void()> onChange)> watchPreviews;
    // Data sync.
    std::function<bool()> isOnline;
    std::function<void(QObject* context, std::function<void(bool)> onChange)> watchConnection;
    std::function<QFuture<int>()> pendingCount;
    std::function<QFuture<MutationUploadResult>()> uploadAll;
    std::function<QFuture<void>()> clearAndResync;
    std::function<AppStartupState()> startupState;
    std::function<MutationUploadState()> uploadState;
    std::function<InitialDownloadState()> downloadState;
    // Calls onChange whenever the upload or the download state changes, until context goes.
    std::function<void(QObject* context, std::function<void()> onChange)> watchProgress;
    // The Bluetooth node discovery, paused while the pairing sheet scans.
    std::function<void()> pauseNodeDiscovery;
    std::function<void()> resumeNodeDiscovery;
};

// Over the application's container, navigator, cloud controller and providers.
UserSettingsServices defaultUserSettingsServices();

// The fixed texts and tables of the page, also used by the tests.
namespace user_settings {
inline const QString percentKey = QStringLiteral("percentage-option-prefs");
inline const QString trackingKey = QStringLiteral("show-tracking-enabled");
inline const QString staleClearKey = QStringLiteral("show-stale-channel-clear");
inline const QString silenceKey = QStringLiteral("silence-network-notifications");
inline const QString flushKey = QStringLiteral("engine-flush-interval-ms");
inline const QString refreshKey = QStringLiteral("engine-full-refresh-ticks");
inline const QString fallbackKey = QStringLiteral("engine-broadcast-fallback");
inline const QString mergeModeKey = QStringLiteral("engine-merge-mode");
// The entities the download reports a status for (panel item presets among them).
inline constexpr int downloadEntityCount = 13;

struct Choice {
    QString label;
    int value;
};
const std::vector<Choice>& flushChoices();
const std::vector<Choice>& refreshChoices();
const std::vector<Choice>& minHoldChoices();
const std::vector<Choice>& channelChoices();
QString midiDeviceTypeLabel(const QString& type);
QString engineDescription();
QString timecodeDescription();
QString midiDescription();
QString syncDescription();

struct SourceCandidate {
    QString value; // the sender's address; "" for any
    QString label;
};
// "Any source" first, then one per known address sorted by label, then the stored source
// when no node has it.
std::vector<SourceCandidate>
timecodeSourceItems(const std::vector<std::pair<QString, QString>>& addressAndShortName,
                    const QString& selected);

QString uploadProgressText(int processed, int total);
// -1 for an indeterminate bar.
double uploadProgressValue(int processed, int total);
QString resyncProgressText(const InitialDownloadState& s);
double resyncProgressValue(const InitialDownloadState& s);

inline const QString logoutBody = QStringLiteral("You will need to log back in to access the app.");
// The log-out question's body: the plain sentence when every change has reached the cloud,
// else also how many have not and that logging out now loses them (the wipe takes the outbox
// with the rest). A count that failed (countError set) says it could not be checked.
QString logoutMessage(int pending, const QString& countError = {});
} // namespace user_settings

class UserSettingsState : public QObject {
    Q_OBJECT
    // Account
    Q_PROPERTY(bool userKnown READ userKnown NOTIFY accountChanged)
    Q_PROPERTY(QString userSince READ userSince NOTIFY accountChanged)
    Q_PROPERTY(bool nameShown READ nameShown NOTIFY accountChanged)
    Q_PROPERTY(QString name READ name NOTIFY accountChanged)
    Q_PROPERTY(QString email READ email NOTIFY accountChanged)
    Q_PROPERTY(QString version READ version NOTIFY accountChanged)
    Q_PROPERTY(QString accountError READ accountError NOTIFY accountChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY dialogChanged)
    // "", "logout", "delete", "unsaved", "upload", "resync"
    Q_PROPERTY(QString dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(int unsavedCount READ unsavedCount NOTIFY dialogChanged)
    // The log-out question's body, with the changes it would lose.
    Q_PROPERTY(QString logoutMessage READ logoutMessage NOTIFY dialogChanged)
    // Engine and display
    Q_PROPERTY(bool showPercent READ showPercent NOTIFY settingsChanged)
    Q_PROPERTY(bool trackingEnabled READ trackingEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool broadcastFallback READ broadcastFallback NOTIFY settingsChanged)
    Q_PROPERTY(bool silenceNotifications READ silenceNotifications NOTIFY settingsChanged)
    Q_PROPERTY(int flushIndex READ flushIndex NOTIFY settingsChanged)
    Q_PROPERTY(int refreshIndex READ refreshIndex NOTIFY settingsChanged)
    Q_PROPERTY(bool engineSettingsChanged READ engineSettingsChanged NOTIFY settingsChanged)
    Q_PROPERTY(QStringList flushLabels READ flushLabels CONSTANT)
    Q_PROPERTY(QStringList refreshLabels READ refreshLabels CONSTANT)
    Q_PROPERTY(QString engineDescription READ engineDescription CONSTANT)
    // Timecode
    Q_PROPERTY(int transportIndex READ transportIndex NOTIFY timecodeChanged)
    Q_PROPERTY(QStringList sourceLabels READ sourceLabels NOTIFY timecodeChanged)
    Q_PROPERTY(int sourceIndex READ sourceIndex NOTIFY timecodeChanged)
    Q_PROPERTY(QStringList mtcDeviceLabels READ mtcDeviceLabels NOTIFY timecodeChanged)
    Q_PROPERTY(int mtcDeviceIndex READ mtcDeviceIndex NOTIFY timecodeChanged)
    Q_PROPERTY(QString mtcDeviceHint READ mtcDeviceHint NOTIFY timecodeChanged)
    Q_PROPERTY(QString mtcDeviceLine READ mtcDeviceLine NOTIFY timecodeChanged)
    Q_PROPERTY(bool mtcDeviceLineError READ mtcDeviceLineError NOTIFY timecodeChanged)
    Q_PROPERTY(int dropoutIndex READ dropoutIndex NOTIFY timecodeChanged)
    Q_PROPERTY(QString dropoutExplanation READ dropoutExplanation NOTIFY timecodeChanged)
    Q_PROPERTY(QString readoutTitle READ readoutTitle NOTIFY readoutChanged)
    Q_PROPERTY(QString readoutDetail READ readoutDetail NOTIFY readoutChanged)
    Q_PROPERTY(QString readoutStatus READ readoutStatus NOTIFY readoutChanged)
    Q_PROPERTY(QColor readoutColor READ readoutColor NOTIFY readoutChanged)
    Q_PROPERTY(QString timecodeDescription READ timecodeDescription CONSTANT)
    // MIDI control
    Q_PROPERTY(bool midiEnabled READ midiEnabled NOTIFY midiChanged)
    Q_PROPERTY(QVariantList midiDevices READ midiDevices NOTIFY midiChanged)
    Q_PROPERTY(QString midiError READ midiError NOTIFY midiChanged)
    Q_PROPERTY(int channelIndex READ channelIndex NOTIFY midiChanged)
    Q_PROPERTY(int minHoldIndex READ minHoldIndex NOTIFY midiChanged)
    Q_PROPERTY(QString lastMidiMessage READ lastMidiMessage NOTIFY midiChanged)
    Q_PROPERTY(QStringList channelLabels READ channelLabels CONSTANT)
    Q_PROPERTY(QStringList minHoldLabels READ minHoldLabels CONSTANT)
    Q_PROPERTY(QString midiDescription READ midiDescription CONSTANT)
    Q_PROPERTY(bool pairingSheetOpen READ pairingSheetOpen NOTIFY pairingChanged)
    // Home page
    Q_PROPERTY(QVariantMap homepage READ homepage NOTIFY homepageChanged)
    Q_PROPERTY(QStringList showLabels READ showLabels NOTIFY homepageChanged)
    Q_PROPERTY(QStringList patchLabels READ patchLabels NOTIFY homepageChanged)
    Q_PROPERTY(QStringList panelLabels READ panelLabels NOTIFY homepageChanged)
    Q_PROPERTY(int showIndex READ showIndex NOTIFY homepageChanged)
    Q_PROPERTY(int patchIndex READ patchIndex NOTIFY homepageChanged)
    Q_PROPERTY(int panelIndex READ panelIndex NOTIFY homepageChanged)
    // Data sync
    Q_PROPERTY(bool online READ online NOTIFY syncChanged)
    Q_PROPERTY(QString syncDescription READ syncDescription CONSTANT)
    Q_PROPERTY(QString uploadText READ uploadText NOTIFY syncChanged)
    Q_PROPERTY(double uploadValue READ uploadValue NOTIFY syncChanged)
    Q_PROPERTY(QString resyncText READ resyncText NOTIFY syncChanged)
    Q_PROPERTY(double resyncValue READ resyncValue NOTIFY syncChanged)
public:
    static constexpr Millis kReadoutPeriod{250};

    explicit UserSettingsState(UserSettingsServices services, QObject* parent = nullptr);
    explicit UserSettingsState(QObject* parent = nullptr);
    ~UserSettingsState() override;

    // After the first frame: the loads of the page (lists, preferences, user, version) and
    // the readout's redraw timer.
    Q_INVOKABLE void start();

    bool userKnown() const { return _user.has_value(); }
    QString userSince() const;
    bool nameShown() const;
    QString name() const;
    QString email() const;
    QString version() const { return _version; }
    QString accountError() const { return _accountError; }
    bool busy() const { return _busy; }
    QString dialog() const { return _dialog; }
    int unsavedCount() const { return _unsaved; }
    QString logoutMessage() const;

    bool showPercent() const { return _showPercent; }
    bool trackingEnabled() const { return _tracking; }
    bool broadcastFallback() const { return _fallback; }
    bool silenceNotifications() const { return _silence; }
    int flushInterval() const { return _flushMs; }
    int fullRefresh() const { return _refreshTicks; }
    int flushIndex() const;
    int refreshIndex() const;
    bool engineSettingsChanged() const;
    QStringList flushLabels() const;
    QStringList refreshLabels() const;
    QString engineDescription() const { return user_settings::engineDescription(); }

    int transportIndex() const;
    QStringList sourceLabels() const;
    int sourceIndex() const;
    QStringList mtcDeviceLabels() const;
    int mtcDeviceIndex() const;
    QString mtcDeviceHint() const;
    QString mtcDeviceLine() const;
    bool mtcDeviceLineError() const;
    int dropoutIndex() const;
    QString dropoutExplanation() const;
    QString readoutTitle() const;
    QString readoutDetail() const;
    QString readoutStatus() const;
    QColor readoutColor() const;
    QString timecodeDescription() const { return user_settings::timecodeDescription(); }

    bool midiEnabled() const;
    QVariantList midiDevices() const;
    QString midiError() const;
    int channelIndex() const;
    int minHoldIndex() const;
    QString lastMidiMessage() const;
    QStringList channelLabels() const;
    QStringList minHoldLabels() const;
    QString midiDescription() const { return user_settings::midiDescription(); }
    bool pairingSheetOpen() const { return _pairingOpen; }

    QVariantMap homepage() const;
    const HomepagePreferences& homepagePreferences() const { return _prefs; }
    QStringList showLabels() const { return labels(_shows); }
    QStringList patchLabels() const { return labels(_patches); }
    QStringList panelLabels() const { return labels(_panels); }
    int showIndex() const { return indexOf(_shows, _selectedShow); }
    int patchIndex() const { return indexOf(_patches, _selectedPatch); }
    int panelIndex() const { return indexOf(_panels, _selectedPanel); }

    bool online() const { return _online; }
    QString syncDescription() const { return user_settings::syncDescription(); }
    QString uploadText() const;
    double uploadValue() const;
    QString resyncText() const;
    double resyncValue() const;

    // ---- account ----
    // Counts the changes still waiting for the cloud (on the database worker), then asks.
    Q_INVOKABLE void logout();
    Q_INVOKABLE void confirmLogout();
    Q_INVOKABLE void deleteAccount();
    Q_INVOKABLE void confirmDeleteAccount();
    Q_INVOKABLE void cancelDialog();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();
    Q_INVOKABLE void longPressVersion();
    Q_INVOKABLE void longPressUserSince();

    // ---- engine and display ----
    Q_INVOKABLE void setShowPercent(bool on);
    Q_INVOKABLE void setTrackingEnabled(bool on);
    Q_INVOKABLE void setSilenceNotifications(bool on);
    Q_INVOKABLE void setBroadcastFallback(bool on);
    Q_INVOKABLE void chooseFlushInterval(int index);
    Q_INVOKABLE void chooseFullRefresh(int index);
    Q_INVOKABLE void resetEngineDefaults();

    // ---- timecode and MIDI ----
    Q_INVOKABLE void chooseTransport(int index);
    Q_INVOKABLE void chooseSource(int index);
    Q_INVOKABLE void chooseMtcDevice(int index);
    Q_INVOKABLE void rescanMtcDevices();
    Q_INVOKABLE void chooseDropout(int index);
    Q_INVOKABLE void setMidiEnabled(bool on);
    Q_INVOKABLE void rescanMidiDevices();
    Q_INVOKABLE void setMidiDeviceConnected(const QString& id, bool on);
    Q_INVOKABLE void chooseChannel(int index);
    Q_INVOKABLE void chooseMinHold(int index);
    // A second call while the sheet is open does nothing; the sheet calls pairingSheetClosed.
    Q_INVOKABLE void openPairingSheet();
    Q_INVOKABLE void pairingSheetClosed();
    // The sheet's state, made when the sheet opens (QML owns it through the sheet).
    Q_INVOKABLE QObject* makePairingState(QObject* owner);

    // ---- home page ----
    Q_INVOKABLE void toggleHomePageItem(const QString& key, bool value);
    Q_INVOKABLE void clearHomePageItem(const QString& key);
    Q_INVOKABLE void chooseShow(int index);
    Q_INVOKABLE void choosePatch(int index);
    Q_INVOKABLE void choosePanel(int index);

    // ---- data sync ----
    Q_INVOKABLE void clearAndResync();
    Q_INVOKABLE void discardAndResync();
    Q_INVOKABLE void uploadFirst();

signals:
    void accountChanged();
    void dialogChanged();
    void settingsChanged();
    void timecodeChanged();
    void readoutChanged();
    void midiChanged();
    void pairingChanged();
    void homepageChanged();
    void syncChanged();

private:
    void loadPreferences();
    void loadUser();
    void loadLists();
    void applyListSelection();
    void storeHomepage();
    void writeBool(const QString& key, bool value);
    // Writes and syncs to disk; false when the store reports an error.
    bool writeEnginePref(const QString& key, int value);
    // Sets and saves one preference; a failed save is logged and shown as a red toast (the
    // value stays in the store for its next save). False when it was not saved.
    bool storePreference(const QString& key, const QVariant& value);
    void setDialog(const QString& d);
    void afterSignedOut(bool clearShowBuffers);
    void accountFailed(const QString& what, const QString& error);
    void performResync();
    void afterUpload(QFuture<MutationUploadResult> f);
    void watchHolders();
    void toast(const QString& text, const QColor& color);
    QString timecodeSourceSelected() const;
    std::vector<user_settings::SourceCandidate> sourceItems() const;
    static QStringList labels(const std::vector<HomePreview>& items);
    static int indexOf(const std::vector<HomePreview>& items, std::optional<std::int64_t> id);
    void chooseHomeItem(const std::vector<HomePreview>& items, int index,
                        std::optional<std::int64_t>& selected, std::optional<int>& pref);

    UserSettingsServices _s;
    std::optional<AuthUser> _user;
    QString _version;
    QString _accountError;
    QString _dialog;
    bool _busy = false;
    int _unsaved = 0;
    // The outbox rows not yet in the cloud when the log-out question opened.
    int _logoutPending = 0;
    QString _logoutCountError;
    bool _countingForLogout = false;
    bool _started = false;

    bool _showPercent = false;
    bool _tracking = true;
    int _flushMs = 25;
    int _refreshTicks = 40;
    bool _fallback = true;
    bool _silence = false;

    HomepagePreferences _prefs = HomepagePreferences::none();
    bool _prefsLoaded = false;
    std::vector<HomePreview> _shows, _patches, _panels;
    std::optional<std::int64_t> _selectedShow, _selectedPatch, _selectedPanel;

    bool _online = true;
    bool _pairingOpen = false;

    std::shared_ptr<MidiEngine> _midi;
    std::shared_ptr<MidiTimecode> _mtc;
    std::shared_ptr<TimecodePosition> _position;
    std::shared_ptr<TimecodeSource> _source;
    std::shared_ptr<TimecodeDropout> _dropout;
    std::shared_ptr<TimecodeTransportSelection> _transport;
    std::shared_ptr<QObject> _nodes;
    Timer _readoutTimer;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

} // namespace kl
