// The queue playback page's state: the show buttons' texts and play, the colour wheel and
// DMX map tiles.
#include "Pages/Show/Queue_Playback/list_row.h"
#include "Pages/Show/Queue_Playback/queue_playback.h"
#include "Pages/Show/Queue_Playback/queue_playback_parts.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/LiveControl/colour_wheel_maths.h"
#include "Controllers/Patch/patch_map_model.h"
#include "Controllers/ShowPlayback/playback_lockout.h"
#include "Models/Data/color_to_dmx.h"
#include "Pages/Show/Queue_Playback/panel_midi_learn.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/core/shell_providers.h"
#include "Providers/midi/panel_midi_mapper.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_position.h"
#include "Providers/network/wake_lock_coordinator.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/queue_show_player_provider.h"
#include "Views/Decorations/kl_colors.h"

#include <QColor>
#include <QMetaMethod>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace kl {

using namespace queue_playback_parts;

// ---- show button texts ----

namespace showbutton {

QString playModeOf(const EffectsPanelUIData& ui) {
    const QString& m = ui.playMode;
    if (m == QLatin1String("loop") || m == QLatin1String("bounce") || m == QLatin1String("step"))
        return m;
    // An empty or unknown mode counts as "once", so the other functions here can rely on one of
    // four words.
    return QStringLiteral("once");
}

QString playbackSubtitle(const QString& mode) {
    if (mode == QLatin1String("loop")) return QStringLiteral("Restarts when it finishes");
    if (mode == QLatin1String("bounce"))
        return QStringLiteral("Plays forward, then backward, and repeats");
    if (mode == QLatin1String("step"))
        return QStringLiteral("Each press advances the show one step");
    return QStringLiteral("Plays through once");
}

QString endSubtitle(bool endHold) {
    return endHold ? QStringLiteral("Holds the last look until you tap the button")
                   : QStringLiteral("Blacks out");
}

QString stepSubtitle(bool stepJump) {
    return stepJump ? QStringLiteral("Jumps straight to the new position")
                    : QStringLiteral("Plays the show's own fades up to it");
}

QString lengthSubtitle(int frameTimeMs) {
    return QStringLiteral(
               "Milliseconds of show per press. Blank uses the show's frame time (%1 ms).")
        .arg(frameTimeMs);
}

// Surrounding spaces are dropped, so " 250 " gives 250. Blank text, "abc", "0", "-5" and a number
// too large for an int all give nullopt.
std::optional<int> parseStepLength(const QString& text) {
    bool ok = false;
    const int ms = text.trimmed().toInt(&ok);
    if (!ok || ms < 1) return std::nullopt;
    return ms;
}

} // namespace showbutton

// ---- colour wheel and DMX map tiles ----

QString colorWheelModeOf(const Fixture& fixture) {
    // A fixture without a profile gives an empty mode, which colorWheelSupported turns down, so
    // such a fixture is never painted.
    return fixture.activeProfile ? fixture.activeProfile->effectiveColorChannelMode() : QString();
}

bool colorWheelSupported(const QString& mode) {
    // A case-sensitive match anywhere in the mode: "rgbw" passes, while "RGB" or a mode with white
    // alone does not.
    return mode.contains(QLatin1String("rgb"));
}

std::vector<FixturePtr> colorWheelPaintable(const std::vector<FixturePtr>& fixtures) {
    std::vector<FixturePtr> out;
    for (const auto& f : fixtures)
        if (f && colorWheelSupported(colorWheelModeOf(*f))) out.push_back(f);
    return out;
}

// Words the target for the tile. With 3 paintable of 5 targets a group reads "3 of 5 in group";
// with 5 of 5 on the whole patch it reads "All fixtures (5)". A single target shows its name even
// when it can't be painted, and no target at all reads "0 fixtures".
QString colorWheelTargetLabel(bool allFixtures, bool group, int paintable, int targets,
                              const QString& singleName) {
    const QString count = paintable == targets
                              ? QString::number(targets)
                              : QStringLiteral("%1 of %2").arg(paintable).arg(targets);
    if (allFixtures) return QStringLiteral("All fixtures (") + count + QStringLiteral(")");
    if (group) return count + QStringLiteral(" in group");
    if (targets != 1) return count + QStringLiteral(" fixtures");
    return singleName;
}

std::vector<FixturePtr> QueuePlaybackState::colorWheelTargets(int cueId) const {
    auto c = cueById(cueId);
    return c ? colorWheelTargets(*c) : std::vector<FixturePtr>{};
}

