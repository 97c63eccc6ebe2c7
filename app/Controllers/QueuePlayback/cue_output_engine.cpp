/*
 * Turns cue levels into DMX channel values and writes the ones that changed through the port.
 * setPanel() builds an index in which a cue's equal values form a group and each channel lists the
 * groups that feed it. apply() then sets a level, at once or through a fade stepped by one shared
 * ticker, and applyLevel() hands it to recomposeCue(), which updates the running figures of the
 * channels concerned. recomposeAll() rebuilds those figures from the levels and is needed whenever
 * they can't be trusted: after a new panel, a new precedence or lifted inhibits. Cue indexes hold
 * only until the next setPanel(); ids outlast it.
 */
#include "Controllers/QueuePlayback/cue_output_engine.h"

#include <algorithm>
#include <cmath>

namespace kl {

namespace {

// Used for the flash hold. Fades measure with clock().monotonic() instead, so the two kinds of
// time must not be mixed.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch())
        .count();
}

// Packs both numbers into one key: universe 3, channel 5 gives 3 x 65536 + 5 = 196613. setPanel()
// takes it apart again with the same shift and mask.
std::int64_t slotKey(int universe, int channel) {
    return (std::int64_t(universe) << 16) | std::int64_t(channel & 0xffff);
}

bool isFader(const QueuePlaybackPanelItem& c) {
    return c.type == QLatin1String("Fader");
}

} // namespace

// write is called without a test and so must be set; the port's other callbacks may be empty.
CueOutputEngine::CueOutputEngine(CueOutputPort port) : _port(std::move(port)) {}

// Steps nest, since apply() can run inside a fade tick or another apply(). Only the outermost
// scope tells the port, so whatever is written in between belongs to one step.
CueOutputEngine::StepScope::StepScope(CueOutputEngine& engine) : _engine(engine) {
    if (_engine._stepDepth++ == 0 && _engine._port.beginStep) _engine._port.beginStep();
}

CueOutputEngine::StepScope::~StepScope() {
    if (--_engine._stepDepth == 0 && _engine._port.endStep) _engine._port.endStep();
}

CueOutputEngine::~CueOutputEngine() = default;

// The pointer lasts until the next setPanel(), which rebuilds _cues.
const CueOutputEngine::Cue* CueOutputEngine::cueById(int id) const {
    const int i = cueIndex(id);
    return i < 0 ? nullptr : &_cues[std::size_t(i)];
}

int CueOutputEngine::cueIndex(int id) const {
    auto it = _cueIndex.find(id);
    return it == _cueIndex.end() ? -1 : it->second;
}

// An empty result is cached too, so a name the fixture lacks is looked up once per patch. The id
// is all digits, so the bar keeps the keys of different fixtures apart.
std::vector<int> CueOutputEngine::addressesOf(const Fixture& f, const QString& lowerName) {
    const QString key = QString::number(f.id) + QLatin1Char('|') + lowerName;
    auto it = _addressCache.find(key);
    if (it == _addressCache.end())
        it = _addressCache.emplace(key, f.getDMXAddressesOfChannelWithName(lowerName, false)).first;
    return it->second;
}

