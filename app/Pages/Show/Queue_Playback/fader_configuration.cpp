#include "Pages/Show/Queue_Playback/fader_configuration.h"

#include "Controllers/Helpers/preferences.h"
#include "Models/Data/fixture_group.h"
#include "Providers/network/fixture_dmx_service.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kl {

namespace {
QString key(const QString& name) {
    return name.trimmed().toLower();
}

std::vector<FixtureProfileChannel> profileChannels(const FixturePtr& f) {
    if (!f || !f->activeProfile) return {};
    return f->activeProfile->channels;
}

constexpr int kMasterBank = -1;
} // namespace

QueuePlaybackItemFormState::Cell* QueuePlaybackItemFormState::Row::find(const QString& name) {
    for (auto& s : cells)
        if (s.name == name) return &s;
    return nullptr;
}

const QueuePlaybackItemFormState::Cell*
QueuePlaybackItemFormState::Row::find(const QString& name) const {
    for (const auto& s : cells)
        if (s.name == name) return &s;
    return nullptr;
}

QueuePlaybackItemFormState::QueuePlaybackItemFormState(TileEditorTargets targets,
                                                       QueuePlaybackPanelItemPtr existing,
                                                       std::unique_ptr<EditorPreview> preview,
                                                       QObject* parent)
    : OverrideEditorBody(parent), _targets(std::move(targets)), _existing(std::move(existing)),
      _preview(preview ? std::move(preview) : std::make_unique<EditorPreview>()) {}

QueuePlaybackItemFormState::~QueuePlaybackItemFormState() {
    _repeater.cancel();
    _preview->end();
}

void QueuePlaybackItemFormState::start() {
    loadPrefs();
    setUpRepeater();
    chooseFirstTarget();
}

void QueuePlaybackItemFormState::loadPrefs() {
    auto& p = preferences();
    p.sync();
    const QString percentKey = QStringLiteral("percentage-option-prefs");
    if (p.contains(percentKey)) _showPercentage = p.value(percentKey).toBool();
    const QString trackingKey = QStringLiteral("show-tracking-enabled");
    _tracking = p.contains(trackingKey)
                    ? p.value(trackingKey).toBool()
                    : !p.value(QStringLiteral("show-stale-channel-clear"), false).toBool();
}

void QueuePlaybackItemFormState::setUpRepeater() {
    _repeater.cancel();
    _repeater = clock().periodic(std::chrono::milliseconds(13), [this] { _preview->flush(); });
}

std::optional<int> QueuePlaybackItemFormState::groupKeyOf(const FixtureGroupPtr& group) const {
    for (const auto& [id, g] : _targets.groups)
        if (g == group) return id;
    return group ? std::optional<int>(group->id) : std::nullopt;
}

QueuePlaybackItemFormState::Row* QueuePlaybackItemFormState::row(std::optional<int> k) {
    for (auto& r : _values)
        if (r.fixtureId == k) return &r;
    return nullptr;
}

const QueuePlaybackItemFormState::Row* QueuePlaybackItemFormState::row(std::optional<int> k) const {
    for (const auto& r : _values)
        if (r.fixtureId == k) return &r;
    return nullptr;
}

void QueuePlaybackItemFormState::chooseFirstTarget() {
    FixtureGroupPtr all;
    for (const auto& [id, g] : _targets.groups)
        if (id == 0) all = g;
    if (!_existing) {
        selectNewTarget(all, nullptr);
        return;
    }
    std::vector<int> ids;
    for (const auto& e : _existing->effects) {
        const bool known = std::any_of(_targets.fixtures.begin(), _targets.fixtures.end(),
                                       [&](const auto& p) { return p.first == e.fixtureId; });
        if (known && std::find(ids.begin(), ids.end(), e.fixtureId) == ids.end())
            ids.push_back(e.fixtureId);
    }
    auto hydrate = [this] { hydrateExistingValues(); };
    if (ids.size() == 1) {
        for (const auto& [fid, f] : _targets.fixtures)
            if (fid == ids.front()) selectNewTarget(nullptr, f, hydrate);
        return;
    }
    FixtureGroupPtr target;
    if (ids.size() > 1) {
        if (_existing->targetsAllFixtures) {
            target = all;
        } else if (_existing->fixtureGroupId) {
            for (const auto& [gid, g] : _targets.groups)
                if (!target && gid == *_existing->fixtureGroupId) target = g;
        }
        if (!target) {
            std::vector<FixtureGroupPtr> bySize;
            for (const auto& [gid, g] : _targets.groups)
                bySize.push_back(g);
            std::stable_sort(bySize.begin(), bySize.end(), [](const auto& a, const auto& b) {
                return a->fixtures.size() < b->fixtures.size();
            });
            for (const auto& g : bySize) {
                const bool covers = std::all_of(ids.begin(), ids.end(), [&](int id) {
                    return std::any_of(g->fixtures.begin(), g->fixtures.end(),
                                       [&](const FixturePtr& f) { return f && f->id == id; });
                });
                if (covers) {
                    target = g;
                    break;
                }
            }
        }
    }
    if (target)
        selectNewTarget(target, nullptr, hydrate);
    else
        selectNewTarget(all, nullptr);
}

