/*
 * Turns the choices of the override page, and of the cue page that shares its frame, into an
 * override or a cue and hands it to whoever opened the page. Target lists come from a patch; the
 * picked target goes to the hosted body, which holds the channel values and builds the result from
 * the frame's name, kind and style. Saving, deleting and leaving all end in finish or finishCue,
 * which share one closed flag so that the answer is given once. Presets take the same build path
 * but leave the page open. The session must get its request after the target lists are filled, and
 * it drops the frame before the body the frame points to.
 */
#include "Pages/Show/Show_Queue/override_editor.h"
#include "Controllers/Helpers/page_container.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Show/Show_Queue/show_queue_session.h"
#include "Providers/actions/panel_actions.h"
#include "Providers/actions/show_action_providers.h"
#include "Views/Widgets/number_pad.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace kl {

namespace {
// Both the name a new override starts with and the text counted in the existing names to number
// it.
const QString kDefaultName = QStringLiteral("Custom Effect");
const QString kNothing = QStringLiteral("You need to select at least one thing to effect.");

} // namespace

// The lists are cleared before the null test, so a missing patch leaves them empty instead of
// keeping the previous patch's targets.
void TileEditorTargets::setTargetsFrom(const PatchPtr& patch) {
    groups.clear();
    fixtures.clear();
    if (!patch) return;
    // The list key is 0 while the group's own id is -1. Lookups here go by the key; only
    // buildOverrideItem tests the group's own id.
    groups.emplace_back(0, std::make_shared<FixtureGroup>(patch->toFixtureGroup()));
    for (const auto& g : patch->fixtureGroups)
        groups.emplace_back(g.id, std::make_shared<FixtureGroup>(g));
    // Key 0 exists in both lists, so a bare id does not name a target: the "g" or "f" in front of
    // it decides.
    fixtures.emplace_back(0, std::make_shared<Fixture>(Fixture::empty()));
    for (const auto& f : patch->fixtures)
        fixtures.emplace_back(f->id, f);
}