// Rebuilds the whole index in two passes: the first collects cues, channels and contributions, the
// second groups each cue's contributions by value. Levels and running fades are carried over by
// cue id, written values by channel.
void CueOutputEngine::setPanel(std::shared_ptr<const QueuePlaybackPanelData> panel) {
    if (!_panel || !panel || _panel->patch != panel->patch) _addressCache.clear();
    _panel = std::move(panel);
    // Cue indexes are void from here on; stepFades() compares this number to notice it in the
    // middle of a tick.
    ++_generation;

    // What the old index wrote, so channels that stay keep their written state and channels
    // that go are zeroed once.
    std::unordered_map<std::int64_t, int> oldWritten;
    for (const auto& s : _figures)
        if (s.written) oldWritten[slotKey(s.universe, s.channel)] = s.last;
    // A cue that stays keeps its level, shown value and fade.
    std::unordered_map<int, Cue> oldCues;
    for (auto& c : _cues)
        oldCues.emplace(c.id, std::move(c));

    _cues.clear();
    _cueIndex.clear();
    _figures.clear();
    _rest.clear();
    _groupCur.clear();
    _groupCeil.clear();
    _groupArgs.clear();
    _slotIndex.clear();
    _fading.clear();

    // Each contribution a cue makes, before they are grouped by value.
    struct Pending {
        int slot, k, value;
    };
    std::vector<std::vector<Pending>> pending;
    if (_panel) {
        std::unordered_map<int, const Fixture*> fixtures;
        if (_panel->patch)
            for (const auto& f : _panel->patch->fixtures)
                if (f && !fixtures.contains(f->id)) fixtures.emplace(f->id, f.get());
        for (const auto& item : _panel->panelItems) {
            // The first item with an id wins; null items and later duplicates are left out.
            if (!item || _cueIndex.contains(item->id)) continue;
            const int index = int(_cues.size());
            _cueIndex.emplace(item->id, index);
            Cue cue;
            cue.item = item;
            cue.id = item->id;
            if (auto old = oldCues.find(item->id); old != oldCues.end()) {
                cue.level = old->second.level;
                cue.shown = old->second.shown;
                cue.hasShown = old->second.hasShown;
                cue.fading = old->second.fading;
                cue.fade = old->second.fade;
            }
            if (cue.fading) _fading.push_back(index);
            // Added for cues without channels as well, because the second pass pairs pending[i]
            // with _cues[i].
            auto& mine = pending.emplace_back();
            // Control and "Show" items still become cues, so their shown value can be kept, but
            // they feed no channel.
            if (!item->isControl() && item->type != QLatin1String("Show")) {
                for (const auto& effect : item->effects) {
                    auto f = fixtures.find(effect.fixtureId);
                    if (f == fixtures.end() || !f->second->universe) continue;
                    const int universe = *f->second->universe;
                    for (const auto& ch : effect.effects) {
                        const QString name = ch.channelName.trimmed().toLower();
                        for (int address : addressesOf(*f->second, name)) {
                            if (address < 1) continue;
                            const auto key = slotKey(universe, address);
                            auto [it, fresh] = _slotIndex.emplace(key, int(_figures.size()));
                            if (fresh) {
                                SlotFigures s;
                                s.universe = universe;
                                s.channel = std::uint16_t(address);
                                if (auto w = oldWritten.find(key); w != oldWritten.end()) {
                                    s.written = true;
                                    s.last = w->second;
                                    // Taken out once matched, so what remains in oldWritten at the
                                    // end is exactly the channels that no cue feeds any more.
                                    oldWritten.erase(w);
                                }
                                _figures.push_back(s);
                                _rest.emplace_back();
                            }
                            const int si = it->second;
                            auto& rest = _rest[std::size_t(si)];
                            // The position is read before the push below, so it is that of the
                            // entry about to be added. The second pass uses it to fill in the
                            // group, which is still -1 here.
                            mine.push_back({si, int(rest.by.size()), ch.value});
                            rest.by.push_back({index, ch.value, -1});
                            if (item->inhibitor) _figures[std::size_t(si)].inhibited = true;
                            if (std::find(cue.slotIds.begin(), cue.slotIds.end(), si) ==
                                cue.slotIds.end())
                                cue.slotIds.push_back(si);
                        }
                    }
                }
            }
            _cues.push_back(std::move(cue));
        }
        // A second pass, because a later item may mark a channel as inhibited after an earlier cue
        // has already used it.
        for (std::size_t i = 0; i < _cues.size(); ++i) {
            Cue& cue = _cues[i];
            auto& mine = pending[i];
            // Brings equal values together: 255, 0, 255 becomes 0, 255, 255 and gives two groups,
            // refs 0 to 1 and refs 1 to 3, the end excluded.
            std::stable_sort(mine.begin(), mine.end(),
                             [](const Pending& a, const Pending& b) { return a.value < b.value; });
            for (const Pending& p : mine) {
                const int r = int(cue.refs.size());
                if (cue.groups.empty() || cue.groups.back().value != p.value) {
                    // The last member is the group's panel-wide number, its index into _groupCur,
                    // _groupCeil and _groupArgs; these three must grow together.
                    cue.groups.push_back({p.value, r, r + 1, int(_groupCur.size())});
                    _groupCur.push_back(-1);
                    _groupCeil.push_back(-1);
                    _groupArgs.push_back(0);
                } else {
                    cue.groups.back().end = r + 1;
                }
                cue.refs.push_back(p.slot);
                _rest[std::size_t(p.slot)].by[std::size_t(p.k)].group = cue.groups.back().id;
            }
            // slotIds holds a channel once while refs holds one entry per value, so equal sizes
            // mean that no channel gets two values from this cue.
            cue.oneRefPerSlot = cue.refs.size() == cue.slotIds.size();
            // Room for the largest cue: recomposeCue() stores a channel here before it knows
            // whether to keep it, without checking the size.
            _toWrite.resize(std::max(_toWrite.size(), cue.refs.size()));
            for (int si : cue.slotIds)
                if (_figures[std::size_t(si)].inhibited) cue.onInhibitedSlot = true;
        }
    }
    // Every channel's contributions side by side in one array: a rescan of a channel then
    // reads the lines next to the one before instead of a list of its own.
    _contributions.clear();
    // Start offsets with one extra at the end: lists of 2, 1 and 3 entries give 0, 2, 3, 6, so a
    // channel's run ends where the next one starts.
    _byStart.assign(1, 0);
    for (auto& rest : _rest) {
        _contributions.insert(_contributions.end(), rest.by.begin(), rest.by.end());
        _byStart.push_back(int(_contributions.size()));
        rest.by = {};
    }
    // Kept in order of cue id, which startFade() relies on for its binary search.
    std::sort(_fading.begin(), _fading.end(),
              [this](int a, int b) { return _cues[std::size_t(a)].id < _cues[std::size_t(b)].id; });
    for (const auto& [key, value] : oldWritten)
        _orphans.emplace_back(int(key >> 16), int(key & 0xffff));
    for (auto it = _flashRelease.begin(); it != _flashRelease.end();)
        it = _cueIndex.contains(it->first) ? std::next(it) : _flashRelease.erase(it);
    std::erase_if(_armed, [this](int id) { return !_cueIndex.contains(id); });
    // Sends the zeros for the orphaned channels and fills the new figures, which hold no
    // contributions until then.
    recomposeAll();
}