void QueuePlaybackItemFormState::selectTarget(FixtureGroupPtr group, FixturePtr fixture) {
    selectNewTarget(std::move(group), std::move(fixture));
}

void QueuePlaybackItemFormState::selectNewTarget(FixtureGroupPtr group, FixturePtr fixture,
                                                 const std::function<void()>& callback) {
    _preview->end();
    if (group) {
        const bool carry = !_groupId && _values.size() == 1;
        const Row previous = carry ? _values.front() : Row{};
        const int gid = groupKeyOf(group).value_or(0);
        _targetKey = QStringLiteral("g-") + QString::number(gid);
        _groupId = gid;
        _selectedFixtures = group->fixtures;
        _commonChannels = buildCommonChannelListFromFixtureList(_selectedFixtures);
        _masterChannels = buildMasterChannelList(_selectedFixtures);
        std::vector<Row> next;
        Row master = row(std::nullopt) ? *row(std::nullopt) : Row{};
        master.fixtureId = std::nullopt;
        if (carry)
            for (const auto& s : previous.cells) {
                if (s.value <= 0) continue;
                const bool common =
                    std::any_of(_commonChannels.begin(), _commonChannels.end(),
                                [&](const auto& c) { return key(c.name) == key(s.name); });
                if (!common) continue;
                if (Cell* m = master.find(key(s.name))) {
                    m->value = s.value;
                    m->included = true;
                } else {
                    master.cells.push_back({key(s.name), s.value, true});
                }
            }
        for (const auto& c : _commonChannels)
            if (!master.find(key(c.name))) master.cells.push_back({key(c.name), 0, false});
        next.push_back(master);
        for (const auto& f : _selectedFixtures) {
            if (!f) continue;
            Row r = row(f->id) ? *row(f->id) : Row{};
            r.fixtureId = f->id;
            for (const auto& c : profileChannels(f)) {
                const QString n = key(c.name);
                if (r.find(n)) continue;
                const Cell* m = master.find(n);
                if (m && m->value >= 1)
                    r.cells.push_back({n, m->value, true});
                else
                    r.cells.push_back({n, 0, false});
            }
            next.push_back(std::move(r));
        }
        _values = std::move(next);
    } else if (fixture && fixture->id != 0) {
        const bool carry = !_groupId && _values.size() == 1 &&
                           std::any_of(_selectedFixtures.begin(), _selectedFixtures.end(),
                                       [&](const auto& f) { return f && f->id != fixture->id; });
        const Row previous = carry ? _values.front() : Row{};
        _targetKey = QStringLiteral("f-") + QString::number(fixture->id);
        _groupId = std::nullopt;
        _selectedFixtures = {fixture};
        _commonChannels.clear();
        _masterChannels.clear();
        Row r = row(fixture->id) ? *row(fixture->id) : Row{};
        r.fixtureId = fixture->id;
        const auto channels = profileChannels(fixture);
        if (carry && fixture->activeProfile)
            for (const auto& s : previous.cells) {
                if (s.value <= 0) continue;
                const bool has = std::any_of(channels.begin(), channels.end(), [&](const auto& c) {
                    return key(c.name) == key(s.name);
                });
                if (!has) continue;
                if (Cell* mine = r.find(key(s.name))) {
                    mine->value = s.value;
                    mine->included = true;
                } else {
                    r.cells.push_back({key(s.name), s.value, true});
                }
            }
        for (const auto& c : channels)
            if (!r.find(key(c.name))) r.cells.push_back({key(c.name), 0, false});
        _values = {std::move(r)};
    } else {
        // "None": nothing is driven; the values stay for the next real target.
        _targetKey = QStringLiteral("f-0");
        _selectedFixtures.clear();
        _commonChannels.clear();
        _masterChannels.clear();
    }
    if (callback) callback();
    bump();
    emit banksChanged();
    if (!_selectedFixtures.empty()) {
        _preview->begin(_selectedFixtures, nullptr, _tracking);
        // Only a cue loaded back outputs its values at once; values carried over or kept by a
        // target change go out again when they are set anew.
        if (callback) writeIncluded();
    }
}

