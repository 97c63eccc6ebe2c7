#include "Controllers/QueuePlayback/cue_output_engine.h"

#include <algorithm>
#include <cmath>

namespace kl {

namespace {

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch())
        .count();
}

std::int64_t slotKey(int universe, int channel) {
    return (std::int64_t(universe) << 16) | std::int64_t(channel & 0xffff);
}

bool isFader(const QueuePlaybackPanelItem& c) {
    return c.type == QLatin1String("Fader");
}

} // namespace

CueOutputEngine::CueOutputEngine(CueOutputPort port) : _port(std::move(port)) {}

CueOutputEngine::~CueOutputEngine() = default;

const CueOutputEngine::Cue* CueOutputEngine::cueById(int id) const {
    const int i = cueIndex(id);
    return i < 0 ? nullptr : &_cues[std::size_t(i)];
}

int CueOutputEngine::cueIndex(int id) const {
    auto it = _cueIndex.find(id);
    return it == _cueIndex.end() ? -1 : it->second;
}

std::vector<int> CueOutputEngine::addressesOf(const Fixture& f, const QString& lowerName) {
    const QString key = QString::number(f.id) + QLatin1Char('|') + lowerName;
    auto it = _addressCache.find(key);
    if (it == _addressCache.end())
        it = _addressCache.emplace(key, f.getDMXAddressesOfChannelWithName(lowerName, false)).first;
    return it->second;
}

void CueOutputEngine::setPanel(std::shared_ptr<const QueuePlaybackPanelData> panel) {
    if (!_panel || !panel || _panel->patch != panel->patch) _addressCache.clear();
    _panel = std::move(panel);

    // What the old index wrote, so channels that stay keep their written state and channels
    // that go are zeroed once.
    std::unordered_map<std::int64_t, int> oldWritten;
    for (const auto& s : _slots)
        if (s.written) oldWritten[slotKey(s.universe, s.channel)] = s.last;

    _cues.clear();
    _cueIndex.clear();
    _slots.clear();
    _slotIndex.clear();

    std::unordered_map<int, double> levels;
    if (_panel) {
        std::unordered_map<int, const Fixture*> fixtures;
        if (_panel->patch)
            for (const auto& f : _panel->patch->fixtures)
                if (f && !fixtures.contains(f->id)) fixtures.emplace(f->id, f.get());
        for (const auto& item : _panel->panelItems) {
            if (!item || _cueIndex.contains(item->id)) continue;
            const int index = int(_cues.size());
            _cueIndex.emplace(item->id, index);
            Cue cue{item, {}};
            levels[item->id] = _levels.contains(item->id) ? _levels[item->id] : 0.0;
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
                            auto [it, fresh] = _slotIndex.emplace(key, int(_slots.size()));
                            if (fresh) {
                                Slot s;
                                s.universe = universe;
                                s.channel = address;
                                if (auto w = oldWritten.find(key); w != oldWritten.end()) {
                                    s.written = true;
                                    s.last = w->second;
                                    oldWritten.erase(w);
                                }
                                _slots.push_back(std::move(s));
                            }
                            auto& slot = _slots[std::size_t(it->second)];
                            cue.refs.push_back({it->second, int(slot.by.size())});
                            slot.by.push_back({index, ch.value});
                            if (item->inhibitor) slot.inhibited = true;
                            if (std::find(cue.slotIds.begin(), cue.slotIds.end(), it->second) ==
                                cue.slotIds.end())
                                cue.slotIds.push_back(it->second);
                        }
                    }
                }
            }
            _cues.push_back(std::move(cue));
        }
        for (auto& cue : _cues) {
            groupByValue(cue);
            for (int si : cue.slotIds)
                if (_slots[std::size_t(si)].inhibited) cue.onInhibitedSlot = true;
        }
    }
    for (const auto& [key, value] : oldWritten)
        _orphans.emplace_back(int(key >> 16), int(key & 0xffff));
    _levels = std::move(levels);
    for (auto it = _fades.begin(); it != _fades.end();)
        it = _cueIndex.contains(it->first) ? std::next(it) : _fades.erase(it);
    for (auto it = _flashRelease.begin(); it != _flashRelease.end();)
        it = _cueIndex.contains(it->first) ? std::next(it) : _flashRelease.erase(it);
    std::erase_if(_shown, [this](const auto& e) { return !_cueIndex.contains(e.first); });
    std::erase_if(_armed, [this](int id) { return !_cueIndex.contains(id); });
    recomposeAll();
}