double CueOutputEngine::level(int cueId) const {
    const Cue* c = cueById(cueId);
    return c ? c->level : 0.0;
}

int CueOutputEngine::shownValue(int cueId) const {
    const Cue* c = cueById(cueId);
    return c && c->hasShown ? c->shown : 0;
}

std::unordered_map<int, int> CueOutputEngine::shownValues() const {
    std::unordered_map<int, int> out;
    for (const auto& c : _cues)
        if (c.hasShown) out.emplace(c.id, c.shown);
    return out;
}

bool CueOutputEngine::fadeRunning(int cueId) const {
    const Cue* c = cueById(cueId);
    return c && c->fading;
}

bool CueOutputEngine::fadingOut(int cueId) const {
    const Cue* c = cueById(cueId);
    return c && c->fading && c->fade.to <= 0;
}

// A cue that has just begun to fade in is live although its level is still 0.
bool CueOutputEngine::isLive(int cueId) const {
    const Cue* c = cueById(cueId);
    return c && (c->level > 0 || c->fading || (c->hasShown && c->shown >= 1));
}

// Changes only what is displayed; neither the level nor the output follows.
void CueOutputEngine::setShown(int cueId, int value) {
    const int i = cueIndex(cueId);
    if (i < 0) return;
    Cue& c = _cues[std::size_t(i)];
    c.shown = std::clamp(value, 0, 255);
    c.hasShown = true;
}

void CueOutputEngine::notify() {
    if (changed) changed();
}

