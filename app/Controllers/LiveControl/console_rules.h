#pragma once
// The keypad consoles' command rules, shared by the consoles (which apply them at once, in the
// order of the keys) and by their event-driven holders (console_holders.h, which queue them):
// the new console's channel selection and the old console's command line and universe field.
//
//   auto s = applyActiveChannelsEvent(std::vector<bool>(513), AddActiveChannelsBLoCEvent{{7}});
//   auto line = miniconsoleChangeState(MiniconsoleState{}, 1);  // typing the first channel
//
// Pure; any thread.

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace kl {

// ---- the new console's channel selection: 513 entries, entry 0 is no channel ----

struct SetAllActiveChannelsBLoCEvent {
    bool value;
};
struct SetSpecificActiveChannelsBLoCEvent {
    std::vector<int> channels;
};
struct AddActiveChannelsBLoCEvent {
    std::vector<int> channels;
};
struct RemoveActiveChannelsBLoCEvent {
    std::vector<int> channels;
};
struct CopySpecificActiveChannelsBLoCEvent {
    std::vector<bool> selection;
};
using ActiveChannelsBLoCEvent =
    std::variant<SetAllActiveChannelsBLoCEvent, SetSpecificActiveChannelsBLoCEvent,
                 AddActiveChannelsBLoCEvent, RemoveActiveChannelsBLoCEvent,
                 CopySpecificActiveChannelsBLoCEvent>;

// The selection after an event: set all (entry 0 too), exactly these, add, remove, or a copy
// of a whole selection. Channel numbers outside the list change nothing.
std::vector<bool> applyActiveChannelsEvent(const std::vector<bool>& selection,
                                           const ActiveChannelsBLoCEvent& event);
// Any entry set.
bool hasActiveChannels(const std::vector<bool>& selection);

// ---- the old console's command line and universe field ----

// The command line: state 0 idle, 1 first channel, 2 a modifier field, 3 level, 4 live;
// currentModifier 0 none, 1 THRU, 2 AND, 3 EXCEPT.
struct MiniconsoleState {
    int state = 0;
    bool thru = false;
    bool except = false;
    int currentModifier = 0;
    bool error = false;
};

// The command line's events. Each gives the new record, or none when nothing changes.
MiniconsoleState miniconsoleChangeState(const MiniconsoleState& s, int n);
std::optional<MiniconsoleState> miniconsoleSetThru(const MiniconsoleState& s);
std::optional<MiniconsoleState> miniconsoleSetAnd(const MiniconsoleState& s);
std::optional<MiniconsoleState> miniconsoleSetExcept(const MiniconsoleState& s);
MiniconsoleState miniconsoleSetError(const MiniconsoleState& s);
MiniconsoleState miniconsoleClearError(const MiniconsoleState& s);
// The universe field's events, within 0..32767 (32768 would be sent as universe 0).
int miniconsoleUniverseUpdate(int u);
int miniconsoleUniverseIncrement(int current);
int miniconsoleUniverseDecrement(int current);
// The decimal text padded on the left with "0" to the width; longer numbers unchanged.
QString miniconsoleNumberText(int n, int width = 3);

} // namespace kl