void CueOutputEngine::groupByValue(Cue& cue) const {
    auto valueOf = [this](const Ref& r) {
        return _slots[std::size_t(r.slot)].by[std::size_t(r.k)].value;
    };
    std::stable_sort(cue.refs.begin(), cue.refs.end(),
                     [&](const Ref& a, const Ref& b) { return valueOf(a) < valueOf(b); });
    cue.groups.clear();
    for (int i = 0; i < int(cue.refs.size()); ++i) {
        const int v = valueOf(cue.refs[std::size_t(i)]);
        if (cue.groups.empty() || cue.groups.back().value != v)
            cue.groups.push_back({v, i, i + 1});
        else
            cue.groups.back().end = i + 1;
    }
}

void CueOutputEngine::forgetGroupValues() {
    for (auto& cue : _cues)
        for (auto& g : cue.groups)
            g.cur = kStale;
}

double CueOutputEngine::level(int cueId) const {
    auto it = _levels.find(cueId);
    return it == _levels.end() ? 0.0 : it->second;
}

int CueOutputEngine::shownValue(int cueId) const {
    auto it = _shown.find(cueId);
    return it == _shown.end() ? 0 : it->second;
}

bool CueOutputEngine::isLive(int cueId) const {
    return level(cueId) > 0 || _fades.contains(cueId) || shownValue(cueId) >= 1;
}

void CueOutputEngine::setShown(int cueId, int value) {
    _shown[cueId] = std::clamp(value, 0, 255);
}

void CueOutputEngine::notify() {
    if (changed) changed();
}

void CueOutputEngine::apply(double value, int cueId, bool soloOverride) {
    const Cue* cue = cueById(cueId);
    if (!cue || !_panel) return;
    const QueuePlaybackPanelItemPtr item = cue->item; // kept: a solo rule may re-enter
    if (item->isControl()) return;
    if (!applyingMidi && cancelDeferredMidiRelease) cancelDeferredMidiRelease(cueId);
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
                if (shownValue(cueId) == 0) setShown(cueId, 255);
                notify();
                return;
            }
        }
    }
    if (value > 0)
        _activatedAtUs[cueId] =
            std::chrono::duration_cast<Micros>(clock().now().time_since_epoch()).count();
    if (!isFader(*item) && value > 0) value = 255;

    if (!soloOverride && (item->soloMode || item->soloByCategory)) {
        std::vector<int> silence; // taken first: each release below re-enters apply()
        for (const auto& other : _cues)
            if (other.item->id != cueId && level(other.item->id) > 0 &&
                other.item->silencesOnActivate(*item))
                silence.push_back(other.item->id);
        for (int id : silence)
            apply(0, id, true);
    }

    const double current = level(cueId);
    if (auto f = _fades.find(cueId); f != _fades.end()) {
        _fades.erase(f);
        const double length = value != 0 ? item->fadeInTime * (255.0 - current) / 255.0
                                         : item->fadeOutTime * current / 255.0;
        startFade(cueId, int(length), current, value);
        return;
    }
    if (value == 0 && item->fadeOutTime > 0 && current > 0) {
        startFade(cueId, item->fadeOutTime, current, 0);
        return;
    }
    if (value != 0 && item->fadeInTime > 0 && current == 0) {
        startFade(cueId, item->fadeInTime, 0, value);
        return;
    }
    applyValue(cueId, value, soloOverride);
}

void CueOutputEngine::applyValue(int cueId, double value, bool /*timerUpdate*/) {
    const int index = cueIndex(cueId);
    if (index < 0 || !_panel) return;
    _levels[cueId] = value;
    // The shown value follows the level for every road (the tiles draw from it), so a touch,
    // a list row and a fade step all show the same thing.
    setShown(cueId, int(value));
    recomposeCue(index);
    notify();
}

void CueOutputEngine::startFade(int cueId, int lengthMs, double from, double to) {
    _fades[cueId] = Fade{std::max(1, lengthMs), from, to, clock().monotonic()};
    if (!_fadeTicker.active()) _fadeTicker = clock().periodic(kFadeTick, [this] { stepFades(); });
}

