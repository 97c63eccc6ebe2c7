/*
 * Turns fixture-level requests into per-address writes on a shared DmxOutput, and separately works
 * out which channels of each universe are occupied. Colour writes are broken down into channel
 * names, names into addresses, and each address becomes a setValue call under a source tag. The
 * editor session fills the editor source before making it exclusive, and endSession undoes both.
 * Range data comes from database rows and from manual registrations; each side has its own
 * notifier, and a combined one recomputes when either emits changed. Database rows start to arrive
 * only after ensureStarted has run.
 */
#include "Providers/network/fixture_dmx_service.h"

#include "Controllers/Database/sql/repos/fixture_profile_repo.h"
#include "Controllers/Database/sql/repos/fixture_repo.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Models/Data/color_to_dmx.h"
#include "Models/Data/effect.h"
#include "Models/Data/fixture.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/repos/repo_providers.h"

#include <QPointer>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

namespace kl {

// ---- DmxOutputService ----

bool DmxOutputService::setDMXOnFixture(int channel, int value, const Fixture& fixture) {
    // Without a universe there is nowhere to write; false tells the caller that nothing was sent.
    if (!fixture.universe) return false;
    // The channel is passed on as given; the fixture's start address is not added here.
    _output->setValue(resolvedSource(), *fixture.universe, channel, value);
    return true;
}

// One name can stand for several addresses, and each of them gets the same value. The result is
// true once at least one address was written.
bool DmxOutputService::setDMXByChannelNameOnFixture(const QString& name, int value,
                                                    const Fixture& fixture, bool pixelGroups,
                                                    std::optional<DmxSource> source) {
    if (!fixture.universe) return false;
    const auto s = resolvedSource(source);
    auto batch = _output->batch(); // the fixture's channels go out together
    bool wrote = false;
    for (int address : fixture.getDMXAddressesOfChannelWithName(name, pixelGroups)) {
        // A negative address is skipped without failing the call: for -1 and 12, only 12 is
        // written and the result is still true.
        if (address < 0) continue;
        _output->setValue(s, *fixture.universe, address, value);
        wrote = true;
    }
    return wrote;
}

bool DmxOutputService::setColorDMXOnFixture(const Fixture& fixture, double hue, double saturation,
                                            double lightness, std::optional<DmxSource> source) {
    if (!fixture.universe || !fixture.activeProfile) return false;
    const auto s = resolvedSource(source);
    // The by-name calls below open batches of their own; this outer one spans them, so all
    // channels of the colour belong to one change.
    auto batch = _output->batch();
    bool wrote = false;
    // The call stands left of || so that it runs for each pair. With wrote tested first, the first
    // success would short-circuit the rest and leave the colour half written.
    for (const auto& [name, value] : convertHueToDMXValues(
             fixture.activeProfile->effectiveColorChannelMode(), hue, saturation, lightness))
        wrote = setDMXByChannelNameOnFixture(name, value, fixture, true, s) || wrote;
    return wrote;
}

std::optional<QByteArray> DmxOutputService::getBuffer(int universe) const {
    if (auto merged = _output->readMergedBuffer(universe)) return merged;
    // With neither a merged buffer nor an engine the result is empty, which callers must tell
    // apart from a universe full of zeros.
    return _engine ? _engine->getBuffer(universe) : std::nullopt;
}

void DmxOutputService::flush() {
    _output->flush();
}

// Goes straight to the merge buffer and takes no source, so the service's own source plays no part
// here.
void DmxOutputService::blackoutUniverse(int universe) {
    _output->buffer().blackout(universe);
}

DmxWriteBatch DmxOutputService::batch() {
    return _output->batch();
}

// ---- EditorDmxSession ----

void EditorDmxSession::beginSession(const std::vector<Fixture>& fixtures,
                                    const Effect* existingEffect, bool editingBlock,
                                    bool tracking) {
    if (_active) {
        Logs::warn.print(
            QStringLiteral("beginSession called while session already active — ending previous"),
            {.name = QStringLiteral("EditorDmxSession")});
        // Releases the previous preview's values first, so they do not mix with those of the new
        // session.
        endSession();
    }
    // The scene goes out whole, with its flush.
    auto batch = _output->batch();
    // While a block is edited the output is left alone: nothing is written, the editor source does
    // not become exclusive, and the session is only marked active.
    if (!editingBlock) {
        // The order matters: the effect is written over the snapshot, while the reverse would
        // cover the effect with the old merged values. Both are in place before the editor source
        // becomes exclusive.
        if (tracking) snapshotMergedToEditor(fixtures);
        if (existingEffect) writeEffectToEditorSource(fixtures, *existingEffect);
        _output->setExclusiveSource(DmxSource::editor);
        _output->flush();
    }
    _active = true;
}

void EditorDmxSession::endSession() {
    // Ending a session that is not active does nothing, so a repeated call cannot release the
    // editor source again.
    if (!_active) return;
    // Released and un-exclusive in one change: the stage comes back without a dark frame.
    auto batch = _output->batch();
    _output->releaseSource(DmxSource::editor);
    _output->clearExclusiveSource();
    _output->flush();
    _active = false;
}

// Copies whole universes, not just the given fixtures' channels, so neighbouring fixtures keep
// their look once the editor source is exclusive. Each universe is read once: fixtures in 1, 1 and
// 2 lead to two reads. A universe without merged values is left out.
void EditorDmxSession::snapshotMergedToEditor(const std::vector<Fixture>& fixtures) {
    std::vector<int> universes;
    for (const auto& f : fixtures)
        if (f.universe &&
            std::find(universes.begin(), universes.end(), *f.universe) == universes.end())
            universes.push_back(*f.universe);
    for (int u : universes)
        if (auto merged = _output->readMergedBuffer(u))
            _output->buffer().setValues(DmxSource::editor, u, *merged);
}

// For a colour effect the converted values go first. The loop then writes every update by name as
// well, so where both reach the same address the raw update is the later write.
void EditorDmxSession::writeEffectToEditorSource(const std::vector<Fixture>& fixtures,
                                                 const Effect& effect) {
    if (effect.type == QStringLiteral("color")) writeColorEffectValues(fixtures, effect);
    for (const auto& update : effect.channelUpdates)
        for (const auto& f : fixtures) {
            if (!f.universe) continue;
            for (int address : f.getDMXAddressesOfChannelWithName(update.channelName, true))
                if (address >= 0)
                    _output->setValue(DmxSource::editor, *f.universe, address, update.value);
        }
}

void EditorDmxSession::writeColorEffectValues(const std::vector<Fixture>& fixtures,
                                              const Effect& effect) {
    // The first update with the name wins if there are duplicates. The pointer refers into the
    // effect's own list and is valid only as long as that list is unchanged.
    auto find = [&](const QString& name) -> const ChannelValueUpdateData* {
        for (const auto& u : effect.channelUpdates)
            if (u.channelName == name) return &u;
        return nullptr;
    };
    const auto* hue = find(QStringLiteral("color"));
    const auto* brightness = find(QStringLiteral("brightness"));
    const auto* saturation = find(QStringLiteral("saturation"));
    // Hue and brightness are both required; without either, no converted colour is written.
    if (!hue || !brightness) return;
    const double h = hue->value;
    // Percentages become fractions, so 50 turns into 0.5, while the hue is passed on unscaled. A
    // missing saturation counts as full, 1.0.
    const double s = saturation ? saturation->value / 100.0 : 1.0;
    const double l = brightness->value / 100.0;
    for (const auto& f : fixtures) {
        if (!f.universe || !f.activeProfile) continue;
        for (const auto& [name, value] :
             convertHueToDMXValues(f.activeProfile->colorChannelMode, h, s, l))
            for (int address : f.getDMXAddressesOfChannelWithName(name, true))
                if (address >= 0) _output->setValue(DmxSource::editor, *f.universe, address, value);
    }
}

// ---- channel ranges ----

void ManualChannelRanges::registerRanges(int universe, const std::vector<ChannelRange>& ranges) {
    // The tag is fixed, so there is one entry per universe and a new registration replaces the
    // previous one instead of adding to it.
    const std::pair<QString, int> key{QStringLiteral("miniconsole"), universe};
    for (auto& [k, list] : _registry) {
        if (k != key) continue;
        // Registering the same ranges again emits nothing, which spares the listeners a recompute.
        if (list == ranges) return;
        list = ranges;
        rebuild();
        return;
    }
    _registry.emplace_back(key, ranges);
    rebuild();
}

// Without a universe every registration is removed. The changed signal goes out only if an entry
// was really dropped.
void ManualChannelRanges::unregister(std::optional<int> universe) {
    const auto before = _registry.size();
    std::erase_if(_registry,
                  [&](const auto& e) { return !universe || e.first.second == *universe; });
    if (_registry.size() != before) rebuild();
}

// Builds the map anew from the registry, so removed entries leave no trace. A universe registered
// with an empty list still keeps its key.
void ManualChannelRanges::rebuild() {
    ChannelRangeMap next;
    for (const auto& [key, ranges] : _registry) {
        auto& list = next[key.second];
        list.insert(list.end(), ranges.begin(), ranges.end());
    }
    for (auto& [u, list] : next)
        list = ChannelRange::mergeRanges(list);
    // The state is replaced before the signal, because directly connected slots read state() while
    // emit is running.
    _state = std::move(next);
    emit changed();
}

void ChannelRangesNotifier::set(ChannelRangeMap next) {
    // An equal map is dropped here, so callers can recompute freely without waking listeners for
    // nothing.
    if (next == _state) return;
    _state = std::move(next);
    emit changed();
}

ActiveChannelRanges::~ActiveChannelRanges() = default;

void ActiveChannelRanges::ensureStarted() {
    if (_started) return;
    // Set before the watches are opened, so they are requested once; after a failure, later calls
    // return at the check above.
    _started = true;
    // The callbacks may outlive this object; the QPointer turns null when it is destroyed and they
    // then return early.
    QPointer<ActiveChannelRanges> self(this);
    try {
        if (_source.fixtures)
            _fixtureWatch = _source.fixtures([self](std::vector<FixtureSnapshot> fixtures) {
                if (!self) return;
                self->_fixtures = std::move(fixtures);
                self->recompute();
            });
        if (_source.profiles)
            _profileWatch = _source.profiles([self](std::vector<FixtureProfileSnapshot> profiles) {
                if (!self) return;
                self->_profiles = std::move(profiles);
                self->recompute();
            });
    } catch (const std::exception& e) {
        // Without the database the routes carry whole universes, which leaves nothing out.
        Logs::warn.print(
            QStringLiteral("Channel ranges unavailable"),
            {.error = QString::fromUtf8(e.what()), .name = QStringLiteral("activeChannelRanges")});
    }
}

void ActiveChannelRanges::recompute() {
    // Waits for the first result of both watches. An empty table counts as a result, since the
    // optional then holds an empty vector; only a watch that has not reported yet blocks the
    // computation.
    if (!_fixtures || !_profiles) return;
    set(computeActiveChannelRanges(*_fixtures, *_profiles));
}

CombinedChannelRanges::CombinedChannelRanges(std::shared_ptr<ChannelRangesNotifier> active,
                                             std::shared_ptr<ManualChannelRanges> manual)
    : _active(std::move(active)), _manual(std::move(manual)) {
    connect(_active.get(), &ChannelRangesNotifier::changed, this,
            &CombinedChannelRanges::recompute);
    connect(_manual.get(), &ManualChannelRanges::changed, this, &CombinedChannelRanges::recompute);
    // Takes in what both sides already hold, since the connections only report later changes.
    recompute();
}

void CombinedChannelRanges::recompute() {
    set(combineChannelRanges(_active->state(), _manual->state()));
}

// Works in two passes: first a channel span per profile id, then one range per fixture. A fixture
// lacking a universe, start address, profile or usable span contributes nothing.
ChannelRangeMap computeActiveChannelRanges(const std::vector<FixtureSnapshot>& fixtures,
                                           const std::vector<FixtureProfileSnapshot>& profiles) {
    std::map<int, int> channelCounts;
    for (const auto& p : profiles) {
        if (!p.channelsJson || p.channelsJson->isEmpty()) continue;
        try {
            const Json doc = json::parseText(*p.channelsJson);
            // Caught below within the same iteration, so one malformed profile is logged and the
            // others still count.
            if (!doc.is_array()) throw std::runtime_error("not a list");
            // A channel sits at start + its number - 1, and numbers may leave gaps (1, 2, 5):
            // the fixture spans up to its highest number, not just as many slots as it has
            // channels. An entry without a number counts at its place in the list.
            int span = static_cast<int>(doc.size());
            int position = 0;
            for (const auto& c : doc) {
                ++position;
                int number = position;
                if (c.is_object()) {
                    // channelNumber takes precedence over number; a value that is not an integer
                    // is passed over, and the list position stands if neither fits.
                    for (const char* key : {"channelNumber", "number"}) {
                        const auto it = c.find(key);
                        if (it != c.end() && it->is_number_integer()) {
                            // Clamped while still 64 bits wide, so 5000000000 becomes 512 instead
                            // of overflowing int, and a negative number becomes 0 and cannot raise
                            // the span.
                            number = static_cast<int>(
                                std::clamp<std::int64_t>(it->get<std::int64_t>(), 0, 512));
                            break;
                        }
                    }
                }
                // Numbers 1, 2 and 5 start with a span of 3, the list size, and end with 5.
                span = std::max(span, number);
            }
            channelCounts[p.localId] = span;
        } catch (const std::exception& e) {
            Logs::warn.print(QStringLiteral("Malformed channelsJson for profile %1: %2")
                                 .arg(p.localId)
                                 .arg(*p.channelsJson),
                             {.error = QString::fromUtf8(e.what()),
                              .name = QStringLiteral("activeChannelRanges")});
        }
    }
    ChannelRangeMap out;
    for (const auto& f : fixtures) {
        if (!f.universe || !f.startingDmxAddress || !f.activeProfileId) continue;
        auto c = channelCounts.find(*f.activeProfileId);
        if (c == channelCounts.end() || c->second < 1) continue;
        const int start = *f.startingDmxAddress;
        // 513 - start is the number of slots from start up to 512. A start of 510 with a span of 8
        // gives 3 slots, 510 to 512; a start of 513 gives 0 and is skipped.
        const int count = std::min(c->second, 513 - start);
        if (count < 1) continue;
        out[*f.universe].push_back(ChannelRange{start, count});
    }
    for (auto& [u, list] : out)
        list = ChannelRange::mergeRanges(list);
    return out;
}

// If one side is empty the other is returned as it is. Otherwise the result covers the universes
// of both: active 1 and 2 with manual 2 and 3 gives 1, 2 and 3, and only 2 joins two lists.
ChannelRangeMap combineChannelRanges(const ChannelRangeMap& active, const ChannelRangeMap& manual) {
    if (manual.empty()) return active;
    if (active.empty()) return manual;
    ChannelRangeMap out;
    std::set<int> universes;
    for (const auto& [u, l] : active)
        universes.insert(u);
    for (const auto& [u, l] : manual)
        universes.insert(u);
    for (int u : universes) {
        std::vector<ChannelRange> list;
        if (auto a = active.find(u); a != active.end()) list = a->second;
        if (auto m = manual.find(u); m != manual.end())
            list.insert(list.end(), m->second.begin(), m->second.end());
        out[u] = ChannelRange::mergeRanges(list);
    }
    return out;
}

// ---- providers ----

Provider<DmxOutputService> dmxOutputServiceProvider{
    "dmxOutputServiceProvider", [](Ref& ref) {
        // No default source here, so writes fall back to manual unless a call names another.
        return std::make_shared<DmxOutputService>(ref.read(artnetEngineProvider)->controller(),
                                                  ref.read(dmxOutputProvider), std::nullopt);
    }};

Provider<DmxOutputService> editorDmxOutputServiceProvider{
    "editorDmxOutputServiceProvider", [](Ref& ref) {
        // Same output, but writes default to the editor source; a source named in a call still
        // wins.
        return std::make_shared<DmxOutputService>(ref.read(artnetEngineProvider)->controller(),
                                                  ref.read(dmxOutputProvider), DmxSource::editor);
    }};

Provider<EditorDmxSession> editorDmxSessionProvider{
    "editorDmxSessionProvider",
    [](Ref& ref) { return std::make_shared<EditorDmxSession>(ref.read(dmxOutputProvider)); }};

Provider<ManualChannelRanges> manualChannelRangesProvider{
    "manualChannelRangesProvider", [](Ref&) { return std::make_shared<ManualChannelRanges>(); }};

namespace {
// Watches every row of a repository's table; the subscription ends with the returned handle.
template <class Snap, class Repo>
std::shared_ptr<void> watchEveryRow(const std::shared_ptr<Repo>& repo,
                                    std::function<void(std::vector<Snap>)> onData) {
    auto subscription = std::make_shared<sql::Subscription>(repo->watchAll().listen(
        [onData](const std::vector<Snap>& rows) { onData(rows); },
        [](const sql::SqlError& e) {
            // An error is only logged; onData is not called, so the last computed ranges stay in
            // force.
            Logs::warn.print(QStringLiteral("Channel ranges: %1").arg(e.message()),
                             {.name = QStringLiteral("activeChannelRanges")});
        }));
    // The shared_ptr<void> keeps the original deleter, so dropping the last handle still destroys
    // the Subscription.
    return subscription;
}
} // namespace

Provider<ChannelRangesNotifier> activeChannelRangesProvider{
    "activeChannelRangesProvider", [](Ref& ref) {
        // The lambdas run later, from ensureStarted, so they hold the container rather than the
        // Ref. The container must outlive them.
        ProviderContainer* c = &ref.container();
        ActiveChannelRanges::Source source;
        source.fixtures = [c](std::function<void(std::vector<FixtureSnapshot>)> onData) {
            // Runs within ensureStarted's try block, so a std::exception thrown by these reads
            // ends up as a warning there.
            c->read(databaseProvider);
            return watchEveryRow<FixtureSnapshot>(c->read(fixtureRepoProvider), std::move(onData));
        };
        source.profiles = [c](std::function<void(std::vector<FixtureProfileSnapshot>)> onData) {
            c->read(databaseProvider);
            return watchEveryRow<FixtureProfileSnapshot>(c->read(fixtureProfileRepoProvider),
                                                         std::move(onData));
        };
        return std::shared_ptr<ChannelRangesNotifier>(
            std::make_shared<ActiveChannelRanges>(std::move(source)));
    }};

Provider<ChannelRangesNotifier> combinedChannelRangesProvider{
    "combinedChannelRangesProvider", [](Ref& ref) {
        // Building this opens no watch; its ensureStarted passes the request on to the active
        // notifier.
        return std::shared_ptr<ChannelRangesNotifier>(std::make_shared<CombinedChannelRanges>(
            ref.read(activeChannelRangesProvider), ref.read(manualChannelRangesProvider)));
    }};

} // namespace kl
