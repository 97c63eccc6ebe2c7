#include "Providers/views/sequence_editor_provider.h"

#include "Controllers/Helpers/show_data_helpers.h"
#include "Models/Data/kl_exception.h"

#include <algorithm>

namespace kl {

Provider<SequenceEditorNotifier> sequenceEditorProvider{
    "sequenceEditorProvider", [](Ref&) { return std::make_shared<SequenceEditorNotifier>(); },
    true};

SequenceEditorNotifier::SequenceEditorNotifier(QObject* parent)
    : QObject(parent), _show(ShowData::emptyShow()) {}

std::vector<FramePtr> SequenceEditorNotifier::children() const {
    if (!_show || _show->timelineRows.empty() || !_show->timelineRows.front()) return {};
    return _show->timelineRows.front()->frames;
}

ShowPtr SequenceEditorNotifier::copyState() const {
    auto next = _show->copyWithMap({});
    next->insideSequence = _show->insideSequence;
    return next;
}

RowPtr SequenceEditorNotifier::rowOf(const ShowData& show, int rowId) {
    for (const auto& r : show.timelineRows)
        if (r && r->id == rowId) return r;
    return nullptr;
}

void SequenceEditorNotifier::publish(ShowPtr next) {
    _show = std::move(next);
    emit changed();
}

void SequenceEditorNotifier::initialize(ShowPtr show) {
    if (!show) return;
    for (const auto& row : show->timelineRows) {
        if (!row) continue;
        for (const auto& f : row->frames)
            if (f && f->id == 0 && !f->isPlaceholder) f->id = _nextId--;
    }
    ShowDataHelpers::balanceBuffers(*show);
    publish(std::move(show));
}

void SequenceEditorNotifier::addFrame(const FramePtr& frame, int layoutIndex, int rowId) {
    if (!frame) return;
    auto next = copyState();
    const RowPtr row = rowOf(*next, rowId);
    if (!row) throw KLException(QStringLiteral("No sequence row %1").arg(rowId));
    auto added = frame->copy();
    added->id = _nextId--;
    added->isPlaceholder = false;
    added->rowId = rowId;
    row->moveFramesForwardFromIndex(layoutIndex);
    row->frames.push_back(added);
    auto& frames = row->frames;
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [](const FramePtr& f) { return !f || f->isPlaceholder; }),
                 frames.end());
    ShowDataHelpers::sanitizeFrameOrder(*next);
    next->totalTime = next->maxFrameTime();
    ShowDataHelpers::balanceBuffers(*next);
    publish(std::move(next));
}

void SequenceEditorNotifier::updateFrame(const FramePtr& frame) {
    if (!frame) return;
    auto next = copyState();
    for (const auto& r : next->timelineRows) {
        if (!r) continue;
        auto& frames = r->frames;
        const bool holds = std::any_of(frames.begin(), frames.end(),
                                       [&](const FramePtr& f) { return f && f->id == frame->id; });
        if (!holds) continue;
        // The others keep their indexes until the row is renumbered, as in the show's editor.
        frames.erase(std::remove_if(frames.begin(), frames.end(),
                                    [&](const FramePtr& f) { return f && f->id == frame->id; }),
                     frames.end());
        break;
    }
    if (const RowPtr target = rowOf(*next, frame->rowId)) {
        target->moveFramesForwardFromIndex(frame->layoutIndex);
        target->frames.push_back(frame->copy());
    }
    ShowDataHelpers::balanceBuffers(*next);
    publish(std::move(next));
}

void SequenceEditorNotifier::removeFrame(int frameId, int rowId) {
    auto next = copyState();
    const RowPtr row = rowOf(*next, rowId);
    if (!row) throw KLException(QStringLiteral("No sequence row %1").arg(rowId));
    auto& frames = row->frames;
    const auto it = std::find_if(frames.begin(), frames.end(),
                                 [&](const FramePtr& f) { return f && f->id == frameId; });
    if (it == frames.end()) return;
    const int removedIndex = (*it)->layoutIndex;
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](const FramePtr& f) { return f && f->id == frameId; }),
                 frames.end());
    for (const auto& f : frames)
        if (f && f->layoutIndex > removedIndex) --f->layoutIndex;
    ShowDataHelpers::balanceBuffers(*next);
    publish(std::move(next));
}

void SequenceEditorNotifier::updateShowTime(int totalMs) {
    if (totalMs == _show->totalTime) return;
    const int oldTotal = _show->totalTime;
    if (oldTotal <= 0) return; // a sequence is never shorter than its default frame time
    auto next = copyState();
    int sum = 0;
    if (!next->timelineRows.empty() && next->timelineRows.front()) {
        for (const auto& f : next->timelineRows.front()->frames) {
            if (!f) continue;
            const int newDuration = int(std::int64_t(f->duration) * totalMs / oldTotal);
            if (f->effect && f->effect->sequenceList && f->effect->duration != 0) {
                // The nested children are rescaled on a copy of the effect: the published
                // states before this one, and the show the sequence came from, keep theirs.
                const double ratio = double(newDuration) / f->effect->duration;
                f->effect = f->effect->deepCopy();
                for (const auto& child : *f->effect->sequenceList)
                    if (child) child->duration = int(child->duration * ratio);
            }
            f->duration = newDuration;
            sum += newDuration;
        }
    }
    next->totalTime = sum;
    publish(std::move(next));
}

} // namespace kl