void CueOutputEngine::stepFades() {
    _fadeStep.clear();
    for (const auto& [id, fade] : _fades)
        _fadeStep.push_back(id);
    const auto now = clock().monotonic();
    for (int cueId : _fadeStep) {
        auto it = _fades.find(cueId); // a step may end another fade (a solo rule)
        if (it == _fades.end()) continue;
        const Fade f = it->second;
        const auto elapsed = now - f.start;
        const std::int64_t n = std::max<std::int64_t>(1, elapsed / kFadeTick);
        const double progress = std::min(1.0, double(n + 1) * double(kFadeTick.count()) / f.length);
        const double lvl = std::clamp(f.from + (f.to - f.from) * progress, 0.0, 255.0);
        // A finished fade is removed before its last step lands, so the cue is not counted
        // as fading once it sits at its target.
        if (progress >= 1.0) _fades.erase(it);
        applyValue(cueId, lvl, true);
    }
    if (_fades.empty()) _fadeTicker.cancel();
}

void CueOutputEngine::cancelAllFades() {
    _fades.clear();
    _fadeTicker.cancel();
}

void CueOutputEngine::cancelFlashReleases() {
    _flashRelease.clear();
}

void CueOutputEngine::forgetWritten() {
    for (auto& s : _slots)
        s.written = false;
    _orphans.clear();
}

void CueOutputEngine::blackout() {
    cancelAllFades();
    for (auto& [id, lvl] : _levels)
        lvl = 0;
    for (auto& [id, v] : _shown)
        v = 0;
    for (const auto& c : _cues)
        _shown[c.item->id] = 0;
    forgetWritten();
    for (auto& s : _slots) {
        s.factor.reset();
        for (auto& c : s.by)
            c.cur = -1;
        s.active = s.sum = 0;
        s.max = s.arg = -1;
    }
    forgetGroupValues();
    _pushedInhibits.clear();
    if (_port.setInhibits) _port.setInhibits(_pushedInhibits);
    notify();
}

void CueOutputEngine::setPrecedence(const QString& mode) {
    if (mode == _precedence) return;
    _precedence = mode;
    _mode = mode == QLatin1String("ltp")     ? Mode::ltp
            : mode == QLatin1String("merge") ? Mode::merge
                                             : Mode::htp;
    recomposeAll();
}

void CueOutputEngine::cyclePrecedence() {
    setPrecedence(_precedence == QLatin1String("htp")   ? QStringLiteral("ltp")
                  : _precedence == QLatin1String("ltp") ? QStringLiteral("merge")
                                                        : QStringLiteral("htp"));
}

void CueOutputEngine::setInhibitorArmed(int cueId, bool armed) {
    if (armed)
        _armed.insert(cueId);
    else
        _armed.erase(cueId);
    if (const int i = cueIndex(cueId); i >= 0) recomposeCue(i);
    notify();
}

void CueOutputEngine::recomposeAll() {
    for (const auto& [u, ch] : std::exchange(_orphans, {})) {
        _port.write(u, ch, 0);
        ++_writes;
    }
    forgetGroupValues();
    bool factorsChanged = false;
    for (auto& s : _slots)
        recomposeSlot(s, factorsChanged);
    pushInhibits();
}

