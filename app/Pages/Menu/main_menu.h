#pragma once
// MainMenuState: the slide-out main menu's state (Pages/Menu/MainMenu.qml draws it): its
// entries (only those whose page this build has), the last patch used, blackout, and the
// save run with its progress and result toast. MenuItemKeys finds menu items on screen for
// the onboarding tour. Every outside call is a service; UI thread only.
//
// The save block (its visibility, the "Saving... (n/m)" line and the bar) has a signal of its
// own, progressChanged, sent at most once a frame of the window (kProgressInterval) while a
// run lands its rows one after another, and at once when a run starts or ends: a save of
// hundreds of rows then redraws the block a frame at a time, never the entries.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Pages/Home/home_page.h"
#include "Pages/Home/home_ports.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QVariantList>
#include <functional>
#include <map>
#include <optional>

namespace kl {

struct MainMenuServices {
    std::function<void()> closeMenu;
    std::function<void()> blackoutAll;
    std::function<SaveRunner*()> saveRunner;
    std::function<StartupSync*()> startupSync;
    std::function<HomePreviews()> patches;
    std::function<bool()> isOnline;
    std::function<void(QObject* context, std::function<void(bool)> onChange)> watchConnection;
    std::function<bool(const QString& route)> routeExists;
    std::function<void(const QString& route, int kind, const QVariantMap& properties)> push;
    std::function<void()> popToFirst;
};

MainMenuServices defaultMainMenuServices();

class MainMenuState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentRoute READ currentRoute WRITE setCurrentRoute NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(QVariantList settingsRow READ settingsRow NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(bool saveBlockVisible READ saveBlockVisible NOTIFY progressChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY progressChanged)
    Q_PROPERTY(QString savingText READ savingText NOTIFY progressChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
public:
    static constexpr auto kProgressInterval = std::chrono::microseconds(16'667);

    explicit MainMenuState(MainMenuServices services, QObject* parent = nullptr);
    explicit MainMenuState(QObject* parent = nullptr);

    QString currentRoute() const { return _currentRoute; }
    void setCurrentRoute(const QString& r);
    // {title, icon, route, underlined, enabled, key} per entry, top to bottom.
    QVariantList entries() const;
    // {icon, route, label} per small button (settings, FAQ, feedback) whose page exists.
    QVariantList settingsRow() const;
    bool online() const { return _online; }
    bool saveBlockVisible() const;
    bool saving() const;
    QString savingText() const;
    double progress() const;
    std::optional<HomePreview> lastPatch() const { return _lastPatch; }

    // After the first frame: connectivity, the first-run state, the first last-patch lookup.
    Q_INVOKABLE void start();
    // Each opening of the menu looks the last patch up again.
    Q_INVOKABLE void menuOpening();
    Q_INVOKABLE void openEntry(const QString& route);
    Q_INVOKABLE void blackout();
    Q_INVOKABLE void save();
    void connectionEvent(bool online);

signals:
    void changed();
    void progressChanged();

private:
    void checkPatchId();
    void onStartup();
    void onRunnerChanged();
    void publishProgress();
    MainMenuServices _s;
    QString _currentRoute;
    bool _online = true;
    bool _startupSeen = false;
    bool _started = false;
    bool _patchCheckPending = false;
    std::optional<HomePreview> _lastPatch;
    QPointer<SaveRunner> _runner;
    QPointer<StartupSync> _sync;
    Timer _progressTimer;
    std::optional<Monotonic> _lastProgress;
    bool _publishedSaving = false;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

// Menu items by name ("patches-and-shows", "configure", "products", "blackout",
// "settings-row"), registered by the menu's QML; a QML singleton "MenuItemKeys".
class MenuItemKeys : public QObject {
    Q_OBJECT
public:
    static MenuItemKeys& instance();
    Q_INVOKABLE void attach(const QString& name, QQuickItem* item);
    // The item's box in scene coordinates; empty when it is not on screen or not laid out.
    Q_INVOKABLE QRectF rectOf(const QString& name) const;
    // The frame drawn around an item in the tour: as wide as the blackout item, plus 32 by 8.
    Q_INVOKABLE QRectF highlightRect(const QString& name) const;
    // The width of the menu's column in a window this wide, and how far from the window's left
    // edge a tour frame around one of its items reaches. The tour places its dialog from the
    // window's width alone, so the dialog stands still while the menu opens and closes.
    Q_INVOKABLE static double columnWidth(double windowWidth);
    Q_INVOKABLE static double frameReach(double windowWidth);

private:
    std::map<QString, QPointer<QQuickItem>> _items;
};

} // namespace kl
