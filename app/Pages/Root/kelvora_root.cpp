/*
 * Animates the slide-out menu, derives the frame's geometry and the bubble's look from it, and
 * decides when engines start and when a lost session leads to sign-in. The animation's value is
 * the shared source: each valueChanged reaches KelvoraState, which signals its readers to compute
 * positions, colours and badge afresh instead of storing them. Taps flow the other way, from the
 * bubble or page into forward() and reverse(). AuthGate stands apart and reacts to the first frame
 * and to changes of the user id.
 */
#include "Pages/Root/kelvora_root.h"

#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Providers/core/shell_providers.h"
#include "Views/Decorations/kl_colors.h"

#include <algorithm>

namespace kl {

double easeInCubic(double t) {
    return t * t * t;
}

// ---- MenuAnimationController ----

void MenuAnimationController::forward() {
    start(+1);
}
void MenuAnimationController::reverse() {
    start(-1);
}

void MenuAnimationController::setValue(double v) {
    _ticker.cancel();
    _direction = 0;
    v = std::clamp(v, 0.0, 1.0);
    if (v == _value) return;
    _value = v;
    emit valueChanged();
}

void MenuAnimationController::start(int direction) {
    // Already at the wanted end. The signal is still needed because dismissed also depends on the
    // direction: a reverse() before the first tick of an opening finds the value at 0, and only
    // the direction changes back.
    if ((direction > 0 && _value >= 1.0) || (direction < 0 && _value <= 0.0)) {
        _ticker.cancel();
        _direction = 0;
        emit valueChanged();
        return;
    }
    _direction = direction;
    // A run begins at the present value, so turning round midway does not jump. Closing from 0.4
    // takes 0.4 * 300 = 120 ms, not the full time.
    _startValue = _value;
    _startTime = clock().monotonic();
    _ticker = clock().periodic(Millis(frameMs), [this] { step(); });
    // The value has not moved yet, but dismissed has turned false; this signal is what lets
    // KelvoraState ask for the menu before the first step.
    emit valueChanged();
}

void MenuAnimationController::step() {
    // Progress comes from the clock, not from counting ticks, so late ticks do not lengthen the
    // run. Opening from 0, a tick at 150 ms gives 0.5 whatever came before it.
    const double elapsed =
        std::chrono::duration<double, std::milli>(clock().monotonic() - _startTime).count();
    double v = _startValue + _direction * elapsed / durationMs;
    if (v >= 1.0 || v <= 0.0) {
        v = std::clamp(v, 0.0, 1.0);
        // Cleared before the signal below, so listeners at the closed end already read dismissed
        // as true.
        _direction = 0;
        _ticker.cancel();
    }
    _value = v;
    emit valueChanged();
}

MenuAnimationController*& menuAnimationController() {
    static MenuAnimationController* c = nullptr;
    return c;
}

// ---- KelvoraState ----

KelvoraState::KelvoraState(QObject* parent) : QObject(parent) {
    menuAnimationController() = &_menu;
    connect(&_menu, &MenuAnimationController::valueChanged, this, [this] {
        // Latches once and is not reset on closing. It is raised ahead of the geometry signal, so
        // the menu is requested before the page is told to move.
        if (!_menuWanted && !_menu.dismissed()) {
            _menuWanted = true;
            emit menuWantedChanged();
        }
        emit geometryChanged();
        // The bubble's margin and badge read the menu too, so they need their own signal on each
        // step.
        emit bubbleChanged();
    });
}

KelvoraState::~KelvoraState() {
    // Clears the handle only if it still points here; a root made later has put its own menu in
    // it, and that one must stay.
    if (menuAnimationController() == &_menu) menuAnimationController() = nullptr;
}

double KelvoraState::menuPosition() const {
    // The cubic keeps the start slow: a value of 0.5 gives 0.0625, and the fully open 1.0 gives
    // 0.5.
    return 0.5 * easeInCubic(_menu.value());
}

void KelvoraState::setFrameWidth(double w) {
    if (w == _width) return;
    _width = w;
    emit geometryChanged();
}

double KelvoraState::slideDistance() const {
    // The floor of 500 takes over below a width of about 833: 1280 gives 768, while 800 would give
    // 480 and so yields 500.
    return std::max(0.6 * _width, 500.0);
}

QColor KelvoraState::bubbleColor() const {
    // White to the grey of list items, linear over the menu animation.
    const QColor a(Qt::white), b = KLColors::greyListItem;
    const double t = _menu.value();
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

void KelvoraState::setCurrentPage(const QString& page) {
    if (page == _currentPage) return;
    _currentPage = page;
    emit bubbleChanged();
}

bool KelvoraState::bubbleVisible() const {
    // The empty name covers the time before the first page is set, so the bubble starts hidden.
    static const QStringList hiddenOn = {QString(), QStringLiteral("/"), QStringLiteral("login"),
                                         QStringLiteral("splash"),
                                         QStringLiteral("new-version-info")};
    return !hiddenOn.contains(_currentPage);
}

double KelvoraState::bubbleMargin() const {
    return (_currentPage != QLatin1String("home") && _menu.dismissed()) ? 50.0 : 20.0;
}

bool KelvoraState::badgeVisible() const {
    // The exact comparison with zero works because the closing run is clamped to 0.0, and the cube
    // of that is exactly zero.
    return _pending >= 1 && _online && menuPosition() == 0.0;
}

QString KelvoraState::errorPageText() {
    return QStringLiteral(":{\nCritical error loading your data.\nPlease get your device online "
                          "and sync your data from the user settings page.");
}

void KelvoraState::setPendingMutations(int count) {
    _pending = count;
    emit bubbleChanged();
}

void KelvoraState::setOnline(bool online) {
    _online = online;
    emit bubbleChanged();
}

void KelvoraState::setLocked(bool locked) {
    _locked = locked;
    emit bubbleChanged();
}

void KelvoraState::tapBubble() {
    // The lock comes first: a locked bubble leaves the menu as it is, open or closed.
    if (_locked) {
        if (_onLocked) _onLocked();
        return;
    }
    // A menu still on its way open is not dismissed, so a second tap during the opening turns it
    // back.
    if (_menu.dismissed())
        _menu.forward();
    else
        _menu.reverse();
}

void KelvoraState::tapPage() {
    if (!_menu.dismissed()) _menu.reverse();
}

void KelvoraState::closeMenu() {
    _menu.reverse();
}

QStringList KelvoraState::preferredOrientations(double width, double height) {
    // The shorter side decides, so turning the device does not change the answer: 1024 by 600
    // allows three orientations, 1024 by 599 only portrait.
    if (std::min(width, height) >= 600)
        return {QStringLiteral("portraitUp"), QStringLiteral("landscapeRight"),
                QStringLiteral("landscapeLeft")};
    return {QStringLiteral("portraitUp")};
}

// ---- AuthGate ----

AuthGate::AuthGate(ProviderContainer& container, Redirect redirectToLogin, QObject* parent)
    : QObject(parent), _container(container), _redirect(std::move(redirectToLogin)) {
    auto user = _container.read(currentUserIdProvider);
    connect(user.get(), &CurrentUserIdNotifier::userIdChanged, this, &AuthGate::userChanged);
}

std::vector<AuthGate::Starter>& AuthGate::engineStarters() {
    // A local static exists from its first use, so starters can be added from any static
    // initialiser without depending on the order of initialisation.
    static std::vector<Starter> starters;
    return starters;
}

void AuthGate::onFirstFrame() {
    if (_started) return;
    // Set before the loop, so a starter that leads back here cannot start the engines twice.
    _started = true;
    // Each engine on its own: one that fails to start (its error goes to the zone) leaves the
    // others running, so a broken Art-Net set-up does not take MIDI or Bluetooth with it.
    for (auto& start : engineStarters())
        guarded([&] { start(_container); });
}

void AuthGate::userChanged(const QString& previous, const QString& current) {
    // Only going from a user to none counts as a loss. Signing in and switching directly from one
    // user to another both return here, leaving the expected flag untouched.
    if (previous.isEmpty() || !current.isEmpty()) return;
    if (expectedSignOut()) {
        // The flag excuses one sign-out and is used up by it; left set, it would also swallow the
        // next real loss of session.
        expectedSignOut() = false;
        return;
    }
    Logs::info.print(QStringLiteral("Auth session invalidated — redirecting to sign-in"),
                     {.name = QStringLiteral("AuthGate")});
    if (_redirect) _redirect();
}

} // namespace kl
