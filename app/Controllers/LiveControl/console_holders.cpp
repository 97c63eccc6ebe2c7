/*
 * Gives each holder its starting value and the handler that computes the next value from an event.
 * Handlers run from the base class's queued drain, not inside add(), and each sees the state that
 * the event before it left. The selection, command-line and universe holders pass the work to
 * shared functions, while the others compute their result here. No handler touches the holder
 * itself: it returns a value, and the base stores it and emits changed().
 */
#include "Controllers/LiveControl/console_holders.h"

namespace kl {

namespace {
// Joins several lambdas into one callable, so that std::visit runs the one matching the event
// held. An event type added to a variant without a lambda here fails to compile.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

// With 513 entries the channel number is the index, up to 512. The base publishes each result,
// even one equal to the old selection.
ActiveChannelsBLoC::ActiveChannelsBLoC()
    : EventHolder(std::vector<bool>(513, false),
                  [](const std::vector<bool>& s, const ActiveChannelsBLoCEvent& e) {
                      return std::optional<std::vector<bool>>(applyActiveChannelsEvent(s, e));
                  }) {}

bool ActiveChannelsBLoC::hasActiveChannels() const {
    // The kl:: is needed: without it the name would find this member, which takes no argument.
    return kl::hasActiveChannels(state());
}

MiniconsoleStateBLoC::MiniconsoleStateBLoC()
    : EventHolder(
          MiniconsoleState{},
          [](const MiniconsoleState& s,
             const MiniconsoleStateEvent& e) -> std::optional<MiniconsoleState> {
              // std::visit needs the same result type from each lambda, hence the explicit
              // std::optional where a.state alone would give a plain record. An empty result keeps
              // the old record and emits nothing.
              return std::visit(
                  Overloaded{
                      [](const MiniconsoleChangeWholeStateEvent& a)
                          -> std::optional<MiniconsoleState> { return a.state; },
                      [&s](
                          const MiniconsoleChangeStateEvent& a) -> std::optional<MiniconsoleState> {
                          return miniconsoleChangeState(s, a.n);
                      },
                      [&s](const MiniconsoleChangeStateSetThruEvent&) {
                          return miniconsoleSetThru(s);
                      },
                      [&s](const MiniconsoleChangeStateSetAndEvent&) {
                          return miniconsoleSetAnd(s);
                      },
                      [&s](const MiniconsoleChangeStateSetExceptEvent&) {
                          return miniconsoleSetExcept(s);
                      },
                      [&s](const MiniconsoleCHangeStateSetErrorEvent&)
                          -> std::optional<MiniconsoleState> { return miniconsoleSetError(s); },
                      [&s](const MiniconsoleChangeStateClearErrorEvent&)
                          -> std::optional<MiniconsoleState> { return miniconsoleClearError(s); }},
                  e);
          }) {}

MiniconsoleChannelBLoC::MiniconsoleChannelBLoC()
    : EventHolder(0, [](const int&, const MiniconsoleChannelChangeEvent& e) {
          // The old channel plays no part here; the base drops a channel equal to the current one
          // without a signal.
          return std::optional<int>(e.channel);
      }) {}

MiniconsoleFaderBLoC::MiniconsoleFaderBLoC()
    : EventHolder(0.0, [](const double& v, const MiniconsoleFaderEvent& e) {
          // Steps stop at the ends: 254.5 goes up to 255, and one more step gives 255 again, which
          // the base drops as equal. A direct change takes the event's value as it stands.
          return std::optional<double>(std::visit(
              Overloaded{[](const MiniconsoleFaderChangeEvent& a) { return a.value; },
                         [v](const MiniconsoleFaderIncEvent&) { return std::min(v + 1, 255.0); },
                         [v](const MiniconsoleFaderDecEvent&) { return std::max(v - 1, 0.0); }},
              e));
      }) {}

MiniconsoleUniverseBLoC::MiniconsoleUniverseBLoC()
    : EventHolder(0, [](const int& u, const MiniconsoleUniverseEvent& e) {
          // An update works from the event's number alone, the two steps from the current
          // universe.
          return std::optional<int>(
              std::visit(Overloaded{[](const MiniconsoleUniverseUpdateEvent& a) {
                                        return miniconsoleUniverseUpdate(a.universe);
                                    },
                                    [u](const MiniconsoleUniverseIncEvent&) {
                                        return miniconsoleUniverseIncrement(u);
                                    },
                                    [u](const MiniconsoleUniverseDecEvent&) {
                                        return miniconsoleUniverseDecrement(u);
                                    }},
                         e));
      }) {}

MiniconsolePageBLoC::MiniconsolePageBLoC()
    : EventHolder(1, [](const int&, const MiniconsoleChangePageEvent& e) {
          return std::optional<int>(e.page);
      }) {}

MiniconsoleDMXGridBLoC::MiniconsoleDMXGridBLoC()
    : EventHolder(false, [](const bool& v, const MiniconsoleDMXGridUpdateEvent&) {
          // The event carries no value, so two of them queued together end at the starting value,
          // with changed() emitted for each.
          return std::optional<bool>(!v);
      }) {}

MiniconsoleBoolBLoC::MiniconsoleBoolBLoC()
    : EventHolder(false, [](const bool&, const MiniconsoleBoolUpdateEvent& e) {
          // Sets rather than toggles, so adding the same value twice in a row emits changed() at
          // most once.
          return std::optional<bool>(e.value);
      }) {}

} // namespace kl
