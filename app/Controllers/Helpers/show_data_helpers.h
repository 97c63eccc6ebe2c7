#pragma once
// ShowDataHelpers: normalising a show held in memory. All rows of a show end together: a row
// shorter than the longest one ends with one placeholder frame that fills the gap, and each
// row's frames carry layout indexes 0..n-1 in play order. Both change the show in place;
// UI thread (or whoever owns the show).

#include "Models/Data/show.h"

namespace kl {

struct ShowDataHelpers {
    // After every edit and every load: placeholders dropped, frames ordered and renumbered,
    // rows padded to the longest one (measured without placeholders), totalTime =
    // maxFrameTime. A show inside a sequence only
    // gets its total time and its first row renumbered.
    static void balanceBuffers(ShowData& show);
    // Frames ordered by layout index and renumbered; placeholders and total time untouched.
    static void sanitizeFrameOrder(ShowData& show);
};

} // namespace kl