// The wider choice wins: all fixtures, then the group, then the single fixture of the first
// effect. A group id that the patch doesn't hold gives an empty list instead of falling through to
// the effects, and later effects are not looked at.
std::vector<FixturePtr>
QueuePlaybackState::colorWheelTargets(const QueuePlaybackPanelItem& c) const {
    if (!_panel || !_panel->patch) return {};
    const auto& patch = *_panel->patch;
    if (c.targetsAllFixtures) return patch.fixtures;
    if (c.fixtureGroupId) {
        for (const auto& g : patch.fixtureGroups)
            if (g.id == *c.fixtureGroupId) return g.fixtures;
        return {};
    }
    if (c.effects.empty()) return {};
    for (const auto& f : patch.fixtures)
        if (f && f->id == c.effects.front().fixtureId) return {f};
    return {};
}

std::vector<FixturePtr> QueuePlaybackState::colorWheelPaintable(int cueId) const {
    return kl::colorWheelPaintable(colorWheelTargets(cueId));
}

// An unknown cue id still gives a full map: zero targets, zero paintable and the label "0
// fixtures", so the tile needs no case of its own for it.
QVariantMap QueuePlaybackState::wheelInfo(int cueId) const {
    auto c = cueById(cueId);
    const auto targets = colorWheelTargets(cueId);
    const auto paintable = colorWheelPaintable(cueId);
    const QString label = colorWheelTargetLabel(
        c && c->targetsAllFixtures, c && c->fixtureGroupId.has_value(), int(paintable.size()),
        int(targets.size()),
        targets.size() == 1 && targets.front() ? targets.front()->name : QString());
    return {{"targets", int(targets.size())},
            {"paintable", int(paintable.size())},
            {"label", label},
            {"on", wheelOn(cueId)}};
}

bool QueuePlaybackState::wheelPaint(int cueId, double hue, double saturation, double lightness) {
    const Hsl hsl{wrapHue(hue), std::clamp(saturation, 0.0, 1.0), std::clamp(lightness, 0.0, 1.0)};
    // The colour is remembered before any output, so the wheel keeps showing it even when no
    // fixture could be written, and wheelTurnOn can paint it later.
    _wheelColours[cueId] = hsl;
    const auto fixtures = colorWheelPaintable(cueId);
    // Holds the ids of the fixtures this wheel is aimed at, including those without a universe,
    // which get no output. retargetWheels compares against this set to see whether the target has
    // changed.
    auto& painted = _wheelPainted[cueId];
    painted.clear();
    for (const auto& f : fixtures)
        painted.insert(f->id);
    // The colour in the fixture's own colour mode (white, amber... besides red, green and
    // blue), on every pixel group, into the `manual` layer; one colour is one change.
    bool wrote = false;
    // All channel writes below share one batch, so a colour spread over several channels and
    // fixtures is not let out piece by piece.
    std::optional<DmxWriteBatch> batch;
    if (_dmx) batch.emplace(_dmx->buffer());
    for (const auto& f : fixtures) {
        if (!f->universe) continue;
        const int u = *f->universe;
        for (const auto& [name, value] :
             convertHueToDMXValues(colorWheelModeOf(*f), hsl.hue, hsl.saturation, hsl.lightness))
            for (int address : f->getDMXAddressesOfChannelWithName(name, true))
                if (address >= 1 && _dmx) {
                    _dmx->setValue(DmxSource::manual, u, address, value);
                    wrote = true;
                }
    }
    // Ends the batch first, so flushNow runs once the whole colour is in the buffer.
    batch.reset();
    flushNow();
    // A paint that wrote nothing leaves a wheel that was on, on.
    if (wrote) _wheelsOn.insert(cueId);
    emit wheelsChanged();
    return wrote;
}

// Only this wheel loses its mark here. Any other wheel's mark stays until onManualRevision finds
// the layer empty. The colour stays in _wheelColours, so the next wheelTurnOn brings back the same
// one.
void QueuePlaybackState::wheelRelease(int cueId) {
    // The whole layer goes: the other wheels' colours and the live pages' values with it.
    _wheelsOn.erase(cueId);
    if (_dmx) _dmx->releaseSource(DmxSource::manual);
    flushNow();
    emit wheelsChanged();
}

bool QueuePlaybackState::wheelOn(int cueId) const {
    return _wheelsOn.contains(cueId);
}

Hsl QueuePlaybackState::wheelHsl(int cueId) const {
    if (auto it = _wheelColours.find(cueId); it != _wheelColours.end()) return it->second;
    float h = 0, s = 0, l = 0;
    KLColors::blue.getHslF(&h, &s, &l);
    // Before the first paint the wheel starts from the app's blue. Qt gives hue as 0 to 1, or -1
    // for a grey, so the -1 is lifted to 0 and the rest scaled to degrees: 0.6 becomes 216.
    return {std::max(0.0, double(h)) * 360.0, s, l};
}

