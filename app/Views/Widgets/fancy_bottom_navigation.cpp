/*
 * Holds the selection and the icon change of a tab bar and reports every change to the view
 * through one signal. A tap only sends out the tab's index; the owner answers with setPage, which
 * moves the disc at once and then swaps the icon in timed steps. Tabs are looked up by key, so a
 * key that no current tab has leaves the state as it is.
 */
#include "Views/Widgets/fancy_bottom_navigation.h"

#include <atomic>

namespace kl {

TabData TabData::make(QString icon, QString title, QColor color) {
    // Counting starts at 1, so 0 stays the mark of a TabData that was not built here. All bars
    // share the counter.
    static std::atomic<int> next{1};
    return TabData{std::move(icon), std::move(title), std::move(color), next++};
}

ModifiedFancyBottomNavigationState::ModifiedFancyBottomNavigationState(QObject* parent)
    : QObject(parent) {}

void ModifiedFancyBottomNavigationState::setTabs(std::vector<TabData> tabs) {
    _tabs = std::move(tabs);
    emit changed();
}

QVariantList ModifiedFancyBottomNavigationState::tabsVariant() const {
    QVariantList out;
    for (const auto& t : _tabs)
        out.append(QVariantMap{{QStringLiteral("iconData"), t.iconData},
                               {QStringLiteral("title"), t.title},
                               {QStringLiteral("color"), t.color},
                               {QStringLiteral("uniqueKey"), t.uniqueKey}});
    return out;
}

void ModifiedFancyBottomNavigationState::setTabsVariant(const QVariantList& l) {
    std::vector<TabData> tabs;
    for (const QVariant& v : l) {
        const QVariantMap m = v.toMap();
        // Keys are made anew on each assignment, so a key read from tabKeys before it finds no tab
        // afterwards.
        tabs.push_back(TabData::make(m.value(QStringLiteral("iconData")).toString(),
                                     m.value(QStringLiteral("title")).toString(),
                                     m.value(QStringLiteral("color")).value<QColor>()));
    }
    setTabs(std::move(tabs));
}

QVariantList ModifiedFancyBottomNavigationState::tabKeys() const {
    QVariantList out;
    for (const auto& t : _tabs)
        out.append(t.uniqueKey);
    return out;
}

void ModifiedFancyBottomNavigationState::setInitialSelection(int i) {
    if (i == _initial) return;
    _initial = i;
    emit changed();
}

void ModifiedFancyBottomNavigationState::setBarColor(const QColor& c) {
    if (c == _barColor) return;
    _barColor = c;
    emit changed();
}

double ModifiedFancyBottomNavigationState::circlePositionFor(int index, int count) {
    // One tab has no travel: its disc stays in the middle.
    if (count < 2) return 0;
    // With four tabs, index 1 gives -1 + 2 * 1 / 3, about -0.33. The 2.0 keeps the division out of
    // integers.
    return -1.0 + 2.0 * index / (count - 1);
}

void ModifiedFancyBottomNavigationState::setSelected(int key) {
    for (std::size_t i = 0; i < _tabs.size(); ++i) {
        if (_tabs[i].uniqueKey != key) continue;
        _current = static_cast<int>(i);
        // The visible icon stays for now: initAnimationAndStart takes _nextIcon over later, and
        // firstShown sets the icon itself.
        _nextIcon = _tabs[i].iconData;
        _circle = circlePositionFor(_current, static_cast<int>(_tabs.size()));
        emit changed();
        return;
    }
}

void ModifiedFancyBottomNavigationState::firstShown() {
    _shown = true;
    if (_initial >= 0 && _initial < static_cast<int>(_tabs.size())) {
        setSelected(_tabs[_initial].uniqueKey);
        _activeIcon = _tabs[_initial].iconData;
        emit changed();
    }
}

void ModifiedFancyBottomNavigationState::initAnimationAndStart() {
    _opacity = 0;
    emit changed();
    // The icon is swapped after 60 ms, while its opacity is 0, and reappears 180 ms later, 240 ms
    // in all. _nextIcon is read when the timer fires.
    _swapTimer = clock().singleShot(Millis(60), [this] {
        _activeIcon = _nextIcon;
        emit changed();
        _fadeInTimer = clock().singleShot(Millis(180), [this] {
            _opacity = 1;
            emit changed();
        });
    });
}

void ModifiedFancyBottomNavigationState::setPage(int index) {
    if (index < 0 || index >= static_cast<int>(_tabs.size())) return;
    setSelected(_tabs[index].uniqueKey);
    initAnimationAndStart();
    _current = index;
    emit changed();
}

void ModifiedFancyBottomNavigationState::tapTab(int key) {
    for (std::size_t i = 0; i < _tabs.size(); ++i)
        if (_tabs[i].uniqueKey == key) {
            emit tabChanged(static_cast<int>(i));
            return;
        }
}

} // namespace kl
