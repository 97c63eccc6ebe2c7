#pragma once
// HomePageState: the state of the home page (HomePage.qml draws it). It holds the stored card
// choice ("homepage-prefs"), builds the card blocks from the previews of patches, shows and
// queue playback panels, keeps the news text, and drives what follows sign-in: the first-run
// sequence's outcome, the what's-new check, the launch-time sync prompt with its conflict
// choice and progress dialog, and the "Art-Net Error" dialog with Retry. The onboarding
// walkthrough is requested once after a sign-up (onboardingRequested).
//
// Every outside call is a service (HomeServices) so tests drive the page with fakes; the
// default services read the application's providers. UI thread only; continuations check
// that the state still exists (QPointer) before they touch it.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/common/date_time.h"
#include "Models/Data/homepage_preferences.h"
#include "Pages/Home/home_ports.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace kl {

class ArtnetEngineError;

// One patch, show or panel as a home card shows it.
struct HomePreview {
    std::int64_t id = 0;
    QString name;
    int fixtureCount = 0;
    std::optional<DateTime> updatedOn; // none: dated at the year 0 (sorts last)
};

struct HomePreviews {
    bool loading = true;
    bool failed = false;
    std::vector<HomePreview> items;
};

struct HomeServices {
    std::function<HomePreviews()> patches;
    std::function<HomePreviews()> shows;
    std::function<HomePreviews()> panels;
    // Calls onChange after any change of the three lists, until context goes.
    std::function<void(QObject* context, std::function<void()> onChange)> watchPreviews;
    std::function<bool()> isOnline;
    std::function<void(QObject* context, std::function<void(bool)> onChange)> watchConnection;
    // The newest news message; none when there is no client or no message.
    std::function<QFuture<std::optional<QString>>()> devMessage;
    std::function<ArtnetEngineError*()> engineError;
    std::function<void()> restartEngine;
    std::function<QFuture<bool>()> notificationsSilenced;
    std::function<StartupSync*()> startupSync;
    // Navigation: a push on the app's navigator (nothing when the route has no page).
    std::function<void(const QString& route, int kind, const QVariantMap& properties)> push;
    std::function<bool(const QString& route)> routeExists;
    // True while the home page is the top route.
    std::function<bool()> homeOnTop;
};

HomeServices defaultHomeServices();

// What a card whose page this version lacks says in place of its subtitle.
QString unavailableReason(const QString& cardKind);

class HomePageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)
    Q_PROPERTY(bool hasCards READ hasCards NOTIFY changed)
    Q_PROPERTY(QVariantList patchBlock READ patchBlock NOTIFY changed)
    Q_PROPERTY(QVariantList secondBlock READ secondBlock NOTIFY changed)
    Q_PROPERTY(QVariantList thirdBlock READ thirdBlock NOTIFY changed)
    Q_PROPERTY(bool newsVisible READ newsVisible NOTIFY changed)
    Q_PROPERTY(QString newsText READ newsText NOTIFY changed)
    Q_PROPERTY(bool startupHandled READ startupHandled NOTIFY changed)
    Q_PROPERTY(bool settingsAvailable READ settingsAvailable NOTIFY changed)
    Q_PROPERTY(QObject* dialogContext READ dialogContext WRITE setDialogContext)
public:
    static inline const QString prefsKey = QStringLiteral("homepage-prefs");
    static inline const QString defaultNews = QStringLiteral("Thanks for using Kelvora!");
    static inline const QString syncFailedToast =
        QStringLiteral("Data sync failed. You can retry from Settings.");

    explicit HomePageState(HomeServices services, QObject* parent = nullptr);
    explicit HomePageState(QObject* parent = nullptr);
    ~HomePageState() override;

    bool online() const { return _online; }
    bool wide() const { return _wide; }
    bool hasCards() const;
    QVariantList patchBlock() const;
    QVariantList secondBlock() const;
    QVariantList thirdBlock() const;
    bool newsVisible() const { return _prefs.showDevMessage && _online; }
    QString newsText() const { return _news; }
    bool startupHandled() const { return _startupHandled; }
    bool settingsAvailable() const;
    QObject* dialogContext() const { return _dialogContext; }
    void setDialogContext(QObject* c) { _dialogContext = c; }
    const HomepagePreferences& preferences() const { return _prefs; }

    // The window's size: wide when wider than high.
    Q_INVOKABLE void setSize(double width, double height);
    // After the page's first frame: listeners, the stored choice, the onboarding check.
    Q_INVOKABLE void start();
    Q_INVOKABLE void loadPreferences();
    // A card's tap: its route with its argument.
    Q_INVOKABLE void openCard(const QVariantMap& card);
    Q_INVOKABLE void openSettings();
    // The news card's close button: hidden until switched on again in the settings.
    Q_INVOKABLE void closeNews();
    // The connectivity change stream's event.
    void connectionEvent(bool online);

signals:
    void changed();
    // Show the onboarding walkthrough (after the current frame).
    void onboardingRequested();

private:
    void checkOnboarding();
    void initOnline();
    void checkDevMessage();
    void onStartup();
    void onLaunchSync(LaunchPromptStatus previous);
    void onEngineError();
    void showEngineError(const QString& text);
    // The open "Art-Net Error" dialog: a failed self-heal reports the error again every 20 s,
    // and one dialog at a time is enough.
    QPointer<KLDialogController> _engineErrorDialog;
    void whatsNewCheck();
    void showLaunchSyncPrompt(const SyncReport& report);
    void handleSyncAccepted();
    void showConflictDialog(const SyncReport& report);
    void runSync(std::optional<ConflictChoice> choice);
    void setPrefs(const HomepagePreferences& p);
    QVariantMap card(const QString& kind, const HomePreview* item, double weight = 1) const;
    QVariantList panelOrShowCards(const QString& kind, bool latest, bool specific,
                                  std::optional<int> specificId) const;

    HomeServices _s;
    bool _online = false;
    bool _wide = true;
    bool _started = false;
    bool _startupHandled = false;
    QString _news = defaultNews;
    HomepagePreferences _prefs = HomepagePreferences::none();
    QPointer<QObject> _dialogContext;
    QPointer<ArtnetEngineError> _engineError;
    QPointer<StartupSync> _sync;
    QString _lastPage;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

} // namespace kl
