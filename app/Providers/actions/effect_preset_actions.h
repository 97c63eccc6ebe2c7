#pragma once
// EffectPresetActionsNotifier: stores and deletes effect presets. Saving a preset that was
// stored before hands its new look to every frame placed from it, reduced to the channels the
// fixtures of the frame's row have (a colour look, or one naming colour, brightness or
// saturation, goes whole). Each linked frame gets an effect record of its own; its former one
// is deleted only when no other frame or preset uses it. A frame that fails is logged and
// skipped with all its writes undone; the others go on. See action_holder.h for the states.

#include "Models/Data/effect_preset.h"
#include "Providers/actions/action_holder.h"

#include <optional>
#include <set>

namespace kl {

class EffectPresetActionsNotifier : public ActionHolder {
    Q_OBJECT
public:
    using ActionHolder::ActionHolder;

    // Snapshot or error ("Failed to upsert effect preset from domain").
    QFuture<EffectPresetSnapshot>
    upsertPresetFromDomain(const EffectPreset& preset,
                           std::optional<int> sourceFrameLocalId = std::nullopt);
    // Status only: the preset first (so its own delete is queued), then its effect.
    QFuture<void> deletePreset(int presetLocalId);

    // The look reduced to `keys` (trimmed lower-case channel names; none: everything).
    static EffectPtr presetLookFilteredTo(const Effect& effect,
                                          const std::optional<std::set<QString>>& keys);
    static bool usesAbstractChannels(const Effect& effect);

signals:
    // Frames in the store changed: open timeline editors should load their show again.
    void timelineFramesChanged();
};

} // namespace kl
