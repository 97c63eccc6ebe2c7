/*
 * Backs an options sheet that serves two kinds of panel item, told apart by wheel(): a wheel
 * chooses targets, the other kind chooses a universe. Each edit copies _item, changes the copy and
 * passes it whole to save, and _item takes the new value only once the page reports it stored.
 * Choices for targets and universes are read from the page's patch on each call, and fall back to
 * defaults when the page is gone.
 */
#include "Pages/Show/Queue_Playback/widget_options.h"

#include "Pages/Show/Queue_Playback/queue_playback.h"

#include <set>

namespace kl {

WidgetOptionsState::WidgetOptionsState(QueuePlaybackState* page, QueuePlaybackPanelItem item,
                                       std::function<void()> close, QObject* parent)
    : QObject(parent), _page(page), _item(std::move(item)), _close(std::move(close)) {}

WidgetOptionsState::~WidgetOptionsState() = default;

QString WidgetOptionsState::title() const {
    return wheel() ? QStringLiteral("Color Wheel") : QStringLiteral("DMX Map");
}

QVariantList WidgetOptionsState::targetChoices() const {
    // "All fixtures" is present even without a page, panel or patch, so targetValue's fallback
    // "all" has a matching entry.
    QVariantList out{QVariantMap{{"label", QStringLiteral("All fixtures")}, {"value", "all"}}};
    if (!_page || !_page->panel() || !_page->panel()->patch) return out;
    const auto& patch = *_page->panel()->patch;
    for (const auto& g : patch.fixtureGroups)
        out.push_back(QVariantMap{{"label", QStringLiteral("Group: ") + g.name},
                                  {"value", QStringLiteral("g-%1").arg(g.id)}});
    for (const auto& f : patch.fixtures)
        if (f)
            out.push_back(
                QVariantMap{{"label", f->name}, {"value", QStringLiteral("f-%1").arg(f->id)}});
    return out;
}

// Encodes the stored target in the form chooseTarget parses: group 3 is "g-3", and otherwise the
// first effect's fixture 12 is "f-12". If that group or fixture is no longer among the choices,
// the answer is "all", though the stored item is left as it is.
QString WidgetOptionsState::targetValue() const {
    QString value = QStringLiteral("all");
    if (_item.targetsAllFixtures)
        value = QStringLiteral("all");
    else if (_item.fixtureGroupId)
        value = QStringLiteral("g-%1").arg(*_item.fixtureGroupId);
    else if (!_item.effects.empty())
        value = QStringLiteral("f-%1").arg(_item.effects.front().fixtureId);
    for (const auto& c : targetChoices())
        if (c.toMap().value("value").toString() == value) return value;
    return QStringLiteral("all");
}

// With n = 5 targets: p = 5 gives "5 fixtures", p = 2 gives "2 of 5 fixtures have…", and p = 0
// says they have no such channels. Only n = 0 gives "Nothing selected".
QString WidgetOptionsState::paintsSubtitle(int n, int p) {
    if (n >= 1 && p == n)
        return n == 1 ? QStringLiteral("1 fixture") : QStringLiteral("%1 fixtures").arg(n);
    if (p >= 1)
        return QStringLiteral("%1 of %2 fixtures have Red, Green and Blue channels").arg(p).arg(n);
    return n == 0 ? QStringLiteral("Nothing selected")
                  : QStringLiteral("These fixtures have no Red, Green and Blue channels");
}

QString WidgetOptionsState::targetSubtitle() const {
    if (!_page) return paintsSubtitle(0, 0);
    const auto targets = _page->colorWheelTargets(_item);
    return paintsSubtitle(int(targets.size()), int(colorWheelPaintable(targets).size()));
}

bool WidgetOptionsState::targetWarns() const {
    // A missing page warns too, matching the "Nothing selected" subtitle.
    return !_page || colorWheelPaintable(_page->colorWheelTargets(_item)).empty();
}

// The item's own universe wins, then the first one the patch reports, then 1.
int WidgetOptionsState::universe() const {
    if (_item.iconData.universe) return *_item.iconData.universe;
    const auto all = _page ? _page->patchUniverses() : std::vector<int>{};
    return all.empty() ? 1 : all.front();
}

QVariantList WidgetOptionsState::universeChoices() const {
    std::set<int> set;
    if (_page)
        for (int u : _page->patchUniverses())
            set.insert(u);
    // The shown universe is added even if the patch lacks it, so the selection has an entry: patch
    // universes 3 and 1 with a stored 7 list as 1, 3, 7. The set sorts them and drops duplicates.
    set.insert(universe());
    QVariantList out;
    for (int u : set)
        out.push_back(QVariantMap{{"label", QStringLiteral("Universe %1").arg(u)}, {"value", u}});
    return out;
}

void WidgetOptionsState::save(const QueuePlaybackPanelItem& next) {
    // After remove() no edit may write the item back.
    if (!_page || _deleted) return;
    QPointer<WidgetOptionsState> self = this;
    // next is captured by value, as it must outlive this call; a refused write leaves _item
    // untouched and emits nothing.
    _guard.on(_page->saveItem(next)).then([self, next](bool stored) {
        if (!self || !stored) return;
        self->_item = next;
        emit self->changed();
    });
}

void WidgetOptionsState::submitName(const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty()) return;
    auto next = _item;
    next.name = name;
    save(next);
}

// The three target forms exclude each other, so each branch resets the fields of the other two. A
// malformed value such as "g-x" or an unknown prefix returns before anything is saved.
void WidgetOptionsState::chooseTarget(const QString& value) {
    if (!wheel()) return;
    auto next = _item;
    bool ok = false;
    if (value == QLatin1String("all")) {
        next.targetsAllFixtures = true;
        next.fixtureGroupId.reset();
        next.effects.clear();
    } else if (value.startsWith(QLatin1String("g-"))) {
        const int id = value.mid(2).toInt(&ok);
        if (!ok) return;
        next.targetsAllFixtures = false;
        next.fixtureGroupId = id;
        next.effects.clear();
    } else if (value.startsWith(QLatin1String("f-"))) {
        const int id = value.mid(2).toInt(&ok);
        if (!ok) return;
        next.targetsAllFixtures = false;
        next.fixtureGroupId.reset();
        // A single fixture is stored as one effect carrying its id, which targetValue reads back
        // from the front of effects.
        QueuePlaybackItemEffect effect;
        effect.fixtureId = id;
        next.effects = {effect};
    } else {
        return;
    }
    save(next);
}

void WidgetOptionsState::chooseUniverse(int universe) {
    if (wheel() || universe < 1) return;
    auto next = _item;
    next.iconData = next.iconData.copyWithUniverse(universe);
    save(next);
}

void WidgetOptionsState::remove() {
    // Set before _close, so a closing() call during the close saves no name; the id and page are
    // copied because this object may not survive it.
    _deleted = true;
    const int id = _item.id;
    QPointer<QueuePlaybackState> page = _page;
    if (_close) _close();
    if (page) page->removeItem(id);
}

void WidgetOptionsState::closing(const QString& nameText) {
    if (_deleted) return;
    const QString name = nameText.trimmed();
    // The comparison is made here because submitName saves unchanged names as well.
    if (!name.isEmpty() && name != _item.name) submitName(name);
}

} // namespace kl
