/*
 * Puts each row's frames in layout order, numbers them from 0 and, outside a sequence, fills
 * shorter rows up to the show's length. Balancing drops the old placeholders before it measures,
 * so repeated runs do not pile them up.
 */
#include "Controllers/Helpers/show_data_helpers.h"

#include <algorithm>

namespace kl {

namespace {

// Frames with equal indexes keep their order in the vector: indexes 5, 2, 2 sort to 2, 2, 5 and
// become 0, 1, 2.
void sortAndNumber(std::vector<FramePtr>& frames) {
    std::stable_sort(frames.begin(), frames.end(), [](const FramePtr& a, const FramePtr& b) {
        return a->layoutIndex < b->layoutIndex;
    });
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i]->layoutIndex != int(i)) frames[i]->layoutIndex = int(i);
}

FramePtr placeholder(int duration, int layoutIndex) {
    auto f = std::make_shared<TimelineFrameData>(0, QStringLiteral("placeholder"),
                                                 Effect::generatePlaceholder(duration), true,
                                                 layoutIndex, duration);
    f->rowId = 0;
    return f;
}

} // namespace

void ShowDataHelpers::balanceBuffers(ShowData& show) {
    if (show.insideSequence) {
        show.totalTime = show.maxFrameTime();
        if (!show.timelineRows.empty() && show.timelineRows.front())
            sortAndNumber(show.timelineRows.front()->frames);
        return;
    }
    // The target is taken once the placeholders are gone: a placeholder between two frames
    // closes its gap, so counting it would pad every row to a length that none reaches.
    for (auto& row : show.timelineRows) {
        if (!row) continue;
        auto& frames = row->frames;
        // Nulls go too, as the sort dereferences every frame.
        frames.erase(std::remove_if(frames.begin(), frames.end(),
                                    [](const FramePtr& f) { return !f || f->isPlaceholder; }),
                     frames.end());
        sortAndNumber(frames);
    }
    const int target = show.maxFrameTime();
    for (auto& row : show.timelineRows) {
        if (!row) continue;
        auto& frames = row->frames;
        int sum = 0;
        for (const auto& f : frames)
            sum += f->duration;
        // With a target of 1000, frames of 300 and 200 get a placeholder of 500 at index 2; an
        // empty row gets one of 1000 at index 0.
        if (sum < target) frames.push_back(placeholder(target - sum, int(frames.size())));
    }
    show.totalTime = show.maxFrameTime();
}

void ShowDataHelpers::sanitizeFrameOrder(ShowData& show) {
    for (auto& row : show.timelineRows)
        if (row) {
            // Only nulls are dropped here; a placeholder is sorted and numbered with the rest.
            row->frames.erase(std::remove(row->frames.begin(), row->frames.end(), nullptr),
                              row->frames.end());
            sortAndNumber(row->frames);
        }
}

} // namespace kl
