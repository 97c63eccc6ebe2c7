#pragma once
// Fixture-level DMX writes, the editors' preview session and the channel ranges in use.
//
// DmxOutputService addresses a fixture's channels by DMX address, name or colour and writes
// them into its source layer of the merge buffer (manual, or editor for the scene editors).
// EditorDmxSession makes the editor layer the exclusive source while an editor is open.
// ManualChannelRanges and the range helpers tell the Bluetooth flush which channels of a
// universe are in use. UI thread only.

#include "Controllers/Network/dmx_merge_buffer.h"
#include "Models/Data/channel_range.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Providers/core/state_container.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kl {

class EngineIsolateController;
class DmxOutput;
class Fixture;
class Effect;

class DmxOutputService {
public:
    DmxOutputService(std::shared_ptr<EngineIsolateController> engine,
                     std::shared_ptr<DmxOutput> output, std::optional<DmxSource> source)
        : _engine(std::move(engine)), _output(std::move(output)), _source(source) {}

    bool setDMXOnFixture(int channel, int value, const Fixture& fixture);
    bool setDMXByChannelNameOnFixture(const QString& channelName, int value, const Fixture& fixture,
                                      bool pixelGroups,
                                      std::optional<DmxSource> source = std::nullopt);
    bool setColorDMXOnFixture(const Fixture& fixture, double hue, double saturation,
                              double lightness, std::optional<DmxSource> source = std::nullopt);
    // The merged values of the universe, else what the worker last reported sending, else none.
    std::optional<QByteArray> getBuffer(int universe) const;
    void flush();
    void blackoutUniverse(int universe);
    // Groups writes to several fixtures (a scene) into one change; see DmxOutput::batch.
    [[nodiscard]] DmxWriteBatch batch();

    DmxSource resolvedSource(std::optional<DmxSource> source = std::nullopt) const {
        return source.value_or(_source.value_or(DmxSource::manual));
    }

private:
    std::shared_ptr<EngineIsolateController> _engine;
    std::shared_ptr<DmxOutput> _output;
    std::optional<DmxSource> _source;
};

class EditorDmxSession : public QObject {
    Q_OBJECT
public:
    explicit EditorDmxSession(std::shared_ptr<DmxOutput> output, QObject* parent = nullptr)
        : QObject(parent), _output(std::move(output)) {}

    void beginSession(const std::vector<Fixture>& fixtures, const Effect* existingEffect = nullptr,
                      bool editingBlock = false, bool tracking = false);
    void endSession();
    bool active() const { return _active; }

private:
    void snapshotMergedToEditor(const std::vector<Fixture>& fixtures);
    void writeEffectToEditorSource(const std::vector<Fixture>& fixtures, const Effect& effect);
    void writeColorEffectValues(const std::vector<Fixture>& fixtures, const Effect& effect);

    std::shared_ptr<DmxOutput> _output;
    bool _active = false;
};

using ChannelRangeMap = std::map<int, std::vector<ChannelRange>>;

class ManualChannelRanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void registerRanges(int universe, const std::vector<ChannelRange>& ranges);
    void unregister(std::optional<int> universe = std::nullopt);
    const ChannelRangeMap& state() const { return _state; }

signals:
    void changed();

private:
    void rebuild();
    // Insertion-ordered (tag, universe) -> ranges.
    std::vector<std::pair<std::pair<QString, int>, std::vector<ChannelRange>>> _registry;
    ChannelRangeMap _state;
};

// A map of channel ranges per universe that tells its readers when it really changed.
// `ensureStarted` is called by a reader that needs the value: a holder fed from the database
// starts watching there, so a run without Bluetooth nodes never queries for ranges.
class ChannelRangesNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const ChannelRangeMap& state() const { return _state; }
    void set(ChannelRangeMap next);
    virtual void ensureStarted() {}

signals:
    void changed();

private:
    ChannelRangeMap _state;
};

// The patched fixtures' ranges, from the fixture and profile tables of the local database.
class ActiveChannelRanges final : public ChannelRangesNotifier {
    Q_OBJECT
public:
    // The watch of every fixture and of every profile, or nothing when there is no database.
    struct Source {
        std::function<std::shared_ptr<void>(std::function<void(std::vector<FixtureSnapshot>)>)>
            fixtures;
        std::function<std::shared_ptr<void>(
            std::function<void(std::vector<FixtureProfileSnapshot>)>)>
            profiles;
    };
    explicit ActiveChannelRanges(Source source) : _source(std::move(source)) {}
    ~ActiveChannelRanges() override;
    void ensureStarted() override;

private:
    void recompute();
    Source _source;
    bool _started = false;
    std::shared_ptr<void> _fixtureWatch, _profileWatch;
    std::optional<std::vector<FixtureSnapshot>> _fixtures;
    std::optional<std::vector<FixtureProfileSnapshot>> _profiles;
};

// The union of the active and the manual ranges, kept up to date with both.
class CombinedChannelRanges final : public ChannelRangesNotifier {
    Q_OBJECT
public:
    CombinedChannelRanges(std::shared_ptr<ChannelRangesNotifier> active,
                          std::shared_ptr<ManualChannelRanges> manual);
    void ensureStarted() override { _active->ensureStarted(); }

private:
    void recompute();
    std::shared_ptr<ChannelRangesNotifier> _active;
    std::shared_ptr<ManualChannelRanges> _manual;
};

// The channel ranges of the patched fixtures per universe (every patch): one range per fixture
// from its start address over its profile's channel count, cut at channel 512.
ChannelRangeMap computeActiveChannelRanges(const std::vector<FixtureSnapshot>& fixtures,
                                           const std::vector<FixtureProfileSnapshot>& profiles);
// The union of the fixtures' ranges and the manual ranges per universe.
ChannelRangeMap combineChannelRanges(const ChannelRangeMap& active, const ChannelRangeMap& manual);

extern Provider<DmxOutputService> dmxOutputServiceProvider;
extern Provider<DmxOutputService> editorDmxOutputServiceProvider;
extern Provider<EditorDmxSession> editorDmxSessionProvider;
extern Provider<ManualChannelRanges> manualChannelRangesProvider;
extern Provider<ChannelRangesNotifier> activeChannelRangesProvider;
extern Provider<ChannelRangesNotifier> combinedChannelRangesProvider;

} // namespace kl
