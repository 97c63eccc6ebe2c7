/*
 * Edits the children of a sequence frame as the frames of a one-row show. The constructor copies
 * the children and builds the show, and pageShown hands it to the notifier. From then on each
 * changed signal brings the notifier's children back into _children and refreshes the hold time,
 * while setHoldTime sends a new total the other way. The create methods read _children, so they
 * build from what was last published.
 */
#include "Pages/Show/Building_Block_Forms/sequence_timeline_form.h"

#include "Providers/views/sequence_editor_provider.h"

namespace kl {

SequenceTimelineFormState::SequenceTimelineFormState(ProviderContainer& container, RowPtr row,
                                                     ShowConfig showConfig, FramePtr frame,
                                                     QObject* parent)
    : QObject(parent), _row(std::move(row)), _config(std::move(showConfig)),
      _frame(std::move(frame)), _editor(container.watch(sequenceEditorProvider)) {
    std::vector<FramePtr> frames;
    if (_frame) {
        // Copies, effects included: the temporary ids, the renumbering and a stretched nested
        // sequence stay on them until the user saves.
        for (const auto& child : _frame->sequenceItemList()) {
            if (!child) continue;
            auto c = child->copy();
            if (c->effect) c->effect = c->effect->deepCopy();
            c->rowId = _row ? _row->id : 0;
            frames.push_back(std::move(c));
        }
    }
    // The real row's id and name are used only when there is both a frame and a row; a new
    // sequence gets -1 and "Timeline" even when its row is known.
    auto seqRow = std::make_shared<TimelineRowData>(
        _frame && _row ? _row->id : -1, _row ? _row->fixtureGroup : nullptr,
        _row ? _row->fixture : nullptr, frames,
        _frame && _row ? _row->name : QStringLiteral("Timeline"), 0);
    _sequenceShow = std::make_shared<ShowData>(
        0, _frame ? _frame->name : QStringLiteral("Sequence"), _config.patch,
        std::vector<RowPtr>{seqRow}, _config.bpmMode, _config.defaultUniverse,
        _config.defaultFrameTime, _frame ? _frame->duration : _config.defaultFrameTime, 1.0, true);
    // Filled here so that the create methods and children() already work before the notifier first
    // publishes.
    _children = frames;
    _holdTimeMs = _frame ? _frame->duration : _config.defaultFrameTime;
    connect(_editor.get(), &SequenceEditorNotifier::changed, this,
            &SequenceTimelineFormState::onPublished);
}

SequenceTimelineFormState::~SequenceTimelineFormState() = default;

void SequenceTimelineFormState::pageShown() {
    // A second hand-over would pass the opening show again, over the edits made since.
    if (_shown) return;
    _shown = true;
    _editor->initialize(_sequenceShow);
}

void SequenceTimelineFormState::onPublished() {
    _children = _editor->children();
    // Children of 2000 and 3000 ms give a hold time of 5000. An empty list, or one whose durations
    // add up to 0, falls back to the default frame time.
    int sum = 0;
    for (const auto& f : _children)
        if (f) sum += f->duration;
    if (sum == 0) sum = _config.defaultFrameTime;
    // Signals only a real change, so a total that setHoldTime has already stored is not announced
    // again when it is published back.
    if (sum != _holdTimeMs) {
        _holdTimeMs = sum;
        emit holdTimeChanged();
    }
}

void SequenceTimelineFormState::setHoldTime(int ms) {
    if (ms != _holdTimeMs) {
        _holdTimeMs = ms;
        emit holdTimeChanged();
    }
    // Until pageShown the notifier does not hold this show, so the time is only stored; _shown is
    // therefore tested before show() is dereferenced. A time of 0 or less is not passed on, nor is
    // one the show already has.
    if (ms > 0 && _shown && ms != _editor->show()->totalTime) _editor->updateShowTime(ms);
}

// Wraps the children, in order, as the nested effects of one "sequence" effect. durationMs applies
// to the outer effect only; the children's effects are built from their own frames.
EffectPtr SequenceTimelineFormState::createEffect(const QString& name, int durationMs,
                                                  bool creatingPreset) const {
    std::vector<EffectPtr> list;
    for (const auto& f : _children) {
        if (!f) continue;
        EffectPtr e = f->buildSequenceEffect();
        if (creatingPreset) {
            // clearIds walks shared children: clear a deep copy, never the show's own.
            e = e->deepCopy();
            e->clearIds();
        }
        list.push_back(std::move(e));
    }
    // An edited frame keeps its effect's id, so effect 7 is saved as 7 again. A preset gets 0 even
    // when it is made from that same frame.
    const int id = creatingPreset ? 0 : (_frame && _frame->effect ? _frame->effect->id : 0);
    return Effect::make(id, name, QStringLiteral("sequence"), ChannelUpdates{}, durationMs,
                        std::nullopt, std::move(list));
}

FramePtr SequenceTimelineFormState::createTimelineItem(const QString& name, int durationMs) const {
    auto f = std::make_shared<TimelineFrameData>(_frame ? _frame->id : 0, name,
                                                 createEffect(name, durationMs), false,
                                                 _frame ? _frame->layoutIndex : 0, durationMs);
    f->rowId = _row ? _row->id : 0;
    return f;
}

EffectPresetPtr SequenceTimelineFormState::createPreset(const QString& category,
                                                        const QString& name,
                                                        int /*durationMs*/) const {
    // Effect and preset both take the current hold time, so their durations agree whatever the
    // caller passes.
    return std::make_shared<EffectPreset>(0, name, category, createEffect(name, _holdTimeMs, true),
                                          QString(), _holdTimeMs);
}

} // namespace kl