void CueOutputEngine::recomposeCue(int index) {
    if (!_orphans.empty()) {
        recomposeAll();
        return;
    }
    Cue& cue = _cues[std::size_t(index)];
    const bool ltp = _mode == Mode::ltp;
    const bool merge = _mode == Mode::merge;
    const double lvl = level(cue.item->id);
    const bool on = !cue.item->inhibitor && lvl > 0;
    const bool fullWalk = ltp || cue.onInhibitedSlot;
    // Only the channels of values whose result moved are updated and written; the rest of the
    // panel is not looked at.
    _moved.clear();
    if (!ltp)
        for (ValueGroup& g : cue.groups) {
            const int now = on ? int(g.value * lvl / 255.0) : -1;
            if (now == g.cur && !fullWalk) continue;
            g.cur = fullWalk ? kStale : now;
            _moved.push_back(int(&g - cue.groups.data()));
            for (int r = g.begin; r < g.end; ++r) {
                const Ref ref = cue.refs[std::size_t(r)];
                Slot& s = _slots[std::size_t(ref.slot)];
                if (s.inhibited) continue;
                Contribution& c = s.by[std::size_t(ref.k)];
                const int was = c.cur;
                if (now == was) continue;
                c.cur = now;
                s.active += int(now >= 0) - int(was >= 0);
                s.sum += std::max(now, 0) - std::max(was, 0);
                if (now >= 0 && now >= s.max) {
                    s.max = now;
                    s.arg = ref.k;
                } else if (s.arg == ref.k) {
                    rescanMax(s);
                }
            }
        }
    if (!fullWalk) {
        // Written after every value has landed, so a channel two values share goes out once.
        for (int gi : _moved) {
            const ValueGroup& g = cue.groups[std::size_t(gi)];
            for (int r = g.begin; r < g.end; ++r) {
                Slot& s = _slots[std::size_t(cue.refs[std::size_t(r)].slot)];
                writeSlot(s, s.active > 0,
                          merge ? (s.active > 1 ? s.sum / s.active : s.sum) : s.max);
            }
        }
        return;
    }
    bool factorsChanged = false;
    for (int si : cue.slotIds) {
        Slot& s = _slots[std::size_t(si)];
        if (s.inhibited || ltp) {
            recomposeSlot(s, factorsChanged);
            continue;
        }
        const int value = merge ? (s.active > 1 ? s.sum / s.active : s.sum) : s.max;
        writeSlot(s, s.active > 0, value);
    }
    if (factorsChanged) pushInhibits();
}

void CueOutputEngine::rescanMax(Slot& s) {
    s.max = -1;
    s.arg = -1;
    for (std::size_t k = 0; k < s.by.size(); ++k)
        if (s.by[k].cur > s.max) {
            s.max = s.by[k].cur;
            s.arg = int(k);
        }
}

void CueOutputEngine::recomposeSlot(Slot& s, bool& factorsChanged) {
    const Mode mode = _mode;
    bool has = false;
    int value = 0;
    int count = 0;
    std::int64_t bestTime = 0;
    bool hasTime = false;
    std::optional<double> factor;
    s.active = s.sum = 0;
    s.max = s.arg = -1;
    for (std::size_t k = 0; k < s.by.size(); ++k) {
        auto& c = s.by[k];
        c.cur = -1;
        const auto& item = *_cues[std::size_t(c.cue)].item;
        const double lvl = level(item.id);
        if (item.inhibitor) {
            if (!_armed.contains(item.id)) continue;
            const double f = (c.value / 255.0) * (lvl / 255.0);
            factor = factor ? std::min(*factor, f) : f;
            continue;
        }
        if (lvl <= 0) continue;
        // Multiplied first: 255 x 200 / 255 is exactly 200.
        const int contribution = int(c.value * lvl / 255.0);
        c.cur = contribution;
        ++s.active;
        s.sum += contribution;
        if (contribution > s.max) {
            s.max = contribution;
            s.arg = int(k);
        }
        switch (mode) {
        case Mode::ltp: {
            auto t = _activatedAtUs.find(item.id);
            const std::int64_t time = t == _activatedAtUs.end() ? 0 : t->second;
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
    if (mode == Mode::merge && count > 1) value /= count;
    if (factor && has && value > 0) value = int(std::lround(value * std::clamp(*factor, 0.0, 1.0)));
    if (factor != s.factor) {
        s.factor = factor;
        factorsChanged = true;
    }
    writeSlot(s, has, value);
}

void CueOutputEngine::writeSlot(Slot& s, bool has, int value) {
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
        s.last = value;
    }
}

void CueOutputEngine::pushInhibits() {
    Factors factors;
    for (const auto& s : _slots)
        if (s.factor) factors[s.universe][s.channel] = *s.factor;
    if (factors == _pushedInhibits) return;
    _pushedInhibits = std::move(factors);
    if (_port.setInhibits) _port.setInhibits(_pushedInhibits);
}

std::optional<int> CueOutputEngine::written(int universe, int channel) const {
    auto it = _slotIndex.find(slotKey(universe, channel));
    if (it == _slotIndex.end()) return std::nullopt;
    const auto& s = _slots[std::size_t(it->second)];
    return s.written ? std::optional<int>(s.last) : std::nullopt;
}

void CueOutputEngine::startRepeater() {
    _repeater = clock().periodic(kFadeTick, [this] {
        if (_panel && _port.flush) _port.flush();
    });
}

void CueOutputEngine::stopRepeater() {
    _repeater.cancel();
}

} // namespace kl