// The entry for a new cue value, 0 being a release. soloOverride marks a release forced by another
// cue's solo rule: it skips the learn mode, the flash hold and the solo rule itself, so the
// recursion stops after one level.
void CueOutputEngine::apply(double value, int cueId, bool soloOverride) {
    StepScope step(*this);
    const Cue* cue = cueById(cueId);
    if (!cue || !_panel) return;
    const QueuePlaybackPanelItemPtr item = cue->item; // kept: a solo rule may re-enter
    if (item->isControl()) return;
    if (!applyingMidi && cancelDeferredMidiRelease) cancelDeferredMidiRelease(cueId);
    // While learning, a press picks the cue and puts nothing out.
    if (midiLearning && midiLearning() && value > 0 && !soloOverride) {
        if (armForLearn) armForLearn(cueId);
        return;
    }
    if (!applyingMidi && !soloOverride && item->type == QLatin1String("Flash")) {
        if (value > 0) {
            _flashRelease.erase(cueId);
            _flashPressedAtMs[cueId] = nowMs();
        } else {
            std::int64_t remaining = 0;
            if (auto it = _flashPressedAtMs.find(cueId); it != _flashPressedAtMs.end()) {
                // With a minimum hold of 100 ms, a release 30 ms after the press waits another 70.
                // The press time is erased here, so the delayed apply(0) finds nothing left to
                // wait for and goes through.
                remaining = minHoldMs + it->second - nowMs();
                _flashPressedAtMs.erase(it);
            }
            if (remaining > 0) {
                _flashRelease[cueId] =
                    clock().singleShot(std::chrono::milliseconds(remaining), [this, cueId] {
                        _flashRelease.erase(cueId);
                        setShown(cueId, 0);
                        apply(0, cueId);
                    });
                // The output is still on during the hold, so a shown value that is already 0 is
                // put back to full.
                if (shownValue(cueId) == 0) setShown(cueId, 255);
                notify();
                return;
            }
        }
    }
    if (value > 0)
        _activatedAtUs[cueId] =
            std::chrono::duration_cast<Micros>(clock().now().time_since_epoch()).count();
    // Anything but a fader is either on or off: 1 becomes 255.
    if (!isFader(*item) && value > 0) value = 255;

    if (!soloOverride && (item->soloMode || item->soloByCategory)) {
        std::vector<int> silence; // taken first: each release below re-enters apply()
        for (const auto& other : _cues)
            if (other.id != cueId && other.level > 0 && other.item->silencesOnActivate(*item))
                silence.push_back(other.id);
        for (int id : silence)
            apply(0, id, true);
    }

    // Looked up again: a solo release above may have re-entered the engine.
    const int index = cueIndex(cueId);
    if (index < 0) return;
    // Read after the solo releases, and from _cues rather than through the pointer taken at the
    // top.
    const double current = _cues[std::size_t(index)].level;
    // A fade under way is turned round from where it stands, in a share of the full time. At level
    // 51 a fade-in time of 1000 ms leaves 1000 x 204 / 255 = 800 ms, and a fade-out time of 2000
    // ms leaves 400. The way in is counted up to 255 even for a lower target.
    if (_cues[std::size_t(index)].fading) {
        const double length = value != 0 ? item->fadeInTime * (255.0 - current) / 255.0
                                         : item->fadeOutTime * current / 255.0;
        startFade(index, int(length), current, value);
        return;
    }
    if (value == 0 && item->fadeOutTime > 0 && current > 0) {
        startFade(index, item->fadeOutTime, current, 0);
        return;
    }
    // Fades in only from 0: a fader moved from 100 to 150 jumps there.
    if (value != 0 && item->fadeInTime > 0 && current == 0) {
        startFade(index, item->fadeInTime, 0, value);
        return;
    }
    applyLevel(index, value);
}

// Outside blackout(), a level must change through here: _groupCur and the channel figures are
// updated by difference and would no longer match a level set directly.
void CueOutputEngine::applyLevel(int index, double value) {
    Cue& cue = _cues[std::size_t(index)];
    cue.level = value;
    // The shown value follows the level for every road (the tiles draw from it), so a touch,
    // a list row and a fade step all show the same thing.
    cue.shown = std::clamp(int(value), 0, 255);
    cue.hasShown = true;
    recomposeCue(index);
    notify();
}

void CueOutputEngine::startFade(int index, int lengthMs, double from, double to) {
    Cue& cue = _cues[std::size_t(index)];
    // At least 1 ms, because stepFades() divides by the length; a fade of 0 ms lands on the next
    // tick. The level itself is left alone until then.
    cue.fade = Fade{std::max(1, lengthMs), from, to, clock().monotonic()};
    if (!cue.fading) {
        cue.fading = true;
        // A cue enters _fading once, at its place by id. One that is already fading just gets its
        // new fade.
        auto at = std::lower_bound(_fading.begin(), _fading.end(), cue.id,
                                   [this](int i, int id) { return _cues[std::size_t(i)].id < id; });
        _fading.insert(at, index);
    }
    if (!_fadeTicker.active()) _fadeTicker = clock().periodic(kFadeTick, [this] { stepFades(); });
}

// The cue must be in _fading, since erasing the end iterator is undefined.
void CueOutputEngine::stopFade(int index) {
    _cues[std::size_t(index)].fading = false;
    _fading.erase(std::find(_fading.begin(), _fading.end(), index));
}

void CueOutputEngine::stepFades() {
    StepScope step(*this);
    // Walks a copy, because finishing a fade or a callback that starts one changes _fading.
    _fadeStep.assign(_fading.begin(), _fading.end());
    const auto now = clock().monotonic();
    const auto generation = _generation;
    for (int index : _fadeStep) {
        if (_generation != generation) break; // the panel changed under this tick
        Cue& cue = _cues[std::size_t(index)];
        if (!cue.fading) continue; // a step may end another fade (a solo rule)
        const Fade f = cue.fade;
        const auto elapsed = now - f.start;
        // Counted from elapsed time, so late ticks do not stretch the fade. The extra tick puts
        // the level one ahead: a fade of 10 ticks from 0 to 255 starts with 2/10, which is 51, and
        // ends on the ninth.
        const std::int64_t n = std::max<std::int64_t>(1, elapsed / kFadeTick);
        const double progress = std::min(1.0, double(n + 1) * double(kFadeTick.count()) / f.length);
        const double lvl = std::clamp(f.from + (f.to - f.from) * progress, 0.0, 255.0);
        // A finished fade is removed before its last step lands, so the cue is not counted
        // as fading once it sits at its target.
        if (progress >= 1.0) stopFade(index);
        applyLevel(index, lvl);
    }
    if (_fading.empty()) _fadeTicker.cancel();
}