void QueuePlaybackItemFormState::writeIncluded() {
    // The new session starts from the merged output: the loaded cue's values go on top.
    DmxOutputService* out = _preview->out();
    if (!out) return;
    for (const auto& f : _selectedFixtures)
        if (const Row* r = f ? row(f->id) : nullptr)
            for (const auto& c : r->cells)
                if (c.included) out->setDMXByChannelNameOnFixture(c.name, c.value, *f, false);
}

void QueuePlaybackItemFormState::updateChannelValue(const QString& name,
                                                    std::optional<int> fixtureId, double value) {
    const QString n = key(name);
    const int v = std::clamp(int(std::trunc(value)), 0, 255);
    _edited = true;
    if (Row* r = row(fixtureId)) {
        if (Cell* s = r->find(n)) {
            s->value = v;
            s->included = true;
        } else {
            r->cells.push_back({n, v, true});
        }
    }
    DmxOutputService* out = _preview->out();
    for (const auto& f : _selectedFixtures) {
        if (!f) continue;
        Row* r = row(f->id);
        if (fixtureId ? f->id != *fixtureId : (!r || !r->find(n))) continue;
        if (out) out->setDMXByChannelNameOnFixture(n, v, *f, false);
        if (!r) continue;
        if (Cell* s = r->find(n)) {
            s->value = v;
            s->included = true;
        } else {
            r->cells.push_back({n, v, true});
        }
    }
    // The next repeater tick flushes the output.
    bump();
}

void QueuePlaybackItemFormState::hydrateExistingValues() {
    if (!_existing) return;
    std::map<QString, std::vector<int>> perCommon;
    for (const auto& e : _existing->effects) {
        const bool known = std::any_of(_targets.fixtures.begin(), _targets.fixtures.end(),
                                       [&](const auto& p) { return p.first == e.fixtureId; });
        if (!known) continue;
        if (!row(e.fixtureId)) _values.push_back(Row{e.fixtureId, {}});
        for (const auto& u : e.effects) {
            const QString n = key(u.channelName);
            Row* r = row(e.fixtureId);
            if (Cell* s = r->find(n)) {
                s->value = u.value;
                s->included = true;
            } else {
                r->cells.push_back({n, u.value, true});
            }
            updateChannelValue(n, e.fixtureId, u.value);
            const bool common = std::any_of(_commonChannels.begin(), _commonChannels.end(),
                                            [&](const auto& c) { return key(c.name) == n; });
            if (common) perCommon[n].push_back(u.value);
        }
    }
    if (_selectedFixtures.size() <= 1) return;
    if (!row(std::nullopt)) _values.insert(_values.begin(), Row{std::nullopt, {}});
    for (const auto& [n, list] : perCommon) {
        if (list.size() != _selectedFixtures.size() || list.front() == 0) continue;
        if (!std::all_of(list.begin(), list.end(), [&](int x) { return x == list.front(); }))
            continue;
        Row* m = row(std::nullopt);
        if (Cell* s = m->find(n)) {
            s->value = list.front();
            s->included = true;
        } else {
            m->cells.push_back({n, list.front(), true});
        }
        updateChannelValue(n, std::nullopt, list.front());
    }
}

std::vector<FixtureProfileChannel>
QueuePlaybackItemFormState::buildMasterChannelList(const std::vector<FixturePtr>& fixtures) {
    std::vector<FixtureProfileChannel> out;
    std::set<QString> seen;
    for (const auto& f : fixtures)
        for (const auto& c : profileChannels(f))
            if (seen.insert(key(c.name)).second) out.push_back(c);
    return out;
}

std::vector<QueuePlaybackItemEffect> QueuePlaybackItemFormState::buildEffects() const {
    std::vector<QueuePlaybackItemEffect> out;
    for (const auto& r : _values) {
        if (!r.fixtureId) continue;
        const bool selected =
            std::any_of(_selectedFixtures.begin(), _selectedFixtures.end(),
                        [&](const FixturePtr& f) { return f && f->id == *r.fixtureId; });
        if (!selected) continue;
        QueuePlaybackItemEffect e;
        e.fixtureId = *r.fixtureId;
        for (const auto& s : r.cells)
            if (s.included) e.effects.emplace_back(s.name, s.value);
        out.push_back(std::move(e));
    }
    return out;
}

