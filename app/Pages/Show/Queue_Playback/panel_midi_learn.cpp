/*
 * Turns the state of the panel's MIDI mapper into tile badges and the contents of the learn
 * drawer, and hands the drawer's choices back to the mapper or the page. target() decides what the
 * drawer is about from the armed or last learned key or action, and the drawer's actions ask it
 * again at the time of the call, so they act on the current target. For a show button,
 * prepareShow() asks for the frame time asynchronously, and the drawer gains its playback part
 * when the answer arrives. Mapper changes come in through onMapperState(), which settles whether a
 * closed drawer opens again before bump() makes the bindings read anew.
 */
#include "Pages/Show/Queue_Playback/panel_midi_learn.h"

#include "Models/Data/midi/panel_midi_map.h"
#include "Pages/Show/Queue_Playback/midi_binding_options.h"
#include "Pages/Show/Queue_Playback/queue_playback.h"
#include "Providers/midi/panel_midi_mapper.h"

namespace kl {

namespace {
bool isWheel(const QueuePlaybackPanelItem& c) {
    return c.type == QLatin1String("ColorWheel");
}

// The arm flag is tested first because a wheel or an inhibitor has two keys, and so two roles: an
// inhibitor fader reads "Inhibitor fader" for its plain key and "Inhibitor toggle" for its arm
// key. A type not named here reads "Button".
QString roleOf(const QueuePlaybackPanelItem& c, bool arm) {
    if (arm)
        return isWheel(c) ? QStringLiteral("Power button") : QStringLiteral("Inhibitor toggle");
    if (c.type == QLatin1String("Fader"))
        return c.inhibitor ? QStringLiteral("Inhibitor fader") : QStringLiteral("Fader");
    if (c.type == QLatin1String("Flash")) return QStringLiteral("Flash button");
    if (c.type == QLatin1String("Show")) return QStringLiteral("Show button");
    if (isWheel(c)) return QStringLiteral("Color wheel");
    return QStringLiteral("Button");
}
} // namespace

PanelMidiLearn::PanelMidiLearn(QueuePlaybackState& page) : QObject(&page), _page(page) {
    // A saved cue (a show button's new playback, a flash switched to a button) redraws.
    connect(&page, &QueuePlaybackState::panelChanged, this, [this] {
        // Prepared before the bump, so a drawer read caused by changed() already finds the show
        // key and step text of the current target.
        prepareShow();
        bump();
    });
}

// The revision goes up before the signal, since the handlers of changed() read it.
void PanelMidiLearn::bump() {
    ++_revision;
    emit changed();
}

bool PanelMidiLearn::learning() const {
    auto m = _page.midiMapper();
    return m && m->state().learning;
}

bool PanelMidiLearn::available() const {
    return _page.midiMapper() && _page.midiControlEnabled();
}

// Searches by the cue's id, not its localId. The result is null without a panel and for a cue that
// has since gone, so every caller has to test it.
QueuePlaybackPanelItemPtr PanelMidiLearn::cueOf(int cueId) const {
    if (!_page.panel()) return nullptr;
    for (const auto& c : _page.panel()->panelItems)
        if (c && c->id == cueId) return c;
    return nullptr;
}

// Goes back from a binding key to its cue. The key is first reduced to its base, so the plain key
// and the arm key of a wheel or inhibitor both lead to the same cue.
QueuePlaybackPanelItemPtr PanelMidiLearn::cueForKey(const QString& key) const {
    auto m = _page.midiMapper();
    if (!m || !_page.panel()) return nullptr;
    const auto& st = m->state();
    const QString base = midikeys::baseKey(key);
    for (const auto& c : _page.panel()->panelItems) {
        if (!c) continue;
        const int local = c->localId.value_or(c->id);
        // One cue can go by two keys: the one the state gives for its local and server ids, and
        // the one built from installId and the local id. Both are compared, the second only when
        // there is an installId.
        if (st.keyFor(local, c->serverId) == base ||
            (!st.installId.isEmpty() && midikeys::localKeyFor(st.installId, local) == base))
            return c;
    }
    return nullptr;
}

// A cue named "Wash" gives "Wash" for its plain key and "Wash arm" for its arm key. A key that
// belongs to no cue of this panel gives nothing.
std::optional<QString> PanelMidiLearn::nameForKey(const QString& key) const {
    const auto c = cueForKey(key);
    if (!c) return std::nullopt;
    return c->name + (midikeys::isArmKey(key) ? QStringLiteral(" arm") : QString());
}

bool PanelMidiLearn::hasArmBinding(int cueId) const {
    const auto c = cueOf(cueId);
    return c && (c->inhibitor || isWheel(*c));
}

// Outside learning a tile has a badge only if it is bound and MIDI control is on. While learning,
// every tile that passes the first test has one: listening, an invitation to learn, or its
// trigger. DMX maps never have one, nor does the arm side of a cue that has no arm binding.
QVariantMap PanelMidiLearn::badge(int cueId, bool arm) const {
    auto m = _page.midiMapper();
    const auto c = cueOf(cueId);
    if (!m || !c || c->type == QLatin1String("DmxMap") || (arm && !hasArmBinding(cueId))) return {};
    const auto& st = m->state();
    const int local = c->localId.value_or(c->id);
    const auto binding =
        arm ? st.armBindingFor(local, c->serverId) : st.bindingFor(local, c->serverId);
    if (!st.learning && (!_page.midiControlEnabled() || !binding)) return {};
    QString key = st.keyFor(local, c->serverId);
    if (arm) key = midikeys::armKey(key);
    // An empty armedItemKey equals no key, so this is false while nothing is armed. The test comes
    // before the ones on the binding, so a bound tile that is being relearned shows "Listening..."
    // and not its old trigger.
    if (st.learning && st.armedItemKey == key)
        return {{"text", QStringLiteral("Listening...")}, {"tone", QStringLiteral("listening")}};
    if (!binding) {
        const QString text = !arm          ? QStringLiteral("Tap to learn")
                             : isWheel(*c) ? QStringLiteral("Tap power to learn")
                                           : QStringLiteral("Tap toggle to learn");
        return {{"text", text}, {"tone", QStringLiteral("learn")}};
    }
    const QString label = binding->trigger.label();
    const QString role = isWheel(*c) ? QStringLiteral("Power") : QStringLiteral("Arm");
    // With the label "C3" the plain badge reads "C3", the arm badge "Arm C3", and a wheel's arm
    // badge "Power C3".
    return {{"text", arm ? role + QLatin1Char(' ') + label : label},
            {"tone", st.learning ? QStringLiteral("learning") : QStringLiteral("bound")}};
}

// Picks what the drawer shows: something armed comes before the last thing learned. The result is
// empty, and no drawer shows, without a mapper, outside learning, after closeDrawer(), or when the
// key's cue is not on this panel.
std::optional<PanelMidiLearn::Target> PanelMidiLearn::target() const {
    auto m = _page.midiMapper();
    if (!m || _drawerClosed) return std::nullopt;
    const auto& st = m->state();
    if (!st.learning) return std::nullopt;
    Target t;
    // lastLearnedKey can hold an item key or the name of a panel action. A text that parses as an
    // action is left to the branch below, and an armed action keeps an earlier learned item from
    // taking the drawer.
    if (st.armedItemKey) {
        t.key = st.armedItemKey;
    } else if (!st.armedAction && st.lastLearnedKey &&
               !panelMidiActionFromName(*st.lastLearnedKey)) {
        t.key = st.lastLearnedKey;
    }
    if (st.armedAction)
        t.action = st.armedAction;
    else if (!t.key && st.lastLearnedKey)
        t.action = panelMidiActionFromName(*st.lastLearnedKey);
    if (t.key) {
        t.titleKey = *t.key;
        t.cue = cueForKey(*t.key);
        if (!t.cue) return std::nullopt;
        const bool arm = midikeys::isArmKey(*t.key);
        const int local = t.cue->localId.value_or(t.cue->id);
        t.optionsKey = *t.key;
        // An entry under the exact key is used as it is, and the options change that same key.
        // Without one, the binding comes from the lookup by local and server id, and the options
        // go to the key built from installId, if there is one.
        if (const MidiBinding* b = st.map.find(*t.key)) {
            t.binding = *b;
        } else {
            t.binding = arm ? st.armBindingFor(local, t.cue->serverId)
                            : st.bindingFor(local, t.cue->serverId);
            if (!st.installId.isEmpty()) {
                const QString local =
                    midikeys::localKeyFor(st.installId, t.cue->localId.value_or(t.cue->id));
                t.optionsKey = arm ? midikeys::armKey(local) : local;
            }
        }
    } else if (t.action) {
        // For an action the title key is its name, which drawer() compares with lastLearnedKey to
        // decide whether the clash line belongs here.
        t.titleKey = toString(*t.action);
        const auto it = st.actions.find(*t.action);
        if (it != st.actions.end()) t.binding = it->second;
    } else {
        return std::nullopt;
    }
    return t;
}

// The entries "conflict", "show" and "options" are left out when they do not apply, so a reader
// has to test for them.
QVariantMap PanelMidiLearn::drawer() const {
    const auto t = target();
    if (!t) return {};
    const auto& st = _page.midiMapper()->state();
    const bool listening = st.armedItemKey.has_value() || st.armedAction.has_value();
    const bool arm = t->key && midikeys::isArmKey(*t->key);
    QVariantMap d;
    d["listening"] = listening;
    if (t->action) {
        d["symbol"] = t->action == PanelMidiAction::blackout ? QStringLiteral("flash-off")
                                                             : QStringLiteral("timer");
        d["title"] = panelMidiActionTitle(*t->action);
        d["role"] = QStringLiteral("Panel action");
    } else {
        d["symbol"] = arm ? QStringLiteral("power") : QStringLiteral("piano");
        d["title"] = t->cue->name + (!arm               ? QString()
                                     : isWheel(*t->cue) ? QStringLiteral(" power")
                                                        : QStringLiteral(" arm toggle"));
        d["role"] = roleOf(*t->cue, arm);
    }
    // Listening comes before the binding: a bound key being relearned reads as listening, although
    // its button still says "Relearn".
    if (listening)
        d["status"] = QStringLiteral("Listening for MIDI signal...");
    else if (t->binding)
        d["status"] = QStringLiteral("Learned ") + t->binding->trigger.label();
    else
        d["status"] = QStringLiteral("Not bound");
    d["learnButton"] = t->binding ? QStringLiteral("Relearn") : QStringLiteral("Learn");
    // The clash belongs to the last learn, so it goes away as soon as another tile or action is
    // armed. learnConflictText() has a value here because it depends on the same
    // lastLearnConflict.
    if (st.lastLearnConflict && st.lastLearnedKey == t->titleKey)
        d["conflict"] = *learnConflictText() + QStringLiteral(". Both fire on that press.");
    // The keys must match, so a frame time fetched for one show button is not shown for another.
    if (t->cue && t->cue->type == QLatin1String("Show") && _drawerShowKey == t->titleKey &&
        _showFrameTime) {
        const auto& ui = t->cue->iconData;
        const QString mode = showbutton::playModeOf(ui);
        d["show"] = QVariantMap{{"playMode", mode},
                                {"endHold", ui.endHold},
                                {"stepJump", ui.stepJump},
                                {"stepText", _stepText},
                                {"frameTimeMs", *_showFrameTime},
                                {"playbackSubtitle", showbutton::playbackSubtitle(mode)},
                                {"endSubtitle", showbutton::endSubtitle(ui.endHold)},
                                {"stepSubtitle", showbutton::stepSubtitle(ui.stepJump)},
                                {"lengthSubtitle", showbutton::lengthSubtitle(*_showFrameTime)}};
    }
    // The binding options of a cue's key. The flash switch turns a plain key's button into a
    // flash and back; a colour wheel has no flash to switch (the page leaves it as it is), so
    // it gets the line that says what its binding does instead.
    if (t->binding && t->key && t->cue)
        d["options"] =
            midiBindingOptions(*t->binding, t->cue->type, arm, !arm && !isWheel(*t->cue));
    return d;
}

std::optional<QString> PanelMidiLearn::learnConflictText() const {
    auto m = _page.midiMapper();
    if (!m || !m->state().lastLearnConflict) return std::nullopt;
    return learnConflictMessage(*m->state().lastLearnConflict,
                                [this](const QString& k) { return nameForKey(k); });
}

// Starts one frame time request each time the drawer turns to a different show button. When the
// key is unchanged it returns early, so a panel change neither repeats the request nor resets the
// step text. Leaving learning forgets the button, and the next session asks again.
void PanelMidiLearn::prepareShow() {
    auto m = _page.midiMapper();
    if (!m || !m->state().learning) {
        _drawerShowKey.reset();
        _showFrameTime.reset();
        return;
    }
    const auto t = target();
    if (!t || !t->cue || t->cue->type != QLatin1String("Show") || _drawerShowKey == t->titleKey)
        return;
    const QString key = t->titleKey;
    _drawerShowKey = key;
    const auto& stepMs = t->cue->iconData.stepMs;
    _stepText = stepMs ? QString::number(*stepMs) : QString();
    _showFrameTime.reset();
    // The answer comes later, when the drawer may have turned to another show button or learning
    // may have ended. _drawerShowKey was set before the request so that such a late answer can be
    // recognised and dropped.
    _guard.on(_page.showFrameTime(t->cue->showId)).then([this, key](int ms) {
        if (_drawerShowKey != key) return;
        _showFrameTime = ms;
        bump();
    });
}

// The one way out for the drawer's show settings. It looks the target up again, because the drawer
// may have moved on, and ignores anything but the plain key of a show button.
void PanelMidiLearn::saveShow(const ShowItemUpdate& update) {
    const auto t = target();
    if (!t || !t->cue || t->cue->type != QLatin1String("Show") ||
        (t->key && midikeys::isArmKey(*t->key)))
        return;
    // A refused save leaves the stored button as it was (the page says so); the drawer keeps
    // showing that.
    _guard.on(_page.updateShowItem(*t->cue, update))
        .then([this](const std::optional<QueuePlaybackPanelItem>&) { bump(); });
}

void PanelMidiLearn::setShowPlayMode(const QString& mode) {
    saveShow(ShowItemUpdate{.playMode = mode});
}

void PanelMidiLearn::setShowEndHold(bool hold) {
    saveShow(ShowItemUpdate{.endHold = hold});
}

void PanelMidiLearn::setShowStepJump(bool jump) {
    saveShow(ShowItemUpdate{.stepJump = jump});
}

void PanelMidiLearn::submitShowStepLength(const QString& text) {
    const auto ms = showbutton::parseStepLength(text);
    _stepText = ms ? QString::number(*ms) : QString();
    // stepMs is empty both for a cleared length and in the updates that do not concern it;
    // stepMsSet tells the two apart. The text "0" therefore clears the stored length, and "250"
    // stores 250.
    saveShow(ShowItemUpdate{.stepMs = ms, .stepMsSet = true});
}

void PanelMidiLearn::closeDrawer() {
    // The state change from disarming has nothing armed and the same learn count, which
    // onMapperState() does not take as a reason to open the drawer again.
    if (auto m = _page.midiMapper()) m->disarm();
    _drawerClosed = true;
    bump();
}

void PanelMidiLearn::relearn() {
    auto m = _page.midiMapper();
    if (!m) return;
    // Must come before target(), which returns nothing while the drawer counts as closed.
    _drawerClosed = false;
    const auto t = target();
    if (!t) return;
    if (t->action)
        m->armAction(*t->action);
    else if (t->key)
        m->arm(*t->key);
}

void PanelMidiLearn::setToggle(bool toggle) {
    auto m = _page.midiMapper();
    const auto t = target();
    if (!m || !t || !t->key) return;
    // The change goes to optionsKey, which can differ from the key the drawer is titled by. A
    // panel action has no key and was turned away above.
    m->setBehaviour(t->optionsKey, toggle ? MidiBindingBehaviour::toggleOnPress
                                          : MidiBindingBehaviour::followPedal);
}

void PanelMidiLearn::setUseVelocity(bool on) {
    auto m = _page.midiMapper();
    const auto t = target();
    if (!m || !t || !t->key) return;
    m->setUseVelocity(t->optionsKey, on);
}

// Goes to the page and not to the mapper, because flash is a matter of the cue's type and not of
// its binding. An arm key has no flash to switch.
void PanelMidiLearn::setFlash(bool flash) {
    const auto t = target();
    if (!t || !t->cue || (t->key && midikeys::isArmKey(*t->key))) return;
    _page.setItemFlash(t->cue->id, flash);
}

void PanelMidiLearn::onMapperState() {
    auto m = _page.midiMapper();
    if (!m) return;
    const auto& st = m->state();
    if (!st.learning) {
        _drawerClosed = false;
        _armed.reset();
    } else {
        const auto now = std::make_tuple(st.armedItemKey, st.armedAction, st.learnCount);
        const bool nothingArmed = !st.armedItemKey && !st.armedAction;
        // A new armed target or a finished learn opens a closed drawer again; a mere disarm does
        // not. If a tile was armed at learn count 3 and the drawer is closed, the state becomes
        // nothing armed at 3 and it stays closed. Arming another tile, or a learn that raises the
        // count to 4, shows it.
        if (_armed && *_armed != now && !(nothingArmed && std::get<2>(*_armed) == st.learnCount))
            _drawerClosed = false;
        _armed = now;
    }
    prepareShow();
    bump();
}

} // namespace kl