// The base call is qualified because this overload hides it. A null queue still reaches it as a
// null patch, which empties both target lists.
void OverrideEditorRequest::setTargetsFrom(const EffectsPanelPtr& queue) {
    TileEditorTargets::setTargetsFrom(queue ? queue->patch : nullptr);
    existingNames.clear();
    if (!queue) return;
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

// A group wins over a fixture. The placeholder fixture (id 0) matches neither branch, so the
// sliders get empty lists and are still told that the target has changed.
void SlidersOverrideBody::selectTarget(FixtureGroupPtr group, FixturePtr fixture) {
    std::vector<FixturePtr> targets;
    std::vector<FixtureProfileChannel> channels;
    if (group) {
        // A group's fixtures can share channels, so the list is reduced to unique ones; a single
        // fixture takes its active profile's channels as they are, or none without a profile.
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
    // The values come from the sliders alone; no value means no override, which callers see as
    // null.
    ChannelUpdates updates = _sliders->sceneUpdates();
    if (updates.empty()) return nullptr;
    // "All Fixtures" (the patch as a group, id -1) is stored as no target at all; the
    // placeholder "None" stays: an override on it targets nothing.
    if (group && group->id == -1) group.reset();
    // The updates are moved away here, so the test for emptiness has to come before this line.
    auto effect = Effect::make(0, name, QStringLiteral("sliders"), std::move(updates), 0);
    auto item = std::make_shared<EffectsPanelItem>(0, name, _layoutIndex, effect, fader, flash,
                                                   fixture, group, style);
    // The flag is kept on the item as well as in the style; saveAsPreset reads it from the item.
    item->inhibitor = style.inhibit;
    return item;
}

// ---- the frame ----

EffectsPanelFormWrapperState::EffectsPanelFormWrapperState(OverrideEditorRequest* request,
                                                           OverrideEditorBody* body,
                                                           OverrideEditorServices services,
                                                           QObject* parent)
    : QObject(parent), _request(request), _body(body), _s(std::move(services)) {
    // A copy, so that a null request simply counts as having no names.
    const QStringList names = request ? request->existingNames : QStringList{};
    int n = 0;
    for (const auto& existing : names)
        if (existing.contains(kDefaultName)) ++n;
    // The number is the count of names containing the default, plus one: with "Custom Effect" and
    // "Custom Effect 2" present, n is 2 and the new name is "Custom Effect 3".
    _name = n == 0 ? kDefaultName : kDefaultName + QLatin1Char(' ') + QString::number(n + 1);
    // A new override starts on "All Fixtures".
    _targetKey = QStringLiteral("g-0");
    if (request)
        for (const auto& [id, g] : request->groups)
            if (id == 0) _selectedGroup = g;
    // The first target goes straight to the body. Going through pickTarget would set _changed, and
    // back() would then ask about saving a page nobody touched.
    if (_body) {
        connect(_body, &OverrideEditorBody::changed, this, &EffectsPanelFormWrapperState::changed);
        _body->selectTarget(_selectedGroup, nullptr);
    }
}

EffectsPanelFormWrapperState::EffectsPanelFormWrapperState(CueEditorSetup setup,
                                                           OverrideEditorBody* body,
                                                           OverrideEditorServices services,
                                                           QObject* parent)
    : QObject(parent), _body(body), _s(std::move(services)), _cue(std::move(setup)) {
    // Read from _cue, because setup has already been moved into it.
    const auto& existing = _cue->existingItem;
    if (!existing) {
        const QString base = QStringLiteral("New Fader");
        int n = 0;
        for (const auto& name : _cue->existingNames)
            if (name.contains(base)) ++n;
        _name = n == 0 ? base : base + QLatin1Char(' ') + QString::number(n + 1);
        _targetKey = QStringLiteral("g-0");
        for (const auto& [id, g] : _cue->groups)
            if (id == 0) _selectedGroup = g;
        _category = QStringLiteral("Main");
    } else {
        _isFlash = existing->type == QLatin1String("Flash");
        // Whatever is neither "Flash" nor "Button" counts as a fader, so an unfamiliar type opens
        // as one.
        _isFader = existing->type != QLatin1String("Button") && !_isFlash;
        _soloMode = existing->soloMode;
        _categorySolo = existing->soloByCategory;
        // The cue holds milliseconds and the field shows seconds: 1500 becomes "1.5". buildCue
        // turns the text back with textToMillis.
        _fadeIn = secondsText(existing->fadeInTime / 1000.0);
        _fadeOut = secondsText(existing->fadeOutTime / 1000.0);
        // With no stored target the key is "0": mid(2) of it is empty, toInt fails, and the branch
        // for id 0 below selects "All Fixtures".
        _targetKey = _cue->existingTarget.isEmpty() ? QStringLiteral("0") : _cue->existingTarget;
        bool ok = false;
        // Drops the two-character prefix: "f-12" gives 12. An id that is no longer in the list
        // leaves both selections null.
        const int id = _targetKey.mid(2).toInt(&ok);
        if (ok && id != 0) {
            if (_targetKey.startsWith(QLatin1Char('g'))) {
                for (const auto& [gid, g] : _cue->groups)
                    if (gid == id) _selectedGroup = g;
            } else {
                for (const auto& [fid, f] : _cue->fixtures)
                    if (fid == id) _selectedFixture = f;
            }
        } else {
            for (const auto& [gid, g] : _cue->groups)
                if (gid == 0) _selectedGroup = g;
        }
        _style = existing->iconData;
        // Only a set flag is carried over; a cleared one leaves the style's own inhibit value as
        // it was.
        if (existing->inhibitor) _style = _style.copyWithLook({.inhibit = true});
        _category = existing->category;
        _name = existing->name;
    }
    if (_body)
        connect(_body, &OverrideEditorBody::changed, this, &EffectsPanelFormWrapperState::changed);
}

EffectsPanelFormWrapperState::~EffectsPanelFormWrapperState() = default;

// Cue mode has no request, so _cue is asked first. In override mode the result is null once the
// request is gone, and callers must test for that.
const TileEditorTargets* EffectsPanelFormWrapperState::targetsOf() const {
    if (_cue) return &*_cue;
    return _request.data();
}

QString EffectsPanelFormWrapperState::secondsText(double seconds) {
    // Format 'g' drops trailing zeros, so 2 comes out as "2" and gets ".0" added, while 1.5 stays
    // "1.5". Text with an exponent, such as "1e-05", is left alone because "1e-05.0" would not
    // parse again.
    QString t = QString::number(seconds, 'g', 12);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}

int EffectsPanelFormWrapperState::textToMillis(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return 0;
    // 1.001 s computes to just below 1001 ms and is truncated to 1000, as stored before.
    return int(std::trunc(v * 1000.0));
}

// Does not set _changed; categoryTapped does that when the field is touched.
void EffectsPanelFormWrapperState::setCategory(const QString& text) {
    if (_category == text) return;
    _category = text;
    emit changed();
}

QStringList EffectsPanelFormWrapperState::categorySuggestions() const {
    if (!_cue) return {};
    if (_category.isEmpty() || _category == QLatin1String("Main")) return _cue->existingNames;
    QStringList out;
    // Both sides are lowered on comparison, but the name is offered in its own spelling: "main"
    // finds "Main Stage".
    for (const auto& n : _cue->existingNames)
        if (n.toLower().contains(_category.toLower())) out << n;
    return out;
}

void EffectsPanelFormWrapperState::setSoloMode(bool on) {
    _soloMode = on;
    emit changed();
}

void EffectsPanelFormWrapperState::setCategorySolo(bool on) {
    _categorySolo = on;
    emit changed();
}

void EffectsPanelFormWrapperState::setFlash(bool on) {
    _isFlash = on;
    emit changed();
}

void EffectsPanelFormWrapperState::setFadeIn(double seconds) {
    // The limit of 1000 seconds matches the pad's and keeps the later conversion at 1,000,000 ms
    // at most, well within an int.
    _fadeIn = secondsText(std::clamp(seconds, 0.0, 1000.0));
    emit changed();
}

void EffectsPanelFormWrapperState::setFadeOut(double seconds) {
    _fadeOut = secondsText(std::clamp(seconds, 0.0, 1000.0));
    emit changed();
}

void EffectsPanelFormWrapperState::openFadePad(QObject* context, bool fadeIn) {
    bool ok = false;
    const double now = (fadeIn ? _fadeIn : _fadeOut).toDouble(&ok);
    // The pad's callback can run after the page has gone, so it holds a guarded pointer and tests
    // it before use.
    QPointer<EffectsPanelFormWrapperState> self(this);
    NumberPadBottomDrawer pad(
        [self, fadeIn](double v) {
            if (!self) return;
            if (fadeIn)
                self->setFadeIn(v);
            else
                self->setFadeOut(v);
        },
        fadeIn ? QStringLiteral("Fade In Time (in seconds)")
               : QStringLiteral("Fade Out Time (in seconds)"),
        ok && std::isfinite(now) ? now : 0.0);
    pad.isDouble = true;
    pad.min = 0;
    pad.max = 1000;
    showNumberPad(context, std::move(pad));
}

// A tap alone counts as a change, so back() asks about saving even if the text stays the same.
void EffectsPanelFormWrapperState::categoryTapped() {
    _changed = true;
}

void EffectsPanelFormWrapperState::pickCategory(const QString& suggestion) {
    setCategory(suggestion);
}

// Does nothing for a new cue. The marker takes the same road as a saved cue, so the receiver has
// to test for id -1 before it stores what it gets.
void EffectsPanelFormWrapperState::deleteYep() {
    if (!canDelete()) return;
    Json marker = Json::object();
    marker["id"] = -1;
    finishCue(QueuePlaybackPanelItem::fromMap(marker));
}

// The text is kept as typed. buildCue and the presets trim it, while build passes it on unchanged.
void EffectsPanelFormWrapperState::setName(const QString& name) {
    if (_name == name) return;
    _name = name;
    emit changed();
}

QVariantList EffectsPanelFormWrapperState::targets() const {
    QVariantList out;
    const TileEditorTargets* t = targetsOf();
    if (!t) return out;
    for (const auto& [id, g] : t->groups)
        out.push_back(QVariantMap{{"key", QStringLiteral("g-") + QString::number(id)},
                                  {"label", g->name},
                                  {"group", true}});
    for (const auto& [id, f] : t->fixtures)
        out.push_back(QVariantMap{{"key", QStringLiteral("f-") + QString::number(id)},
                                  {"label", f->name},
                                  {"group", false}});
    return out;
}

void EffectsPanelFormWrapperState::nameTapped() {
    _changed = true;
}

// Reads the keys targets() makes: "f-12" splits into "f" and "12" and selects fixture 12. A
// missing or unreadable number counts as 0.
void EffectsPanelFormWrapperState::pickTarget(const QString& key) {
    const TileEditorTargets* t = targetsOf();
    if (!t) return;
    _changed = true;
    _targetKey = key;
    const QStringList parts = key.split(QLatin1Char('-'));
    bool ok = false;
    const int id = parts.size() > 1 ? parts[1].toInt(&ok) : 0;
    const int which = ok ? id : 0;
    // Both are cleared before the search, so at most one is set afterwards, and an unknown id
    // leaves neither.
    _selectedGroup.reset();
    _selectedFixture.reset();
    if (parts.value(0).contains(QLatin1Char('g'))) {
        for (const auto& [gid, g] : t->groups)
            if (gid == which) _selectedGroup = g;
    } else {
        for (const auto& [fid, f] : t->fixtures)
            if (fid == which) _selectedFixture = f;
    }
    // The body hears of the target before changed is emitted, so whoever reacts to the signal
    // finds the body already switched.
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
    // The picker works from the style and name as they are now. Opening it again replaces an open
    // one and drops its unsaved choices.
    _picker = std::make_unique<TileStylePickerState>(_style, _name, /*showSize=*/cueMode());
    emit stylePickerChanged();
}

void EffectsPanelFormWrapperState::saveStyle() {
    if (!_picker) return;
    // The result must be read before the reset destroys the picker. Two signals follow: one
    // because stylePicker is now null, one for the style's colour and icon.
    _style = _picker->result();
    _picker.reset();
    emit stylePickerChanged();
    emit changed();
}

void EffectsPanelFormWrapperState::cancelStyle() {
    _picker.reset();
    emit stylePickerChanged();
}

// More than a test: it sets or clears the field's error and emits changed each time, so an earlier
// error disappears once a name is there.
bool EffectsPanelFormWrapperState::nameValid() {
    _nameError = _name.isEmpty() ? QStringLiteral("No") : QString();
    emit changed();
    return _nameError.isEmpty();
}

bool EffectsPanelFormWrapperState::duplicateName() const {
    // Cue mode's names are the panel's categories, not its cues: no name test there.
    return !_cue && _request && _request->existingNames.contains(_name);
}

EffectsPanelItemPtr EffectsPanelFormWrapperState::build() {
    if (!_body) return nullptr;
    return _body->buildOverrideItem(_name, _isFader, _isFlash, _selectedGroup, _selectedFixture,
                                    _style);
}

// The choices carry no target, so the body has to know its own from selectTarget or from its
// setup. The fade texts become whole milliseconds here.
QueuePlaybackPanelItemPtr EffectsPanelFormWrapperState::buildCue() {
    if (!_body) return nullptr;
    return _body->buildFaderQueueItem({.name = _name.trimmed(),
                                       .fader = _isFader,
                                       .flash = _isFlash,
                                       .style = _style,
                                       .category = _category.trimmed(),
                                       .soloMode = _soloMode,
                                       .soloByCategory = _categorySolo,
                                       .fadeInTime = textToMillis(_fadeIn),
                                       .fadeOutTime = textToMillis(_fadeOut)});
}

// A false result means that nothing was answered and the page stays open with its choices intact.
bool EffectsPanelFormWrapperState::buildAndFinish() {
    if (_cue) {
        auto cue = buildCue();
        if (!cue) {
            toast(kNothing);
            return false;
        }
        finishCue(cue);
        return true;
    }
    auto item = build();
    // "None" aims the override at nothing, and the store keeps a target only as a fixture or a
    // group of the patch: it would refuse the override once this page had closed.
    if (item && !item->fixtureGroup && item->fixture && item->fixture->id == 0) item.reset();
    // One test covers both cases, no value set and the target "None", and both give the same
    // message.
    if (!item) {
        toast(kNothing);
        return false;
    }
    finish(item);
    return true;
}

void EffectsPanelFormWrapperState::finishCue(std::optional<QueuePlaybackPanelItemPtr> cue) {
    if (_closed || !_cue) return;
    // Set before the callbacks run, so a call back into this object from one of them returns at
    // once.
    _closed = true;
    // The exchange empties the stored function before it is called, so it cannot run twice.
    // Closing comes last because it may take the page down; no member is used after it.
    if (auto answer = std::exchange(_cue->answer, nullptr)) answer(std::move(cue));
    if (_s.close) _s.close();
}

void EffectsPanelFormWrapperState::finish(EffectsPanelItemPtr item) {
    if (_cue) { // only the closing roads without a cue come here in cue mode
        (void)item;
        finishCue(std::nullopt);
        return;
    }
    if (_closed) return;
    _closed = true;
    // A null item becomes an empty optional, so the receiver has one way to see "no override" and
    // never gets an optional holding null.
    if (_request) _request->finish(item ? std::optional<EffectsPanelItemPtr>(item) : std::nullopt);
    if (_s.close) _s.close();
}

void EffectsPanelFormWrapperState::save() {
    // The duplicate test comes first and answers with a toast; an empty name is shown at the field
    // instead. Either way the page stays open.
    if (duplicateName()) {
        toast(QStringLiteral("You already have an effect with that name."));
        return;
    }
    if (!nameValid()) return;
    buildAndFinish();
}

bool EffectsPanelFormWrapperState::back() {
    // Nothing is closed yet on this path: the caller asks, then continues with saveDialogYep or
    // saveDialogNope.
    if ((_body && _body->edited()) || _changed) return true;
    finish(nullptr);
    return false;
}

bool EffectsPanelFormWrapperState::saveDialogYep() {
    // Unlike Save, this road does not test the name against the queue's other overrides.
    if (!nameValid()) return false;
    return buildAndFinish();
}

void EffectsPanelFormWrapperState::saveDialogNope() {
    finish(nullptr);
}

void EffectsPanelFormWrapperState::saveAsPreset() {
    if (!nameValid()) return;
    if (_cue) {
        saveCuePreset();
        return;
    }
    // Built only to read its values: the request is not answered. The "None" test of
    // buildAndFinish is not made here, since the snapshot stores no target.
    auto item = build();
    if (!item) {
        toast(QStringLiteral("Set at least one channel value before saving a preset."));
        return;
    }
    QJsonArray updates;
    QStringList seen;
    for (const auto& u : item->effect->channelUpdates) {
        const QString k = u.channelName.toLower();
        // The first value for a channel wins, ignoring case: "Dimmer" 200 followed by "dimmer" 90
        // stores only "Dimmer" 200.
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
    // Fade times belong to cue mode, so an override's preset stores zeros under the same keys that
    // a cue's preset uses.
    ui["fadeInTime"] = 0;
    ui["fadeOutTime"] = 0;
    // Taken once, so that both time stamps of the new preset are equal.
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
    storePreset(snap);
}

void EffectsPanelFormWrapperState::saveCuePreset() {
    auto cue = buildCue();
    if (!cue) {
        toast(kNothing);
        return;
    }
    QJsonArray updates;
    // Shared by all effects of the cue, so a channel that occurs in two effects is stored once,
    // with the value from the earlier one.
    QStringList seen;
    for (const auto& e : cue->effects)
        for (const auto& u : e.effects) {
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
    ui["inhibit"] = cue->inhibitor;
    // Taken from the built cue and therefore already in milliseconds, not the seconds shown in the
    // fields.
    ui["fadeInTime"] = cue->fadeInTime;
    ui["fadeOutTime"] = cue->fadeOutTime;
    const auto now = DateTime::nowUtc();
    const QString category = cue->category.trimmed();
    PanelItemPresetSnapshot snap{.name = _name.trimmed(),
                                 .itemType = cue->type,
                                 .panelUIJson = json::dumpCompact(ui),
                                 .channelUpdatesJson = QString::fromUtf8(
                                     QJsonDocument(updates).toJson(QJsonDocument::Compact)),
                                 .createdOn = now,
                                 .updatedOn = now};
    // Left unset for a blank category, so "no category" is not stored as an empty text.
    if (!category.isEmpty()) snap.category = category;
    storePreset(snap);
}

void EffectsPanelFormWrapperState::storePreset(const PanelItemPresetSnapshot& snap) {
    if (!_s.savePreset) return;
    // The continuations capture a copy of the function, not this object, and _guard ties them to
    // the frame's lifetime. A failed future skips then and reaches onFailed, so only one of the
    // two messages appears.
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
// A static inside a function is created on first use, so it does not depend on the order in which
// other statics are set up.
std::function<OverrideEditorServices()>& madeServices() {
    static std::function<OverrideEditorServices()> f;
    return f;
}
} // namespace

// Read when a session gets its request, so it affects later sessions only. An empty function
// brings back the application's services.
void OverrideEditorSession::useServices(std::function<OverrideEditorServices()> make) {
    madeServices() = std::move(make);
}

OverrideEditorSession::OverrideEditorSession(QObject* parent) : QObject(parent) {}

OverrideEditorSession::~OverrideEditorSession() {
    // The frame holds a plain pointer to the body and must go first. The adopted request is a
    // child object and goes later still, giving its empty answer when both are gone.
    _state.reset();
    _body.reset();
}

void OverrideEditorSession::setRequest(QObject* request) {
    // The first request stays for the session's life; a later one is ignored, as is an object of
    // another type.
    if (_state) return;
    auto* r = qobject_cast<OverrideEditorRequest*>(request);
    if (!r) return;
    _request = r;
    r->setParent(this); // adopted: it answers nothing if the page goes unanswered
    OverrideEditorServices s;
    if (madeServices()) {
        // Replaces the whole set; a function left empty in it is skipped by the frame, not filled
        // from the defaults below.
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
    // The name count serves as layout index: with three overrides at 0 to 2, the new one gets 3.
    // The request's names must therefore be filled before it arrives here.
    _body = std::make_unique<SlidersOverrideBody>(
        std::make_unique<EditorPreview>(containerOf(this)), int(r->existingNames.size()));
    // The body has to exist by now, because the frame's constructor already sends it the first
    // target.
    _state = std::make_unique<EffectsPanelFormWrapperState>(r, _body.get(), std::move(s));
    emit opened();
}

} // namespace kl