QColor QueuePlaybackState::wheelColor(int cueId) const {
    const auto c = wheelHsl(cueId);
    // The reverse of the scaling in wheelHsl, as Qt takes the hue as a fraction: 216 degrees goes
    // in as 0.6.
    return QColor::fromHslF(c.hue / 360.0, c.saturation, c.lightness);
}

void QueuePlaybackState::wheelSetHue(int cueId, double degrees) {
    // NaN or infinity is turned away here, before it could be stored as the wheel's colour and
    // come back on each later read.
    if (!std::isfinite(degrees)) return;
    const double hue = wrapHue(degrees);
    // Read before the signal goes out, so a slot that repaints this wheel can't change the
    // saturation and lightness used below.
    const auto c = wheelHsl(cueId);
    emit wheelHueSet(cueId, hue);
    wheelPaint(cueId, hue, c.saturation, c.lightness);
}

void QueuePlaybackState::wheelTurnOn(int cueId) {
    // A wheel that is on is not painted again. One that is off stays off when wheelPaint finds
    // nothing to write to.
    if (wheelOn(cueId)) return;
    const auto c = wheelHsl(cueId);
    wheelPaint(cueId, c.hue, c.saturation, c.lightness);
}

void QueuePlaybackState::wheelTurnOff(int cueId) {
    if (wheelOn(cueId)) wheelRelease(cueId);
}

void QueuePlaybackState::wheelToggle(int cueId) {
    if (wheelOn(cueId))
        wheelRelease(cueId);
    else
        wheelTurnOn(cueId);
}

int QueuePlaybackState::dmxMapUniverse(int cueId) const {
    auto c = cueById(cueId);
    if (c && c->iconData.universe) return *c->iconData.universe;
    // Without a universe of its own the tile shows the lowest one in the patch: fixtures in 3, 2
    // and 5 give 2. With no patched fixture it falls back to 1.
    std::optional<int> lowest;
    if (_panel && _panel->patch)
        for (const auto& f : _panel->patch->fixtures)
            if (f && f->universe && (!lowest || *f->universe < *lowest)) lowest = f->universe;
    return lowest.value_or(1);
}

QVariantList QueuePlaybackState::dmxMapValues(int universe) const {
    QVariantList out;
    // The result has 512 entries in every case: a universe that refreshDmxMaps has not read yet,
    // or a buffer that is shorter, is filled up with zeros. The cast to unsigned char matters
    // where char is signed, since a level of 255 would otherwise come out as -1.
    auto it = _dmxMapShown.find(universe);
    for (int i = 0; i < 512; ++i)
        out.push_back(it != _dmxMapShown.end() && i < it->second.size()
                          ? int(static_cast<unsigned char>(it->second[i]))
                          : 0);
    return out;
}

QVariantList QueuePlaybackState::dmxMapBands(int universe) const {
    // Bands are built once for a universe and then served from this cache, so a change of patch
    // shows only after the entry has been dropped.
    if (auto it = _dmxMapBands.find(universe); it != _dmxMapBands.end()) return it->second;
    QVariantList out;
    if (_panel && _panel->patch)
        for (const auto& ch : buildPatchMapChannels(_panel->patch->fixtures, universe)) {
            QVariantList colours;
            for (const auto& slot : ch.entries)
                colours.push_back(slot.color);
            out.push_back(colours);
        }
    // Fills the list up to one entry for each of the 512 channels, so an index that is valid in
    // dmxMapValues is valid here too. Without a patch all entries are empty.
    while (out.size() < 512)
        out.push_back(QVariantList());
    _dmxMapBands[universe] = out;
    return out;
}

std::vector<int> QueuePlaybackState::patchUniverses() const {
    // The set sorts the universes and drops repeats: fixtures in 3, 1 and 3 give 1, 3.
    std::set<int> set;
    if (_panel && _panel->patch)
        for (const auto& f : _panel->patch->fixtures)
            if (f && f->universe) set.insert(*f->universe);
    return {set.begin(), set.end()};
}

void QueuePlaybackState::openPatchMap(int universe) {
    if (!_panel || !_panel->patch || !_s.openPatchMap) return;
    // A patch that has a local id is opened by that one; its plain id is used only when there is
    // none.
    _s.openPatchMap(_panel->patch->localId.value_or(_panel->patch->id), universe);
}

void QueuePlaybackState::showWidgetOptions(int cueId) {
    auto c = cueById(cueId);
    // Only control tiles have these options, and a locked page offers none. A call for any other
    // tile, or for an unknown id, ends here quietly.
    if (c && c->isControl() && !_locked &&
        isSignalConnected(QMetaMethod::fromSignal(&QueuePlaybackState::widgetOptionsRequested)))
        emit widgetOptionsRequested(cueId);
}

