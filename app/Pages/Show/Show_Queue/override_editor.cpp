#include "Pages/Show/Show_Queue/override_editor.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Show/Show_Queue/show_queue_session.h"
#include "Providers/actions/panel_actions.h"
#include "Providers/actions/show_action_providers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kl {

namespace {
const QString kDefaultName = QStringLiteral("Custom Effect");
const QString kNothing = QStringLiteral("You need to select at least one thing to effect.");

} // namespace

void OverrideEditorRequest::setTargetsFrom(const EffectsPanelPtr& queue) {
    groups.clear();
    fixtures.clear();
    existingNames.clear();
    if (!queue) return;
    if (queue->patch) {
        groups.emplace_back(0, std::make_shared<FixtureGroup>(queue->patch->toFixtureGroup()));
        for (const auto& g : queue->patch->fixtureGroups)
            groups.emplace_back(g.id, std::make_shared<FixtureGroup>(g));
        fixtures.emplace_back(0, std::make_shared<Fixture>(Fixture::empty()));
        for (const auto& f : queue->patch->fixtures)
            fixtures.emplace_back(f->id, f);
    }
    for (const auto& i : queue->panelItems)
        existingNames << i->name;
}

// ---- the sliders body ----

SlidersOverrideBody::SlidersOverrideBody(std::unique_ptr<EditorPreview> preview, int layoutIndex,
                                         QObject* parent)
    : OverrideEditorBody(parent), _sliders(std::make_unique<SlidersEditorBody>(std::move(preview))),
      _layoutIndex(layoutIndex) {
    connect(_sliders.get(), &SlidersEditorBody::changed, this, &OverrideEditorBody::changed);
}

SlidersOverrideBody::~SlidersOverrideBody() = default;

void SlidersOverrideBody::selectTarget(FixtureGroupPtr group, FixturePtr fixture) {
    std::vector<FixturePtr> targets;
    std::vector<FixtureProfileChannel> channels;
    if (group) {
        targets = group->fixtures;
        channels = buildUniqueChannelListFromFixtureList(targets);
    } else if (fixture && fixture->id != 0) {
        targets = {fixture};
        if (fixture->activeProfile) channels = fixture->activeProfile->channels;
    }
    _sliders->selectTargets(targets, std::move(channels));
}

EffectsPanelItemPtr SlidersOverrideBody::buildOverrideItem(const QString& name, bool fader,
                                                           bool flash, FixtureGroupPtr group,
                                                           FixturePtr fixture,
                                                           const EffectsPanelUIData& style) {
    ChannelUpdates updates = _sliders->sceneUpdates();
    if (updates.empty()) return nullptr;
    // "All Fixtures" (the patch as a group, id -1) is stored as no target at all; the
    // placeholder "None" stays: an override on it targets nothing.
    if (group && group->id == -1) group.reset();
    auto effect = Effect::make(0, name, QStringLiteral("sliders"), std::move(updates), 0);
    auto item = std::make_shared<EffectsPanelItem>(0, name, _layoutIndex, effect, fader, flash,
                                                   fixture, group, style);
    item->inhibitor = style.inhibit;
    return item;
}

// ---- the frame ----

EffectsPanelFormWrapperState::EffectsPanelFormWrapperState(OverrideEditorRequest* request,
                                                           OverrideEditorBody* body,
                                                           OverrideEditorServices services,
                                                           QObject* parent)
    : QObject(parent), _request(request), _body(body), _s(std::move(services)) {
    const QStringList names = request ? request->existingNames : QStringList{};
    int n = 0;
    for (const auto& existing : names)
        if (existing.contains(kDefaultName)) ++n;
    _name = n == 0 ? kDefaultName : kDefaultName + QLatin1Char(' ') + QString::number(n + 1);
    // A new override starts on "All Fixtures".
    _targetKey = QStringLiteral("g-0");
    if (request)
        for (const auto& [id, g] : request->groups)
            if (id == 0) _selectedGroup = g;
    if (_body) {
        connect(_body, &OverrideEditorBody::changed, this, &EffectsPanelFormWrapperState::changed);
        _body->selectTarget(_selectedGroup, nullptr);
    }
}

