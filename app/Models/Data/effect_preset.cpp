#include "Models/Data/effect_preset.h"

namespace kl {

EffectPreset::EffectPreset(int id, QString name, QString category, EffectPtr effect,
                           QString creatorId, int duration, QString errorMessage,
                           std::optional<int> localId)
    : id(id), name(std::move(name)), category(std::move(category)),
      effect(effect ? std::move(effect) : Effect::generatePlaceholder(1000)),
      errorMessage(std::move(errorMessage)), creatorId(std::move(creatorId)), duration(duration),
      localId(localId) {}

EffectPresetPtr EffectPreset::fromMap(const Json& map) {
    json::requireObject(map, "effect_preset");
    EffectPtr effect = json::hasNonNull(map, "effect") ? Effect::fromMap(map.at("effect"))
                                                       : Effect::generatePlaceholder(1000);
    auto p = std::make_shared<EffectPreset>(
        json::get<int>(map, "id", 0), json::get<QString>(map, "name", QString()),
        json::get<QString>(map, "category", QString()), effect,
        json::get<QString>(map, "created_by_id", QString()), json::get<int>(map, "duration", 1000));
    if (auto updated = json::getDateTime(map, "updated_on")) p->updatedOn = *updated;
    return p;
}

EffectPresetPtr EffectPreset::cleanCopy() const {
    auto p =
        std::make_shared<EffectPreset>(0, name, category, effect->cleanCopy(), creatorId, duration);
    p->updatedOn = updatedOn;
    return p;
}

std::size_t EffectPreset::hashCode() const {
    return hashAll(id, name, category, hashEffect(effect), errorMessage, creatorId, duration);
}

bool EffectPreset::sameFields(const EffectPreset& o) const {
    return id == o.id && name == o.name && category == o.category &&
           effectSameFields(effect, o.effect) && errorMessage == o.errorMessage &&
           creatorId == o.creatorId && duration == o.duration;
}

FramePtr buildTimelineFrameFromPreset(const EffectPreset& preset, int defaultDuration) {
    if (defaultDuration < 1) defaultDuration = 1000;
    EffectPtr effect = preset.effect ? preset.effect->cleanCopy() : Effect::generatePlaceholder(0);
    int d = defaultDuration;
    if (preset.duration >= 1)
        d = preset.duration;
    else if (effect->duration >= 1)
        d = effect->duration;
    else if (effect->type == QStringLiteral("sequence") && effect->sequenceList &&
             effect->sequenceList->size() >= 2)
        d = static_cast<int>(effect->sequenceList->size()) * defaultDuration;
    if (d != effect->duration && effect->duration == 0) effect->duration = d;

    auto frame = std::make_shared<TimelineFrameData>(0, preset.name, effect, false, 0, d);
    if (preset.id >= 1) frame->sourcePresetId = preset.id;
    return frame;
}

} // namespace kl