void QueuePlaybackState::retargetWheels() {
    // A wheel whose tile has gone with the stored panel (the wheel or the whole panel deleted,
    // here or elsewhere) is disposed: one that was on releases the `manual` layer.
    std::set<int> wheels;
    // With no panel the set stays empty, so every wheel painted so far counts as gone.
    if (_panel)
        for (const auto& c : _panel->panelItems)
            if (c && c->type == QLatin1String("ColorWheel")) wheels.insert(c->id);
    bool release = false;
    for (auto it = _wheelPainted.begin(); it != _wheelPainted.end();) {
        if (wheels.contains(it->first)) {
            ++it;
            continue;
        }
        // The erase has to stand on the left of the "or": on the right it would be skipped once
        // release is true, and a second deleted wheel would stay marked as on.
        release = _wheelsOn.erase(it->first) > 0 || release;
        it = _wheelPainted.erase(it);
    }
    // One release covers any number of deleted wheels, since they all write to the same layer. A
    // deleted wheel that was off releases nothing.
    if (release) {
        if (_dmx) _dmx->releaseSource(DmxSource::manual);
        flushNow();
        emit wheelsChanged();
    }
    if (!_panel) return;
    for (const auto& c : _panel->panelItems) {
        if (!c || c->type != QLatin1String("ColorWheel") || !wheelOn(c->id)) continue;
        std::set<int> now;
        for (const auto& f : colorWheelPaintable(c->id))
            now.insert(f->id);
        // Sets of ids are compared, so a mere change in fixture order is no retarget. A group
        // going from fixtures 1 and 2 to 2 and 3 is one.
        if (now == _wheelPainted[c->id]) continue;
        // Retargeted while on: off, the layer released, the colour on the new fixtures; on
        // again only when that wrote something.
        _wheelsOn.erase(c->id);
        // wheelPaint writes to the new fixtures only; without this release a fixture that left the
        // target would keep the old colour.
        if (_dmx) _dmx->releaseSource(DmxSource::manual);
        const auto hsl = wheelHsl(c->id);
        wheelPaint(c->id, hsl.hue, hsl.saturation, hsl.lightness);
    }
}

void QueuePlaybackState::onManualRevision() {
    if (_wheelsOn.empty() || !_dmx || _dmx->sourceHasOutput(DmxSource::manual)) return;
    // The layer holds nothing any more (a blackout or a release elsewhere): every wheel that
    // was on is off.
    _wheelsOn.clear();
    emit wheelsChanged();
}

void QueuePlaybackState::refreshDmxMaps() {
    if (!_panel || !_dmx) return;
    bool changed = false;
    // Two map tiles on one universe lead to a single read, and universes that no tile shows are
    // not read at all.
    std::set<int> universes;
    for (const auto& c : _panel->panelItems)
        if (c && c->type == QLatin1String("DmxMap")) universes.insert(dmxMapUniverse(c->id));
    for (int u : universes) {
        // A universe without a merged buffer counts as 512 zeros. The first pass over a universe
        // always signals, because the entry made by the lookup is empty and so differs even from a
        // dark buffer.
        const QByteArray now = _dmx->readMergedBuffer(u).value_or(QByteArray(512, '\0'));
        if (_dmxMapShown[u] != now) {
            _dmxMapShown[u] = now;
            changed = true;
        }
    }
    if (changed) emit dmxMapChanged();
}

// ---- show buttons ----

namespace {

const QString kGoTiming = QStringLiteral("GoTiming");

// Measured on the monotonic clock, so setting the system time during a show doesn't bend the
// figures. Part milliseconds are cut off.
std::int64_t msSince(Monotonic start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().monotonic() - start)
        .count();
}

// A completed show is not active. showPlaying adds the one exception, a last look that is held.
bool isActiveStatus(QueuePlayerStatus s) {
    return s == QueuePlayerStatus::preparing || s == QueuePlayerStatus::playing ||
           s == QueuePlayerStatus::paused;
}

ShowPlayMode playModeOf(const QString& mode) {
    if (mode == QLatin1String("loop")) return ShowPlayMode::loop;
    if (mode == QLatin1String("bounce")) return ShowPlayMode::bounce;
    if (mode == QLatin1String("step")) return ShowPlayMode::step;
    // The same fallback as for the button's texts, so a button with an unknown mode plays as its
    // subtitle says.
    return ShowPlayMode::once;
}

} // namespace

// Gives the offset for a show that chases timecode: a fresh position of 12000 ms gives -12000. A
// position up to and including 500 ms gives 0, as do chase switched off, no timecode yet and a
// position that is no longer fresh.
int showChaseOffsetMs(bool timecodeOn, const TimecodeState* last, WallTime now) {
    if (!timecodeOn || !last || !last->isFresh(now)) return 0;
    return last->positionMs > 500 ? -last->positionMs : 0;
}