EffectsPanelFormWrapperState::~EffectsPanelFormWrapperState() = default;

void EffectsPanelFormWrapperState::setName(const QString& name) {
    if (_name == name) return;
    _name = name;
    emit changed();
}

QVariantList EffectsPanelFormWrapperState::targets() const {
    QVariantList out;
    if (!_request) return out;
    for (const auto& [id, g] : _request->groups)
        out.push_back(QVariantMap{{"key", QStringLiteral("g-") + QString::number(id)},
                                  {"label", g->name},
                                  {"group", true}});
    for (const auto& [id, f] : _request->fixtures)
        out.push_back(QVariantMap{{"key", QStringLiteral("f-") + QString::number(id)},
                                  {"label", f->name},
                                  {"group", false}});
    return out;
}

void EffectsPanelFormWrapperState::nameTapped() {
    _changed = true;
}

void EffectsPanelFormWrapperState::pickTarget(const QString& key) {
    if (!_request) return;
    _changed = true;
    _targetKey = key;
    const QStringList parts = key.split(QLatin1Char('-'));
    bool ok = false;
    const int id = parts.size() > 1 ? parts[1].toInt(&ok) : 0;
    const int which = ok ? id : 0;
    _selectedGroup.reset();
    _selectedFixture.reset();
    if (parts.value(0).contains(QLatin1Char('g'))) {
        for (const auto& [gid, g] : _request->groups)
            if (gid == which) _selectedGroup = g;
    } else {
        for (const auto& [fid, f] : _request->fixtures)
            if (fid == which) _selectedFixture = f;
    }
    if (_body) _body->selectTarget(_selectedGroup, _selectedFixture);
    emit changed();
}

void EffectsPanelFormWrapperState::setKind(bool fader) {
    _isFader = fader;
    _changed = true;
    emit changed();
}

void EffectsPanelFormWrapperState::setInhibit(bool on) {
    _style = _style.copyWithLook({.inhibit = on});
    _changed = true;
    emit changed();
}

void EffectsPanelFormWrapperState::openStylePicker() {
    _picker = std::make_unique<TileStylePickerState>(_style, _name, /*showSize=*/false);
    emit stylePickerChanged();
}

void EffectsPanelFormWrapperState::saveStyle() {
    if (!_picker) return;
    _style = _picker->result();
    _picker.reset();
    emit stylePickerChanged();
    emit changed();
}

void EffectsPanelFormWrapperState::cancelStyle() {
    _picker.reset();
    emit stylePickerChanged();
}

bool EffectsPanelFormWrapperState::nameValid() {
    _nameError = _name.isEmpty() ? QStringLiteral("No") : QString();
    emit changed();
    return _nameError.isEmpty();
}

bool EffectsPanelFormWrapperState::duplicateName() const {
    return _request && _request->existingNames.contains(_name);
}

EffectsPanelItemPtr EffectsPanelFormWrapperState::build() {
    if (!_body) return nullptr;
    return _body->buildOverrideItem(_name, _isFader, _isFlash, _selectedGroup, _selectedFixture,
                                    _style);
}

void EffectsPanelFormWrapperState::finish(EffectsPanelItemPtr item) {
    if (_closed) return;
    _closed = true;
    if (_request) _request->finish(item ? std::optional<EffectsPanelItemPtr>(item) : std::nullopt);
    if (_s.close) _s.close();
}

void EffectsPanelFormWrapperState::save() {
    if (duplicateName()) {
        toast(QStringLiteral("You already have an effect with that name."));
        return;
    }
    if (!nameValid()) return;
    auto item = build();
    if (!item) {
        toast(kNothing);
        return;
    }
    finish(item);
}