// The cues stay at the level they have reached.
void CueOutputEngine::cancelAllFades() {
    for (int index : _fading)
        _cues[std::size_t(index)].fading = false;
    _fading.clear();
    _fadeTicker.cancel();
}

// Drops the delayed releases without carrying them out: the cues held by them keep their level.
void CueOutputEngine::cancelFlashReleases() {
    _flashRelease.clear();
}

void CueOutputEngine::cancelFlashRelease(int cueId) {
    // The press time goes as well, so a release that still comes in is not held back.
    _flashRelease.erase(cueId);
    _flashPressedAtMs.erase(cueId);
}

// Takes the factors away from the port while the inhibitors stay armed. The stale mark is set
// before the early return and makes the next recomposeCue() a full one. A partial one would find
// the factors in _rest unchanged and push nothing.
void CueOutputEngine::liftInhibits() {
    _inhibitsStale = true;
    if (_pushedInhibits.empty()) return;
    _pushedInhibits.clear();
    if (_port.setInhibits) _port.setInhibits(_pushedInhibits);
}

// Sends nothing. Afterwards a channel with contributions is written again at its next
// recomposition even if its value is the same, and one without gets no zero.
void CueOutputEngine::forgetWritten() {
    for (auto& s : _figures)
        s.written = false;
    _orphans.clear();
}

void CueOutputEngine::blackout() {
    cancelAllFades();
    for (auto& c : _cues) {
        c.level = 0;
        c.shown = 0;
        c.hasShown = true;
    }
    forgetWritten();
    // The figures must agree with groups that are all off: nothing active, no highest, no group
    // counted as one. Otherwise the next recomposeCue() would add its differences to old sums.
    for (auto& s : _figures) {
        s.active = s.sum = 0;
        s.max = s.arg = s.second = -1;
    }
    for (auto& r : _rest)
        r.factor.reset();
    std::fill(_groupCur.begin(), _groupCur.end(), -1);
    std::fill(_groupArgs.begin(), _groupArgs.end(), 0);
    _pushedInhibits.clear();
    _inhibitsStale = true;
    if (_port.setInhibits) _port.setInhibits(_pushedInhibits);
    notify();
}

void CueOutputEngine::setPrecedence(const QString& mode) {
    if (mode == _precedence) return;
    _precedence = mode;
    // An unknown name means "htp".
    _mode = mode == QLatin1String("ltp")     ? Mode::ltp
            : mode == QLatin1String("merge") ? Mode::merge
                                             : Mode::htp;
    // Needed for the figures as well as the output: "merge" does not keep the highest up to date,
    // so "htp" could not go on from what it left.
    recomposeAll();
}

void CueOutputEngine::cyclePrecedence() {
    setPrecedence(_precedence == QLatin1String("htp")   ? QStringLiteral("ltp")
                  : _precedence == QLatin1String("ltp") ? QStringLiteral("merge")
                                                        : QStringLiteral("htp"));
}

// The id is remembered even if the panel has no such cue, until the next setPanel() drops it.
void CueOutputEngine::setInhibitorArmed(int cueId, bool armed) {
    if (armed)
        _armed.insert(cueId);
    else
        _armed.erase(cueId);
    if (const int i = cueIndex(cueId); i >= 0) recomposeCue(i);
    notify();
}

void CueOutputEngine::recomposeAll() {
    StepScope step(*this);
    _inhibitsStale = false;
    // The list is emptied as it is taken, so a channel that left the panel gets its zero once.
    for (const auto& [u, ch] : std::exchange(_orphans, {})) {
        _port.write(u, ch, 0);
        ++_writes;
    }
    bool factorsChanged = false;
    for (int si = 0; si < int(_figures.size()); ++si)
        recomposeSlot(si, factorsChanged);
    pushInhibits();
}