bool QueuePlaybackState::showPlaying(int cueId) const {
    if (!_player) return false;
    const auto st = _player->state();
    // playShowItem passes the cue id to the player as its index, so this comparison tells whether
    // the player's show belongs to this button.
    if (st.index != cueId) return false;
    if (isActiveStatus(st.status)) return true;
    // A held last look counts as playing: the next press takes it away.
    if (st.status != QueuePlayerStatus::completed) return false;
    auto c = cueById(cueId);
    return c && c->iconData.endHold;
}

void QueuePlaybackState::onPlayerState() {
    const auto now = _player ? _player->state() : QueuePlayerState{};
    // The previous state is swapped out before anything else happens, because the sequence check
    // at the end needs both sides of the change.
    const auto before = std::exchange(_lastPlayerState, now);
    // Preparing, playing, paused, or a held last look: the button's fill stays up.
    const bool any = _player && showPlaying(now.index);
    // A ticker that is already running is left alone, so going from preparing to playing or paused
    // doesn't restart its interval.
    if (any && !_showTicker.active()) {
        _showTicker = clock().periodic(std::chrono::milliseconds(150), [this] {
            const auto st = _player->state();
            // Progress is a share of the total: 1500 of 6000 ms gives 0.25. A total that isn't
            // known yet gives 0 and avoids a division by zero, and the clamp keeps an overrun at
            // 1.
            const double p = st.totalMs >= 1
                                 ? std::clamp(double(_player->positionMs()) / st.totalMs, 0.0, 1.0)
                                 : 0.0;
            if (p != _showProgress) {
                _showProgress = p;
                emit showChanged();
            }
        });
    } else if (!any) {
        _showTicker.cancel();
        _showProgress = 0;
    }
    emit showChanged();
    // The same show finishing (not a switch to another, not a stop by hand) moves the
    // sequence on.
    if (_sequence && before && isActiveStatus(before->status) &&
        now.status == QueuePlayerStatus::completed && before->index == now.index)
        advanceShowSequence(now.index);
}

void QueuePlaybackState::advanceShowSequence(int cueId) {
    if (!_panel) return;
    const auto order = displayCategoryNames();
    // A category missing from the displayed names gets the rank after the last one: with two names
    // shown, 2. Its shows therefore come at the end instead of being lost.
    auto rank = [&](const QString& category) {
        return int(std::find(order.begin(), order.end(), category) - order.begin());
    };
    std::vector<QueuePlaybackPanelItemPtr> shows;
    for (const auto& c : _panel->panelItems)
        if (c && c->type == QLatin1String("Show")) shows.push_back(c);
    // Sorts by category and then by order index, which is the "next" that the sequence follows.
    // Shows that tie on both keep their order in the panel.
    std::stable_sort(shows.begin(), shows.end(), [&](const auto& a, const auto& b) {
        const int ra = rank(a->category), rb = rank(b->category);
        return ra != rb ? ra < rb : a->orderIndex < b->orderIndex;
    });
    auto it =
        std::find_if(shows.begin(), shows.end(), [cueId](const auto& c) { return c->id == cueId; });
    // The sequence stops at the last show and doesn't wrap round to the first. It also stops at a
    // show set to loop, or at one whose button has left the panel.
    if (it == shows.end() || (*it)->iconData.loop || std::next(it) == shows.end()) return;
    playShowItem((*std::next(it))->id);
}

// Queues each show for warming once, however often the panel is refreshed or however many buttons
// share the show. The caller must make sure that a panel is loaded, as it is used here without a
// check.
void QueuePlaybackState::warmShowItems() {
    std::vector<int> fresh;
    for (const auto& c : _panel->panelItems)
        if (c && c->showId && !_warmedShowIds.contains(*c->showId)) {
            // Marked when queued, not when warmed, so a second button with the same show in this
            // very loop is already skipped.
            _warmedShowIds.insert(*c->showId);
            fresh.push_back(*c->showId);
        }
    if (fresh.empty()) return;
    _warmQueue.insert(_warmQueue.end(), fresh.begin(), fresh.end());
    // After the frame that shows the panel: baking must not hold up its first look.
    if (!_warmTimer.active())
        _warmTimer = clock().singleShot(Micros(0), [this] {
            // The exchange empties the queue as it is handed on. If the page isn't in front the
            // ids stay queued, and they go along the next time a new show starts the timer.
            if (!_disposed && _onPanelPage) warmShows(std::exchange(_warmQueue, {}));
        });
}

