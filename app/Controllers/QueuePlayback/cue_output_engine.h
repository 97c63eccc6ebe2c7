#pragma once
// The cue output engine of a queue playback panel: one level per cue (0..255), turned into one
// DMX value per (universe, channel) under the panel's precedence mode and written into the
// `effects` layer through the port it is given. Every way of firing a cue (a tile, a list row,
// MIDI, a solo rule, a fade step, the delayed flash release) ends in apply().
//
//   CueOutputEngine engine(port);
//   engine.setPanel(panel);             // the cues and the patch they drive
//   engine.apply(255, cueId);           // on (a fader keeps the level given)
//   engine.apply(0, cueId);             // off, or a fade out, or held until the minimum hold
//
// Only channels whose value changed are written. The panel is indexed once per setPanel: each
// (universe, channel) knows the cues that drive it, so a level change recomputes only the
// channels of that cue; the result is the same as recomputing the whole panel in panel order.
// Fades step on a 13 ms periodic timer of kl::clock() shared by every running fade; a fade
// that ends or is cancelled is removed, so a cue with no fade running is not "live" because of an
// old timer. UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/queue_playback_data.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

namespace kl {

// Where the engine's output goes: the `effects` layer of the DMX output in the application, a
// plain merge buffer in the bench, a recorder in tests.
struct CueOutputPort {
    std::function<void(int universe, int channel, int value)> write;
    // Asks the output to send (the repeater and, after a touch, at once).
    std::function<void()> flush;
    // Bracket the writes of one step (a level change with the solo releases it causes, a fade
    // tick, a recomposition), never nested: the output sends them as one change, so no frame
    // carries half of one step and half of the next. Either may be unset.
    std::function<void()> beginStep;
    std::function<void()> endStep;
    // universe -> channel -> factor 0..1, handed to the queue show player when it changed.
    std::function<void(const std::map<int, std::map<int, double>>&)> setInhibits;
};

class CueOutputEngine {
public:
    static constexpr auto kFadeTick = std::chrono::milliseconds(13);
    using Factors = std::map<int, std::map<int, double>>;

    explicit CueOutputEngine(CueOutputPort port);
    ~CueOutputEngine();
    CueOutputEngine(const CueOutputEngine&) = delete;
    CueOutputEngine& operator=(const CueOutputEngine&) = delete;

    // A new or reloaded panel: its cues are indexed again and everything is recomposed.
    void setPanel(std::shared_ptr<const QueuePlaybackPanelData> panel);
    const std::shared_ptr<const QueuePlaybackPanelData>& panel() const { return _panel; }

    // The single entry point (see the header comment); an unknown id does nothing.
    void apply(double value, int cueId, bool soloOverride = false);

    // "htp" (default), "ltp" or "merge"; recomposes at once.
    void setPrecedence(const QString& mode);
    QString precedence() const { return _precedence; }
    // The next mode of the options drawer: htp -> ltp -> merge -> htp.
    void cyclePrecedence();

    void setInhibitorArmed(int cueId, bool armed);
    bool isInhibitorArmed(int cueId) const { return _armed.contains(cueId); }

    double level(int cueId) const;
    // The value a tile shows (0..255).
    int shownValue(int cueId) const;
    // id -> shown value, for every cue that has shown one.
    std::unordered_map<int, int> shownValues() const;
    bool fadeRunning(int cueId) const;
    // A fade towards 0 is running (the cue was switched off and is still dimming).
    bool fadingOut(int cueId) const;
    std::size_t fadeCount() const { return _fading.size(); }
    bool hasPendingFlashRelease(int cueId) const { return _flashRelease.contains(cueId); }
    // Level above 0, a fade running, or a shown value of at least 1.
    bool isLive(int cueId) const;

    int minHoldMs = 100;
    // Set around the one apply() of a MIDI input (its own minimum hold applies then).
    bool applyingMidi = false;
    // While learning, a press arms the cue instead of playing it.
    std::function<bool()> midiLearning;
    std::function<void(int cueId)> armForLearn;
    std::function<void(int cueId)> cancelDeferredMidiRelease;
    // A level, a shown value or an armed state changed (the page redraws).
    std::function<void()> changed;

    // Every fade stops (and is forgotten).
    void cancelAllFades();
    // Every cue at 0 and shown 0, the written map forgotten (the caller releases the layer),
    // empty inhibits pushed. Pending flash releases and armed inhibitors stay.
    void blackout();
    // Every flash release timer cancelled (page teardown).
    void cancelFlashReleases();
    // The cue's pending touch release and its touch press time forgotten (MIDI took the cue
    // over, or the cue goes from the panel).
    void cancelFlashRelease(int cueId);
    // The show player is told there are no inhibits (the panel was left); the next
    // recomposition hands the armed ones over again.
    void liftInhibits();
    // Forgets what was written, so the next recomposition writes every driven channel again.
    void forgetWritten();
    // Recomputes every channel and writes what changed.
    void recomposeAll();

    // The 13 ms repeater that asks the output to send.
    void startRepeater();
    void stopRepeater();
    bool repeaterRunning() const { return _repeater.active(); }