// Updates the channels of one cue after its level or arming changed. In "htp" and "merge" the
// difference between a group's old and new value is added to each channel's figures; in "ltp", and
// on inhibited channels, recomposeSlot() starts over from the contributions. The figures must be
// current on entry, hence the detour through recomposeAll() below.
void CueOutputEngine::recomposeCue(int index) {
    StepScope step(*this);
    if (!_orphans.empty() || _inhibitsStale) {
        recomposeAll();
        return;
    }
    Cue& cue = _cues[std::size_t(index)];
    const bool ltp = _mode == Mode::ltp;
    const bool merge = _mode == Mode::merge;
    const double lvl = cue.level;
    // How far above what it gives a walked group's ceiling is put: a fade's group then walks
    // its channels about once in that many steps while it is the highest nowhere.
    constexpr int kSlack = 8;
    // An inhibitor gives no value of its own; it acts through the factor in recomposeSlot().
    const bool on = !cue.item->inhibitor && lvl > 0;
    const bool fullWalk = ltp || cue.onInhibitedSlot;
    // A channel is written once every value of the cue has landed on it; when no channel has
    // two of its values, that is as soon as its one value has.
    const bool writeNow = !fullWalk && cue.oneRefPerSlot;
    // Only the channels of values whose result moved are updated and written; the rest of the
    // panel is not looked at.
    _moved.clear();
    int pending = 0; // channels noted in _toWrite
    // Held in locals: nothing below resizes them, and so the walk need not reload them after
    // every store (it runs ahead over the next channels while one is waited for).
    const int* const refs = cue.refs.data();
    SlotFigures* const figures = _figures.data();
    int* const toWrite = _toWrite.data();
    const int* const groupCur = _groupCur.data();
    int* const ceil = _groupCeil.data();
    const int* const groupArgs = _groupArgs.data();
    const bool mayRest = _mode == Mode::htp && !fullWalk;
    const bool onInhibited = cue.onInhibitedSlot; // else none of its channels is inhibited
    if (!ltp)
        for (const ValueGroup& g : cue.groups) {
            // -1 means off, which is not the same as 0. Value 200 at level 128 gives int(100.39) =
            // 100, and value 10 at level 20 gives 0 but still counts as active.
            const int now = on ? int(g.value * lvl / 255.0) : -1;
            int& cur = _groupCur[std::size_t(g.id)];
            const int was = cur;
            if (now == was) continue;
            // Stored before the walk, because rescanMax() reads it. The test below uses the sign
            // bit: was | now is negative as soon as one of them is -1.
            cur = now;
            // On before and after, the highest on none of its channels and within its ceiling:
            // every channel keeps its highest and its count ("htp" reads no sum).
            if (mayRest && (was | now) >= 0 && groupArgs[g.id] == 0 && now <= ceil[g.id]) continue;
            if (!writeNow) _moved.push_back(int(&g - cue.groups.data()));
            // Lowered below to the bound of each channel where it is not the highest.
            int ceiling = now + kSlack;
            ceil[g.id] = ceiling;
            const int dActive = int(now >= 0) - int(was >= 0);
            const int dSum = std::max(now, 0) - std::max(was, 0);
            for (int r = g.begin; r < g.end; ++r) {
                const int si = refs[r];
                SlotFigures& s = figures[si];
                // Left to recomposeSlot() at the end, which rebuilds these channels whole.
                if (onInhibited && s.inhibited) continue;
                s.active += dActive;
                s.sum += dSum;
                if (merge) {
                    // The highest is not read in "merge" (a change of mode recomposes all).
                } else if (now >= 0 && now >= s.max) {
                    if (s.arg != g.id) {
                        // The group it takes the highest from keeps a bound here.
                        if (s.arg >= 0 && groupCur[s.arg] >= 0) {
                            // The beaten group may now rise to the new highest at most without a
                            // walk, and second must cover that rise. For each channel, second
                            // stays at or above the ceilings of the active groups that are not its
                            // highest.
                            int& taken = ceil[s.arg];
                            taken = std::min(taken, now);
                            s.second = std::max(s.second, taken);
                        }
                        setArg(s, g.id);
                    }
                    s.max = now;
                } else if (s.arg != g.id) {
                    if (now >= 0) {
                        // With 200 as the highest, a group now at 100 gets the bound 108 and its
                        // next steps up to 108 need no walk. With 103 as the highest the bound is
                        // 103, since going past it would change the channel.
                        const int bound = std::min(now + kSlack, s.max);
                        s.second = std::max(s.second, bound);
                        ceiling = std::min(ceiling, bound);
                    }
                } else if (now >= s.second) {
                    s.max = now; // still above every other
                } else {
                    // It fell below what another group may have reached. With second at 120, a
                    // drop from 200 to 150 keeps the highest without a look, while a drop to 110
                    // has to search.
                    rescanMax(si);
                }
                if (writeNow) {
                    // Noted without a branch and written after the walk, in the same order.
                    const int value = merge ? (s.active > 1 ? s.sum / s.active : s.sum) : s.max;
                    // Stored in any case and overwritten by the next channel if no write is
                    // needed, as pending then stays where it is.
                    toWrite[pending] = si;
                    pending += int(s.needsWrite(s.active > 0, value));
                }
            }
            ceil[g.id] = std::min(ceil[g.id], ceiling); // a rescan may have lowered it too
        }
    if (writeNow) {
        // Each noted channel needs its write (writeSlot's test was made as it was noted).
        const auto& write = _port.write;
        for (int i = 0; i < pending; ++i) {
            SlotFigures& s = figures[toWrite[i]];
            if (s.active > 0) {
                const int value = merge ? (s.active > 1 ? s.sum / s.active : s.sum) : s.max;
                write(s.universe, s.channel, std::clamp(value, 0, 255));
                s.written = true;
                s.last = value;
            } else {
                write(s.universe, s.channel, 0);
                s.written = false;
            }
        }
        _writes += pending;
        return;
    }
    if (!fullWalk) {
        // Written after every value has landed, so a channel two values share goes out once.
        for (int gi : _moved) {
            const ValueGroup& g = cue.groups[std::size_t(gi)];
            for (int r = g.begin; r < g.end; ++r) {
                SlotFigures& s = _figures[std::size_t(cue.refs[std::size_t(r)])];
                writeSlot(s, s.active > 0,
                          merge ? (s.active > 1 ? s.sum / s.active : s.sum) : s.max);
            }
        }
        return;
    }
    bool factorsChanged = false;
    // slotIds holds a channel once, so a channel that two values share is composed a single time.
    for (int si : cue.slotIds) {
        SlotFigures& s = _figures[std::size_t(si)];
        if (s.inhibited || ltp) {
            recomposeSlot(si, factorsChanged);
            continue;
        }
        const int value = merge ? (s.active > 1 ? s.sum / s.active : s.sum) : s.max;
        writeSlot(s, s.active > 0, value);
    }
    if (factorsChanged) pushInhibits();
}