QueuePlaybackPanelItemPtr QueuePlaybackItemFormState::buildFaderQueueItem(const CueChoices& c) {
    if (_values.empty() || _selectedFixtures.empty()) return nullptr;
    auto item = std::make_shared<QueuePlaybackPanelItem>();
    if (_existing) {
        item->id = _existing->id;
        item->orderIndex = _existing->orderIndex;
        // The stored row's identity, so that an edit updates it.
        item->localId = _existing->localId;
        item->serverId = _existing->serverId;
    }
    item->name = c.name;
    item->type = c.fader ? QStringLiteral("Fader")
                         : (c.flash ? QStringLiteral("Flash") : QStringLiteral("Button"));
    item->effects = buildEffects();
    item->iconData = c.style;
    item->soloMode = c.soloMode;
    item->soloByCategory = c.soloByCategory;
    item->fadeInTime = c.fadeInTime;
    item->fadeOutTime = c.fadeOutTime;
    item->category = c.category;
    item->fixtureGroupId = _groupId && *_groupId != 0 ? _groupId : std::nullopt;
    item->targetsAllFixtures = _groupId == 0;
    item->inhibitor = c.style.inhibit;
    return item;
}

void QueuePlaybackItemFormState::moveChannel(int bankKey, const QString& name, double value) {
    updateChannelValue(name, bankKey == kMasterBank ? std::nullopt : std::optional<int>(bankKey),
                       std::round(value));
}

void QueuePlaybackItemFormState::setIncluded(int bankKey, const QString& name, bool on) {
    const QString n = key(name);
    _edited = true;
    if (bankKey != kMasterBank) {
        if (Row* r = row(bankKey))
            if (Cell* s = r->find(n)) s->included = on;
    } else {
        if (Row* m = row(std::nullopt))
            if (Cell* s = m->find(n)) s->included = on;
        for (const auto& f : _selectedFixtures)
            if (Row* r = f ? row(f->id) : nullptr)
                if (Cell* s = r->find(n)) s->included = on;
    }
    bump();
}

void QueuePlaybackItemFormState::bump() {
    ++_revision;
    emit changed();
}

QueuePlaybackItemFormState::Shown QueuePlaybackItemFormState::shown(int bankKey,
                                                                    const QString& name) const {
    const QString n = key(name);
    Shown out;
    if (bankKey != kMasterBank) {
        const Row* r = row(bankKey);
        const Cell* c = r ? r->find(n) : nullptr;
        if (c) out = {c->value, c->included, false};
        return out;
    }
    std::vector<const Cell*> having;
    for (const auto& f : _selectedFixtures)
        if (const Row* r = f ? row(f->id) : nullptr)
            if (const Cell* c = r->find(n)) having.push_back(c);
    out.on = !having.empty() &&
             std::all_of(having.begin(), having.end(), [](const Cell* c) { return c->included; });
    std::optional<int> common;
    bool agree = true;
    for (const Cell* c : having) {
        if (c->value != having.front()->value) out.mixed = true;
        if (!c->included) continue;
        if (common && *common != c->value) agree = false;
        common = c->value;
    }
    out.value = common && agree ? *common : 0;
    return out;
}

int QueuePlaybackItemFormState::valueOf(int bankKey, const QString& name, int) const {
    return shown(bankKey, name).value;
}

bool QueuePlaybackItemFormState::includedOf(int bankKey, const QString& name, int) const {
    return shown(bankKey, name).on;
}

QVariantList QueuePlaybackItemFormState::banks() const {
    QVariantList out;
    if (_selectedFixtures.empty()) return out;
    auto bank = [this](int bankKey, const QString& title,
                       const std::vector<FixtureProfileChannel>& list) {
        QVariantList channels;
        for (const auto& c : list) {
            const Shown s = shown(bankKey, c.name);
            channels.push_back(QVariantMap{{"name", key(c.name)},
                                           {"label", c.name.trimmed()},
                                           {"value", s.value},
                                           {"on", s.on},
                                           {"mixed", s.mixed}});
        }
        return QVariantMap{{"key", bankKey}, {"title", title}, {"channels", channels}};
    };
    if (!_masterChannels.empty() && _selectedFixtures.size() > 1)
        out.push_back(bank(kMasterBank, QStringLiteral("All Channels"), _masterChannels));
    for (const auto& f : _selectedFixtures)
        if (f) out.push_back(bank(f->id, f->name, profileChannels(f)));
    return out;
}

} // namespace kl