bool EffectsPanelFormWrapperState::back() {
    if ((_body && _body->edited()) || _changed) return true;
    finish(nullptr);
    return false;
}

bool EffectsPanelFormWrapperState::saveDialogYep() {
    // The same name test as Save: a second override of one name would be ambiguous on the
    // strip and in the preset list alike.
    if (duplicateName()) {
        toast(QStringLiteral("You already have an effect with that name."));
        return false;
    }
    if (!nameValid()) return false;
    auto item = build();
    if (!item) {
        toast(kNothing);
        return false;
    }
    finish(item);
    return true;
}

void EffectsPanelFormWrapperState::saveDialogNope() {
    finish(nullptr);
}

void EffectsPanelFormWrapperState::saveAsPreset() {
    if (!nameValid()) return;
    auto item = build();
    if (!item) {
        toast(QStringLiteral("Set at least one channel value before saving a preset."));
        return;
    }
    QJsonArray updates;
    QStringList seen;
    for (const auto& u : item->effect->channelUpdates) {
        const QString k = u.channelName.toLower();
        if (seen.contains(k)) continue;
        seen << k;
        updates.append(QJsonObject{{"channelName", u.channelName}, {"value", u.value}});
    }
    if (updates.isEmpty()) {
        toast(QStringLiteral("Set at least one channel value before saving a preset."));
        return;
    }
    Json ui = _style.toDatabaseMap();
    ui["inhibit"] = item->inhibitor;
    ui["fadeInTime"] = 0;
    ui["fadeOutTime"] = 0;
    const auto now = DateTime::nowUtc();
    PanelItemPresetSnapshot snap{
        .name = _name.trimmed(),
        .itemType = _isFader ? QStringLiteral("Fader")
                             : (_isFlash ? QStringLiteral("Flash") : QStringLiteral("Button")),
        .panelUIJson = json::dumpCompact(ui),
        .channelUpdatesJson =
            QString::fromUtf8(QJsonDocument(updates).toJson(QJsonDocument::Compact)),
        .createdOn = now,
        .updatedOn = now};
    if (!_s.savePreset) return;
    auto toastFn = _s.toast;
    _guard.on(_s.savePreset(snap))
        .then([toastFn](PanelItemPresetSnapshot) {
            if (toastFn) toastFn(QStringLiteral("Saved as preset."));
        })
        .onFailed([toastFn](const std::exception&) {
            if (toastFn) toastFn(QStringLiteral("Couldn't save preset."));
        });
}

// ---- the route's session ----

namespace {
std::function<OverrideEditorServices()>& madeServices() {
    static std::function<OverrideEditorServices()> f;
    return f;
}
} // namespace

void OverrideEditorSession::useServices(std::function<OverrideEditorServices()> make) {
    madeServices() = std::move(make);
}

OverrideEditorSession::OverrideEditorSession(QObject* parent) : QObject(parent) {}

OverrideEditorSession::~OverrideEditorSession() {
    _state.reset();
    _body.reset();
}

void OverrideEditorSession::setRequest(QObject* request) {
    if (_state) return;
    auto* r = qobject_cast<OverrideEditorRequest*>(request);
    if (!r) return;
    _request = r;
    r->setParent(this); // adopted: it answers nothing if the page goes unanswered
    OverrideEditorServices s;
    if (madeServices()) {
        s = madeServices()();
    } else {
        s.toast = [](const QString& t) { kl::toast(t, {}); };
        s.close = [] {
            if (auto* nav = AppNavigator::instance()) nav->pop();
        };
        s.savePreset = [](const PanelItemPresetSnapshot& snap) {
            return appContainer().read(panelItemPresetActionsProvider)->savePreset(snap);
        };
    }
    _body = std::make_unique<SlidersOverrideBody>(
        std::make_unique<EditorPreview>(ShowQueueSession::container()),
        int(r->existingNames.size()));
    _state = std::make_unique<EffectsPanelFormWrapperState>(r, _body.get(), std::move(s));
    emit opened();
}

} // namespace kl
