#pragma once
// Moving a selection of DMX channels as one block to the next or previous block of the same
// width (the consoles' PREV CH and NEXT CH). A selection is indexed by channel number: entry n
// is channel n, entry 0 is no channel and never read. Pure functions; any thread.
//
//   auto next = kl::steppedChannelSelection(selection, +1); // none: the step is not possible

#include <optional>
#include <vector>

namespace kl {

// The selection moved by the width of the span from its lowest to its highest selected
// channel, keeping its pattern; none for a direction other than +1 or -1, an empty selection,
// or a block that would leave channels 1..512 or the list (the block is never cut at the
// ends).
std::optional<std::vector<bool>> steppedChannelSelection(const std::vector<bool>& selection,
                                                         int direction);
bool canStepChannels(const std::vector<bool>& selection, int direction);

} // namespace kl
