#pragma once
// The root of the application's view tree: the slide-out menu's animation and the frame's
// geometry (KelvoraState), the menu bubble, and the sign-in gate that starts the engines
// after the first frame and sends the user to sign-in when the session is lost.

#include "Providers/core/state_container.h"

#include "Controllers/Helpers/clock.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace kl {

class CurrentUserIdNotifier;

// 0 (closed, dismissed) to 1 (open) over 300 ms, stepped on the application clock.
class MenuAnimationController : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool dismissed READ dismissed NOTIFY valueChanged)
public:
    static constexpr int durationMs = 300;
    static constexpr int frameMs = 16;

    double value() const { return _value; }
    bool dismissed() const { return _value <= 0.0 && _direction == 0; }
    bool isAnimating() const { return _direction != 0; }

    Q_INVOKABLE void forward();
    Q_INVOKABLE void reverse();
    void setValue(double v);

signals:
    void valueChanged();

private:
    void start(int direction);
    void step();
    double _value = 0.0;
    int _direction = 0;
    Monotonic _startTime;
    double _startValue = 0.0;
    Timer _ticker;
};

// Process-wide handle of the menu animation (null when the root is gone).
MenuAnimationController*& menuAnimationController();

double easeInCubic(double t);

class KelvoraState : public QObject {
    Q_OBJECT
    Q_PROPERTY(MenuAnimationController* menu READ menu CONSTANT)
    Q_PROPERTY(double menuPosition READ menuPosition NOTIFY geometryChanged)
    Q_PROPERTY(double frameWidth READ frameWidth WRITE setFrameWidth NOTIFY geometryChanged)
    Q_PROPERTY(double slideDistance READ slideDistance NOTIFY geometryChanged)
    Q_PROPERTY(double pageShift READ pageShift NOTIFY geometryChanged)
    Q_PROPERTY(double pageScale READ pageScale NOTIFY geometryChanged)
    Q_PROPERTY(QColor bubbleColor READ bubbleColor NOTIFY geometryChanged)
    Q_PROPERTY(bool pageInteractive READ pageInteractive NOTIFY geometryChanged)
    Q_PROPERTY(QString currentPage READ currentPage WRITE setCurrentPage NOTIFY bubbleChanged)
    Q_PROPERTY(bool bubbleVisible READ bubbleVisible NOTIFY bubbleChanged)
    Q_PROPERTY(double bubbleMargin READ bubbleMargin NOTIFY bubbleChanged)
    Q_PROPERTY(bool badgeVisible READ badgeVisible NOTIFY bubbleChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY bubbleChanged)
    Q_PROPERTY(QString errorPageText READ errorPageText CONSTANT)
    // True from the moment the menu first starts to open, for good: the menu is built then,
    // not at start, where it would weigh on the first frame and on resident memory.
    Q_PROPERTY(bool menuWanted READ menuWanted NOTIFY menuWantedChanged)
public:
    explicit KelvoraState(QObject* parent = nullptr);
    ~KelvoraState() override;

    MenuAnimationController* menu() { return &_menu; }
    double menuPosition() const; // p: 0 to 0.5
    double frameWidth() const { return _width; }
    void setFrameWidth(double w);
    double slideDistance() const;
    double pageShift() const { return slideDistance() * menuPosition(); }
    double pageScale() const { return 1.0 - 0.3 * menuPosition(); }
    QColor bubbleColor() const;
    bool pageInteractive() const { return _menu.dismissed(); }
    bool menuWanted() const { return _menuWanted; }

    QString currentPage() const { return _currentPage; }
    void setCurrentPage(const QString& page);
    bool bubbleVisible() const;
    double bubbleMargin() const;
    bool badgeVisible() const;
    bool locked() const { return _locked; }
    static QString errorPageText();

    // The inputs of the bubble's badge and lock.
    void setPendingMutations(int count);
    void setOnline(bool online);
    void setLocked(bool locked);
    // Called when the bubble is tapped while locked (the unlock dialog).
    void setOnLockedInteraction(std::function<void()> fn) { _onLocked = std::move(fn); }

    Q_INVOKABLE void tapBubble();
    Q_INVOKABLE void tapPage(); // a tap-down on the page while the menu is not dismissed
    Q_INVOKABLE void closeMenu();

    // Allowed orientations for a first view of this size (desktop ignores them).
    static QStringList preferredOrientations(double width, double height);

signals:
    void geometryChanged();
    void bubbleChanged();
    void menuWantedChanged();

private:
    MenuAnimationController _menu;
    double _width = 1280;
    QString _currentPage;
    int _pending = 0;
    bool _online = false;
    bool _locked = false;
    bool _menuWanted = false;
    std::function<void()> _onLocked;
};

// The sign-in gate: engines after the first frame, and the redirect on a lost session.
class AuthGate : public QObject {
    Q_OBJECT
public:
    using Starter = std::function<void(ProviderContainer&)>;
    using Redirect = std::function<void()>;

    AuthGate(ProviderContainer& container, Redirect redirectToLogin, QObject* parent = nullptr);

    // The engines read at the first frame, in order (Art-Net, Bluetooth, MIDI).
    static std::vector<Starter>& engineStarters();

    void onFirstFrame();
    bool enginesStarted() const { return _started; }

private:
    void userChanged(const QString& previous, const QString& current);
    ProviderContainer& _container;
    Redirect _redirect;
    bool _started = false;
};

} // namespace kl
