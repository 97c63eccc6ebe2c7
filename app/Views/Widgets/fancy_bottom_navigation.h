#pragma once
// The animated tab bar of the node configuration page (ModifiedFancyBottomNavigation.qml).
// The bar never changes its selection by itself: a tap reports the tab's index
// (tabChanged), and the owner selects a tab with setPage.

#include "Controllers/Helpers/clock.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <vector>

namespace kl {

struct TabData {
    QString iconData; // icon name (KLIcon)
    QString title;
    QColor color; // carried, not used by the bar
    int uniqueKey = 0;
    // A tab with a fresh unique key.
    static TabData make(QString icon, QString title, QColor color = {});
};

class ModifiedFancyBottomNavigationState : public QObject {
    Q_OBJECT
    // [{iconData, title, color}] as the owner gives them; keys are made here.
    Q_PROPERTY(QVariantList tabs READ tabsVariant WRITE setTabsVariant NOTIFY changed)
    Q_PROPERTY(QVariantList tabKeys READ tabKeys NOTIFY changed)
    Q_PROPERTY(int initialSelection READ initialSelection WRITE setInitialSelection NOTIFY changed)
    Q_PROPERTY(QColor barColor READ barColor WRITE setBarColor NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(double circlePosition READ circlePosition NOTIFY changed)
    Q_PROPERTY(QString activeIcon READ activeIcon NOTIFY changed)
    Q_PROPERTY(double activeIconOpacity READ activeIconOpacity NOTIFY changed)
public:
    explicit ModifiedFancyBottomNavigationState(QObject* parent = nullptr);

    void setTabs(std::vector<TabData> tabs);
    const std::vector<TabData>& tabs() const { return _tabs; }
    QVariantList tabsVariant() const;
    void setTabsVariant(const QVariantList& l);
    QVariantList tabKeys() const;
    int initialSelection() const { return _initial; }
    void setInitialSelection(int i);
    QColor barColor() const { return _barColor; }
    void setBarColor(const QColor& c);

    int currentIndex() const { return _current; }
    double circlePosition() const { return _circle; }
    QString activeIcon() const { return _activeIcon; }
    double activeIconOpacity() const { return _opacity; }

    // -1 for the first tab up to 1 for the last.
    static double circlePositionFor(int index, int tabCount);

    // First showing: selects the initial tab without the icon animation.
    Q_INVOKABLE void firstShown();
    Q_INVOKABLE void setPage(int index);
    // A tap on a tab's icon: reports the tab's index, nothing else changes.
    Q_INVOKABLE void tapTab(int uniqueKey);

signals:
    void changed();
    void tabChanged(int index);

private:
    void setSelected(int uniqueKey);
    void initAnimationAndStart();

    std::vector<TabData> _tabs;
    int _initial = 0;
    QColor _barColor;
    int _current = 0;
    double _circle = 0;
    QString _nextIcon = QStringLiteral("search");
    QString _activeIcon = QStringLiteral("search");
    double _opacity = 1;
    bool _shown = false;
    Timer _swapTimer, _fadeInTimer;
};

} // namespace kl