// Every change of a channel's highest group goes through here or through the reset in blackout(),
// so _groupArgs stays the number of channels a group leads. A count too low would let
// recomposeCue() skip a walk that changes the output.
void CueOutputEngine::setArg(SlotFigures& s, int group) {
    if (s.arg == group) return;
    if (s.arg >= 0) --_groupArgs[std::size_t(s.arg)];
    if (group >= 0) ++_groupArgs[std::size_t(group)];
    s.arg = group;
}

// Lowers the ceiling to the channel's highest: a group at 90 with ceiling 150 on a channel at 120
// gets 120. The caller must take the result into second.
int CueOutputEngine::boundOf(int group, int max) {
    int& ceiling = _groupCeil[std::size_t(group)];
    // Never below what it gives (a full walk may find it above a ceiling left from "ltp").
    ceiling = std::max(_groupCur[std::size_t(group)], std::min(ceiling, max));
    return ceiling;
}

// Finds the highest again from _groupCur; on a tie the first contribution wins. second comes from
// the bounds, not the current values, because a group may climb to its bound without this channel
// being told.
void CueOutputEngine::rescanMax(int slot) {
    SlotFigures& s = _figures[std::size_t(slot)];
    const auto by = contributionsOf(slot);
    int max = -1, arg = -1;
    for (const Contribution& c : by)
        if (const int cur = _groupCur[std::size_t(c.group)]; cur > max) {
            max = cur;
            arg = c.group;
        }
    s.max = max;
    s.second = -1;
    for (const Contribution& c : by)
        if (c.group != arg && _groupCur[std::size_t(c.group)] >= 0)
            s.second = std::max(s.second, boundOf(c.group, max));
    setArg(s, arg);
}