// Works in two steps: the frame times are read in one go through the store, then the player gets
// one reference per show that still exists. The full show is loaded only when the player calls
// hydrate.
void QueuePlaybackState::warmShows(std::vector<int> showIds) {
    if (!_player || !_panel || showIds.empty()) return;
    const ShowStore store = ShowStore::of(*_container.read(databaseProvider));
    const PatchPtr patch = _panel->patch;
    _guard
        .on(store.reading([store, showIds](SqlSession&) {
            std::vector<std::pair<int, int>> found; // show id, default frame time
            for (int id : showIds)
                if (auto show = onWorker(store.shows->getById(id)))
                    found.emplace_back(id, show->defaultFrameTime);
            return found;
        }))
        .then([this, store, patch](const std::vector<std::pair<int, int>>& found) {
            if (_disposed || !_onPanelPage || found.empty() || !_player) return;
            std::vector<QueueShowRef> refs;
            for (const auto& [id, frameTime] : found)
                refs.push_back(
                    QueueShowRef{.defaultFrameTime = frameTime,
                                 .hydrate = [store, patch, showId = id]() -> ShowPtr {
                                     if (!patch) return nullptr;
                                     // result() waits for the load to end, so it holds up
                                     // whichever thread calls hydrate.
                                     return hydrateFullShowFromRepos(store, patch, showId).result();
                                 },
                                 .showLocalId = id});
            _guard.on(_player->warmAll(std::move(refs)));
        });
}

void QueuePlaybackState::onFrameTimings(const std::vector<FrameTiming>& timings) {
    if (!_timingWindowUntil) return;
    // playShowItem opens the window for three seconds. The first frame that arrives after it
    // closes it, so slow frames are logged only around a start.
    if (clock().monotonic() > *_timingWindowUntil) {
        _timingWindowUntil.reset();
        return;
    }
    for (const auto& t : timings) {
        // From the start of the frame to the end of rendering, microseconds turned into whole
        // milliseconds: 62500 gives 62 and is logged, 49999 gives 49 and is not.
        const std::int64_t total = (t.rasterFinishUs - t.vsyncStartUs) / 1000;
        if (total < 50) continue;
        Logs::info.print(QStringLiteral("slow frame: build %1ms, raster %2ms, total %3ms")
                             .arg((t.buildFinishUs - t.buildStartUs) / 1000)
                             .arg((t.rasterFinishUs - t.rasterStartUs) / 1000)
                             .arg(total),
                         {.name = kGoTiming});
    }
}

void QueuePlaybackState::watchFrames(QQuickWindow* window) {
    // Asking for the same window again changes nothing; connecting twice would run each stage and
    // each report twice. A null window drops the old connections and stops there.
    if (window == _frameWindow.data()) return;
    for (auto& c : _frameConns)
        disconnect(c);
    _frameConns.clear();
    _frameWindow = window;
    if (!window) return;
    // The stages of a frame arrive on the render thread; only the finished frame comes back
    // here. One frame is in flight at a time.
    auto frame = std::make_shared<FrameTiming>();
    _frameInFlight = frame;
    auto us = [] { return clock().monotonic().time_since_epoch().count(); };
    // Takes the field to stamp as a member pointer, so one lambda serves the four stages before
    // the end of the frame.
    auto mark = [frame, us](std::int64_t FrameTiming::*field) {
        return [frame, us, field] { (*frame).*field = us(); };
    };
    // Direct, so each stamp is taken at the moment the stage happens. A queued call would record
    // when the UI thread got round to it.
    const auto direct = Qt::DirectConnection;
    _frameConns.push_back(connect(window, &QQuickWindow::beforeFrameBegin, window,
                                  mark(&FrameTiming::vsyncStartUs), direct));
    _frameConns.push_back(connect(window, &QQuickWindow::beforeSynchronizing, window,
                                  mark(&FrameTiming::buildStartUs), direct));
    _frameConns.push_back(connect(window, &QQuickWindow::afterSynchronizing, window,
                                  mark(&FrameTiming::buildFinishUs), direct));
    _frameConns.push_back(connect(window, &QQuickWindow::beforeRendering, window,
                                  mark(&FrameTiming::rasterStartUs), direct));
    QPointer<QueuePlaybackState> self = this;
    _frameConns.push_back(connect(
        window, &QQuickWindow::afterFrameEnd, window,
        [self, frame, us] {
            frame->rasterFinishUs = us();
            // A copy has to travel, because the next frame may overwrite the shared stamps before
            // the queued call runs.
            const FrameTiming done = *frame;
            QMetaObject::invokeMethod(
                self.data(),
                [self, done] {
                    if (!self || self->_disposed) return;
                    self->onFrameTimings({done});
                    self->onFrameDrawn();
                },
                Qt::QueuedConnection);
        },
        direct));
}

