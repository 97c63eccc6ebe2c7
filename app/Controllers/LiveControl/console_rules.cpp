#include "Controllers/LiveControl/console_rules.h"

#include "Controllers/LiveControl/console_packet.h"

#include <algorithm>

namespace kl {

namespace {
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

std::vector<bool> withChannels(std::vector<bool> s, const std::vector<int>& channels, bool on) {
    for (int c : channels)
        if (c >= 0 && c < int(s.size())) s[std::size_t(c)] = on;
    return s;
}
} // namespace

// ---- the channel selection ----

std::vector<bool> applyActiveChannelsEvent(const std::vector<bool>& s,
                                           const ActiveChannelsBLoCEvent& e) {
    return std::visit(
        Overloaded{
            [](const SetAllActiveChannelsBLoCEvent& a) { return std::vector<bool>(513, a.value); },
            [](const SetSpecificActiveChannelsBLoCEvent& a) {
                return withChannels(std::vector<bool>(513, false), a.channels, true);
            },
            [&s](const AddActiveChannelsBLoCEvent& a) { return withChannels(s, a.channels, true); },
            [&s](const RemoveActiveChannelsBLoCEvent& a) {
                return withChannels(s, a.channels, false);
            },
            [](const CopySpecificActiveChannelsBLoCEvent& a) { return a.selection; }},
        e);
}

bool hasActiveChannels(const std::vector<bool>& selection) {
    return std::any_of(selection.begin(), selection.end(), [](bool b) { return b; });
}

// ---- the command line's rules ----

MiniconsoleState miniconsoleChangeState(const MiniconsoleState& s, int n) {
    if (n == 0) return {};
    if (n == 1) return MiniconsoleState{.state = 1};
    MiniconsoleState out = s;
    out.state = n;
    if (n == 3) out.currentModifier = 0;
    return out;
}

std::optional<MiniconsoleState> miniconsoleSetThru(const MiniconsoleState& s) {
    if (s.state != 1 && s.state != 2) return std::nullopt;
    MiniconsoleState out = s;
    out.state = 2;
    out.thru = true;
    out.currentModifier = 1;
    return out;
}

std::optional<MiniconsoleState> miniconsoleSetAnd(const MiniconsoleState& s) {
    if (s.state != 1 && s.state != 2) return std::nullopt;
    MiniconsoleState out = s;
    out.state = 2;
    out.currentModifier = 2;
    return out;
}

std::optional<MiniconsoleState> miniconsoleSetExcept(const MiniconsoleState& s) {
    if ((s.state != 1 && s.state != 2) || !s.thru) return std::nullopt;
    MiniconsoleState out = s;
    out.state = 2;
    out.except = true;
    out.currentModifier = 3;
    return out;
}

MiniconsoleState miniconsoleSetError(const MiniconsoleState& s) {
    MiniconsoleState out = s;
    out.error = true;
    return out;
}

MiniconsoleState miniconsoleClearError(const MiniconsoleState& s) {
    MiniconsoleState out = s;
    out.error = false;
    return out;
}

int miniconsoleUniverseUpdate(int u) {
    return u >= 0 && u <= kMaxConsoleUniverse ? u : 0;
}
int miniconsoleUniverseIncrement(int current) {
    return current < kMaxConsoleUniverse ? current + 1 : 0;
}
int miniconsoleUniverseDecrement(int current) {
    return current > 0 ? current - 1 : kMaxConsoleUniverse;
}

QString miniconsoleNumberText(int n, int width) {
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

} // namespace kl