// Composes one channel from the cue levels alone, without relying on its old figures, and renews
// these on the way so that recomposeCue() can go on from them.
void CueOutputEngine::recomposeSlot(int slot, bool& factorsChanged) {
    SlotFigures& s = _figures[std::size_t(slot)];
    SlotRest& rest = _rest[std::size_t(slot)];
    const Mode mode = _mode;
    bool has = false;
    int value = 0;
    int count = 0;
    std::int64_t bestTime = 0;
    bool hasTime = false;
    std::optional<double> factor;
    s.active = s.sum = 0;
    int max = -1, arg = -1;
    const auto by = contributionsOf(slot);
    for (const Contribution& c : by) {
        int& cur = _groupCur[std::size_t(c.group)];
        cur = -1;
        const Cue& cue = _cues[std::size_t(c.cue)];
        const auto& item = *cue.item;
        const double lvl = cue.level;
        if (item.inhibitor) {
            if (!_armed.contains(item.id)) continue;
            // The lowest factor wins among several armed inhibitors. Value 51 at level 255 gives
            // 0.2. A lower level makes the factor smaller; disarming is what removes it.
            const double f = (c.value / 255.0) * (lvl / 255.0);
            factor = factor ? std::min(*factor, f) : f;
            continue;
        }
        if (lvl <= 0) continue;
        // Multiplied first: 255 x 200 / 255 is exactly 200.
        const int contribution = int(c.value * lvl / 255.0);
        cur = contribution;
        ++s.active;
        s.sum += contribution;
        if (contribution > max) {
            max = contribution;
            arg = c.group;
        }
        switch (mode) {
        case Mode::ltp: {
            auto t = _activatedAtUs.find(item.id);
            const std::int64_t time = t == _activatedAtUs.end() ? 0 : t->second;
            // The cue activated last wins; on equal times the earlier contribution stays. A cue
            // without a recorded activation counts as time 0.
            if (hasTime && bestTime >= time) break;
            hasTime = true;
            bestTime = time;
            has = true;
            value = contribution;
            break;
        }
        case Mode::merge:
            value = (has ? value : 0) + contribution;
            has = true;
            ++count;
            break;
        case Mode::htp:
            if (!has || value < contribution) value = contribution;
            has = true;
            break;
        }
    }
    s.max = max;
    s.second = -1;
    // A loop of its own, since the bounds need the final highest.
    for (const Contribution& c : by)
        if (c.group != arg && _groupCur[std::size_t(c.group)] >= 0)
            s.second = std::max(s.second, boundOf(c.group, max));
    setArg(s, arg);
    // "merge" is the whole-number average of the active contributions: 200 and 101 give 150.
    if (mode == Mode::merge && count > 1) value /= count;
    // Applied after the modes have settled the value: 200 with a factor of 0.2 becomes 40. s.max
    // and s.sum keep the figures without it, which is why inhibited channels are not written from
    // them.
    if (factor && has && value > 0) value = int(std::lround(value * std::clamp(*factor, 0.0, 1.0)));
    if (factor != rest.factor) {
        rest.factor = factor;
        factorsChanged = true;
    }
    writeSlot(s, has, value);
}

// A channel that loses its last contribution gets one zero and is then left alone. One whose
// contributions come to 0 stays written, with 0 as its value.
void CueOutputEngine::writeSlot(SlotFigures& s, bool has, int value) {
    if (!has) {
        if (s.written) {
            _port.write(s.universe, s.channel, 0);
            ++_writes;
            s.written = false;
        }
        return;
    }
    if (!s.written || s.last != value) {
        _port.write(s.universe, s.channel, std::clamp(value, 0, 255));
        ++_writes;
        s.written = true;
        // Kept as it came, before the clamp, so the comparison above sees equal inputs as equal.
        s.last = value;
    }
}

void CueOutputEngine::pushInhibits() {
    Factors factors;
    for (std::size_t i = 0; i < _figures.size(); ++i)
        if (const auto& f = _rest[i].factor)
            factors[_figures[i].universe][_figures[i].channel] = *f;
    // An unchanged set is not sent again. When the last factor goes, the empty set differs from
    // the one before and is pushed, which clears the port.
    if (factors == _pushedInhibits) return;
    _pushedInhibits = std::move(factors);
    if (_port.setInhibits) _port.setInhibits(_pushedInhibits);
}

// Nothing for a channel that the panel does not use or that is off; a channel held at 0 gives 0.
std::optional<int> CueOutputEngine::written(int universe, int channel) const {
    auto it = _slotIndex.find(slotKey(universe, channel));
    if (it == _slotIndex.end()) return std::nullopt;
    const auto& s = _figures[std::size_t(it->second)];
    return s.written ? std::optional<int>(s.last) : std::nullopt;
}

// Flushes the port at the fade tick's pace even when no level changes, but not while there is no
// panel.
void CueOutputEngine::startRepeater() {
    _repeater = clock().periodic(kFadeTick, [this] {
        if (_panel && _port.flush) _port.flush();
    });
}

void CueOutputEngine::stopRepeater() {
    _repeater.cancel();
}

} // namespace kl