    // Tests and the bench.
    int writesSoFar() const { return _writes; }
    std::optional<int> written(int universe, int channel) const;
    const Factors& pushedInhibits() const { return _pushedInhibits; }

private:
    // The state of a tick is laid out for the fade step, which is the hot path: a step walks
    // one cue's values and, for each, the channels it is on. A cue keeps its level, shown value
    // and fade itself (addressed by index, no look-up per step); each channel value of a cue
    // (a "group") keeps what it gives at the cue's level in one array, so every contribution
    // of that value reads the same figure; a channel's running figures sit side by side in a
    // small array, apart from what only a full walk reads.
    struct Contribution {
        int cue;   // index into _cues
        int value; // the channel value 0..255
        int group; // into _groupCur: what it gives now
    };
    // One (universe, channel): what was written and the running figures of its contributions
    // (how many are on, their sum, the highest and the group that gives it, and a bound over
    // the others), so that a level change of one cue updates them instead of walking every cue
    // on the channel. A channel with an inhibitor on it, and "ltp", take the full walk.
    struct SlotFigures {
        int active = 0, sum = 0, max = -1, arg = -1;
        // At least the ceiling of every group on but the highest's (see _groupCeil), and at
        // most the highest: while the highest's group does not fall below it, that group stays
        // the highest and the channel is not walked.
        int second = -1;
        int last = 0;
        int universe = 0;
        std::uint16_t channel = 0;
        bool written = false;
        bool inhibited = false;
        // Whether writeSlot would write (kept here: most updates leave the channel as it was).
        bool needsWrite(bool has, int value) const {
            return has ? !written || last != value : written;
        }
    };
    // What only a full walk of a channel reads.
    struct SlotRest {
        std::vector<Contribution> by; // in panel order; moved to _contributions by setPanel
        std::optional<double> factor;
    };
    // The channels of one value of a cue (a cue sets the same few values on many fixtures),
    // so what the value gives at a level is computed once for all of them.
    struct ValueGroup {
        int value;
        int begin, end; // into Cue::refs
        int id;         // into _groupCur
    };
    struct Fade {
        int length; // ms
        double from, to;
        Monotonic start;
    };
    struct Cue {
        QueuePlaybackPanelItemPtr item;
        int id = 0;
        double level = 0;
        int shown = 0;
        bool hasShown = false;
        bool fading = false;
        Fade fade{};
        std::vector<int> slotIds; // distinct slot indexes this cue drives
        std::vector<int> refs;    // the slot of each of its values, grouped by value
        std::vector<ValueGroup> groups;
        bool onInhibitedSlot = false; // takes the full walk of its channels
        bool oneRefPerSlot = true;    // no channel twice: a channel is written as it is updated
    };

    // One step's writes between the port's beginStep and endStep (the outermost scope only).
    class StepScope {
    public:
        explicit StepScope(CueOutputEngine& engine);
        ~StepScope();
        StepScope(const StepScope&) = delete;
        StepScope& operator=(const StepScope&) = delete;

    private:
        CueOutputEngine& _engine;
    };
    int _stepDepth = 0;

    const Cue* cueById(int id) const;
    int cueIndex(int id) const;
    void applyLevel(int index, double value);
    void startFade(int index, int lengthMs, double from, double to);
    void stopFade(int index);
    void recomposeCue(int index);
    void recomposeSlot(int slot, bool& factorsChanged);
    void writeSlot(SlotFigures& s, bool has, int value);
    void rescanMax(int slot);
    void setArg(SlotFigures& s, int group);
    // The bound a channel whose highest is `max` keeps for a group on it, the group's ceiling
    // lowered to it if need be.
    int boundOf(int group, int max);
    void pushInhibits();
    void setShown(int cueId, int value);
    void notify();
    std::vector<int> addressesOf(const Fixture& f, const QString& lowerName);

    CueOutputPort _port;
    std::shared_ptr<const QueuePlaybackPanelData> _panel;
    std::vector<Cue> _cues;
    std::unordered_map<int, int> _cueIndex; // id -> index
    std::vector<SlotFigures> _figures;
    std::vector<SlotRest> _rest;
    // The contributions of channel i, in panel order: _contributions[_byStart[i], _byStart[i+1]).
    std::vector<Contribution> _contributions;
    std::vector<int> _byStart{0};
    std::span<const Contribution> contributionsOf(int slot) const {
        return {_contributions.data() + _byStart[std::size_t(slot)],
                _contributions.data() + _byStart[std::size_t(slot) + 1]};
    }
    std::vector<int> _groupCur; // -1 while its cue is off
    // Per group, while on: a ceiling at least what it gives, which no channel of it where it is
    // not the highest has its bound below. A group that is the highest nowhere and moves within
    // its ceiling changes no channel's highest, and its channels are not walked ("htp").
    std::vector<int> _groupCeil;
    std::vector<int> _groupArgs; // per group: on how many channels it gives the highest
    std::unordered_map<std::int64_t, int> _slotIndex; // universe << 16 | channel
    // Channels written by an earlier panel that no cue drives now (zeroed at the next write).
    std::vector<std::pair<int, int>> _orphans;
    std::unordered_map<QString, std::vector<int>> _addressCache;
    // Bumped by setPanel, so a fade step that re-entered it stops walking old indexes.
    std::uint64_t _generation = 0;

    std::unordered_map<int, std::int64_t> _activatedAtUs;
    // Every running fade steps on one shared 13 ms ticker, started with the first fade and
    // stopped with the last (so a lone fade keeps its own phase). The cues fading, ordered by
    // id.
    std::vector<int> _fading;
    Timer _fadeTicker;
    std::vector<int> _fadeStep; // the cues of one tick (kept: no allocation per tick)
    void stepFades();
    std::map<int, std::int64_t> _flashPressedAtMs;
    std::map<int, Timer> _flashRelease;
    std::set<int> _armed;
    QString _precedence = QStringLiteral("htp");
    enum class Mode { htp, ltp, merge };
    Mode _mode = Mode::htp;
    // Groups and channels of the cue being recomposed (kept: no allocation per step).
    std::vector<int> _moved;
    std::vector<int> _toWrite;
    Factors _pushedInhibits;
    // What the show player holds no longer follows the channels' factors (a blackout or
    // leaving the panel emptied it): the next recomposition walks every channel and pushes.
    bool _inhibitsStale = false;
    Timer _repeater;
    int _writes = 0;
};

} // namespace kl