void QueuePlaybackState::onFrameDrawn() {
    // Zero means that no start is waiting for its first frame. The exchange below sets it back to
    // zero, so each start is logged once.
    if (_firstFrameItem == 0) return;
    Logs::info.print(QStringLiteral("Go item %1: first frame painted after play at %2ms")
                         .arg(std::exchange(_firstFrameItem, 0))
                         .arg(msSince(_firstFrameSince)),
                     {.name = kGoTiming});
}

// Handles a press on a show button, in this order: pick it for MIDI learning, step or stop it if
// it is already playing, or start its show. A start reads the show from the store first, so
// everything after that read runs later and checks again whether the page is still there.
void QueuePlaybackState::playShowItem(int cueId) {
    auto c = cueById(cueId);
    if (!c || c->type != QLatin1String("Show") || !_player || !_panel) return;
    if (_midi && _midi->state().learning) {
        _midi->arm(_midi->state().keyFor(c->localId.value_or(c->id), c->serverId));
        return;
    }
    const bool step = c->iconData.playMode == QLatin1String("step");
    if (showPlaying(cueId)) {
        const auto st = _player->state().status;
        // In step mode a press advances a playing or paused show, does nothing while it is still
        // preparing, and stops a held last look. In the other modes a press on a playing button
        // always stops it.
        if (step && (st == QueuePlayerStatus::playing || st == QueuePlayerStatus::paused))
            _player->step();
        else if (!(step && st == QueuePlayerStatus::preparing))
            _player->stop();
        return;
    }
    if (!c->showId) {
        showMessage(QStringLiteral("This button has no show linked to it."));
        return;
    }
    // Taken before the store is read, so the logged times count from the press and include the
    // read.
    const Monotonic started = clock().monotonic();
    _timingWindowUntil = started + std::chrono::seconds(3);
    const ShowStore store = ShowStore::of(*_container.read(databaseProvider));
    const int showId = *c->showId;
    const PatchPtr patch = _panel->patch;
    // The settings are copied at the press, so an edit made while the show is being read doesn't
    // change how this start plays.
    const auto ui = c->iconData;
    _guard
        .on(store.reading(
            [store, showId](SqlSession&) { return onWorker(store.shows->getById(showId)); }))
        .then([this, store, showId, patch, ui, cueId,
               started](const std::optional<ShowSnapshot>& show) {
            if (_disposed) return;
            if (!show) {
                showMessage(QStringLiteral("This show no longer exists."));
                return;
            }
            const std::int64_t snapshotMs = msSince(started);
            pushTempoToPlayer();
            // A local copy that lives through the setChase call, which gets a pointer to it. It
            // stays empty until some timecode has been received.
            std::optional<TimecodeState> tc;
            if (_timecodeOn)
                if (auto pos = _container.read(timecodePositionProvider);
                    pos && pos->everReceived())
                    tc = pos->state();
            // Chase, play mode and hold are set before playIndex, so the show starts with its own
            // settings and not with those of the last one.
            _player->setChase(_timecodeOn,
                              showChaseOffsetMs(_timecodeOn, tc ? &*tc : nullptr, clock().now()));
            // The button's own step length wins. Left blank, the show's frame time is used: no
            // length and a frame time of 40 gives steps of 40 ms.
            _player->setPlayMode(playModeOf(ui.playMode), ui.stepJump,
                                 ui.stepMs.value_or(show->defaultFrameTime));
            _player->setHoldAtEnd(ui.endHold);
            const std::int64_t setupMs = msSince(started);
            QueueShowRef ref{.defaultFrameTime = show->defaultFrameTime,
                             .hydrate = [store, patch, showId]() -> ShowPtr {
                                 if (!patch) return nullptr;
                                 return hydrateFullShowFromRepos(store, patch, showId).result();
                             },
                             .showLocalId = showId};
            // The player's first use releases the effects layer: every cue channel goes out
            // again in full, while the show is still being prepared. The release and the cues
            // written again leave as one send, so the rig keeps the cues' look throughout
            // instead of showing the layer's release (a dark frame) on its own.
            std::optional<DmxWriteBatch> batch;
            if (_dmx) batch.emplace(_dmx->buffer());
            auto played = _player->playIndex(cueId, std::move(ref));
            const Monotonic recomposeStart = clock().monotonic();
            _engine.forgetWritten();
            _engine.recomposeAll();
            if (_dmx) _dmx->flush();
            batch.reset();
            Logs::info.print(QStringLiteral("Go item %1: recompose %2ms (synchronous, while "
                                            "playIndex is still in flight)")
                                 .arg(cueId)
                                 .arg(msSince(recomposeStart)),
                             {.name = kGoTiming});
            // Both times count from the press, so the setup's own share is the difference: a
            // snapshot at 12 ms and setup done at 15 ms log as 12 and 3.
            _guard.on(std::move(played)).then([this, cueId, started, snapshotMs, setupMs] {
                Logs::info.print(
                    QStringLiteral("Go item %1: snapshot %2ms, setup %3ms, playIndex returned "
                                   "at %4ms")
                        .arg(cueId)
                        .arg(snapshotMs)
                        .arg(setupMs - snapshotMs)
                        .arg(msSince(started)),
                    {.name = kGoTiming});
                // Armed only once playIndex has finished, so a frame drawn while the show was
                // being prepared isn't reported as its first.
                if (!_disposed && _onPanelPage) {
                    _firstFrameItem = cueId;
                    _firstFrameSince = started;
                }
            });
        });
}

QFuture<int> QueuePlaybackState::showFrameTime(std::optional<int> showId) {
    // Without a show id the answer is ready at once and the store isn't touched. A read that
    // throws also ends in 1000, so the caller has no error to handle.
    if (!showId) return QtFuture::makeReadyFuture(1000);
    const ShowStore store = ShowStore::of(*_container.read(databaseProvider));
    return _guard
        .on(store.reading([store, id = *showId](SqlSession&) {
            // A show without a usable frame time counts as 1000 ms, as a missing one does.
            const auto show = onWorker(store.shows->getById(id));
            return show && show->defaultFrameTime > 0 ? show->defaultFrameTime : 1000;
        }))
        .onFailed([](const std::exception&) { return 1000; })
        .future();
}

QFuture<std::optional<QueuePlaybackPanelItem>>
QueuePlaybackState::updateShowItem(const QueuePlaybackPanelItem& item, const ShowItemUpdate& u) {
    QueuePlaybackPanelItem next = item;
    EffectsPanelUIData& style = next.iconData;
    // Only colour, icon, their names and the size are taken from the new look. Play mode, hold and
    // step settings have fields of their own in the update, and whatever the look carries for them
    // is ignored.
    const EffectsPanelUIData look = u.iconData.value_or(item.iconData);
    style.color = look.color;
    style.icon = look.icon;
    style.colorName = look.colorName;
    style.iconName = look.iconName;
    style.size = look.size;
    style.inhibit = item.inhibitor;
    style.playMode = u.playMode.value_or(item.iconData.playMode);
    // Derived from the mode so that the two can't disagree; advanceShowSequence reads this flag
    // and not the mode.
    style.loop = style.playMode == QLatin1String("loop");
    style.endHold = u.endHold.value_or(item.iconData.endHold);
    style.stepJump = u.stepJump.value_or(item.iconData.stepJump);
    // The extra flag tells "not touched" from "cleared": set with an empty value it blanks the
    // step length, unset it keeps the old one.
    if (u.stepMsSet) style.stepMs = u.stepMs;
    if (u.name) next.name = *u.name;
    if (u.category) next.category = *u.category;
    if (u.showId) next.showId = *u.showId;
    // Asked before the save, so a button that was playing when the edit was made is the one that
    // takes the new settings.
    const bool wasPlaying = showPlaying(item.id);
    QPointer<QueuePlaybackState> self = this;
    // Through the guard: a page gone before the save ends drops the step (a context-bound
    // continuation whose context is gone asserts in the toolkit, or never ends its future).
    return _guard.on(saveItem(next))
        .then([self, next, wasPlaying](bool saved) {
            if (!saved) return std::optional<QueuePlaybackPanelItem>();
            if (self && !self->_disposed && self->_onPanelPage && wasPlaying && self->_player) {
                // The running show takes the new settings at once; a gone show keeps the player's
                // last step length.
                const auto ui = next.iconData;
                // Checks the page and player again, because it may run only after a further read
                // from the store.
                auto apply = [self, ui](std::optional<int> stepMs) {
                    if (!self || !self->_player) return;
                    self->_player->setPlayMode(playModeOf(ui.playMode), ui.stepJump, stepMs);
                    self->_player->setHoldAtEnd(ui.endHold);
                };
                // With a step length of its own, or no show to ask, the settings can go out at
                // once. Otherwise the show's frame time has to be read first, and the returned
                // future doesn't wait for that read.
                if (ui.stepMs || !next.showId) {
                    apply(ui.stepMs);
                } else {
                    const ShowStore store = ShowStore::of(*self->_container.read(databaseProvider));
                    self->_guard
                        .on(store.reading([store, id = *next.showId](SqlSession&) {
                            return onWorker(store.shows->getById(id));
                        }))
                        .then([apply](const std::optional<ShowSnapshot>& show) {
                            apply(show ? std::optional<int>(show->defaultFrameTime) : std::nullopt);
                        });
                }
            }
            // The caller gets the item as it was saved, whether or not it was playing; an empty
            // result means that the save failed.
            return std::optional<QueuePlaybackPanelItem>(next);
        })
        .future();
}

} // namespace kl
