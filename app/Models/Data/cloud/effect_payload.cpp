#include "Models/Data/cloud/effect_payload.h"

#include "Models/Data/cloud/awaitable.h"

namespace kl {

namespace {

// The local effect type: a "generic" server effect is a fade when it has a fade end, a colour
// effect when its channel updates name the "color" channel, sliders otherwise.
QString resolveType(const EffectPayload& p) {
    if (p.effectType != QLatin1String("generic")) return p.effectType;
    if (p.fadeFromId || p.fadeToId) return QStringLiteral("fade");
    if (!p.channelUpdates || p.channelUpdates->isEmpty()) return QStringLiteral("generic");
    const auto doc = json::tryParseText(p.channelUpdates->toStdString());
    if (doc && doc->is_array())
        for (const auto& e : *doc)
            if (e.is_object()) {
                auto it = e.find("channelName");
                if (it != e.end() && it->is_string() &&
                    it->get_ref<const std::string&>() == "color")
                    return QStringLiteral("color");
            }
    return QStringLiteral("sliders");
}

} // namespace

EffectSnapshot EffectPayloadToSnapshot::toLocalSnapshot(const EffectPayload& p,
                                                        std::optional<std::int64_t> localId,
                                                        const PreloadedIdMapper& effects) {
    EffectSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.name = p.name;
    s.channelUpdates = p.channelUpdates;
    s.duration = int(p.duration);
    s.sequenceLocalId =
        payload::optionalLocal(effects, p.sequenceParentId, "Parent sequence effect");
    if (p.sequenceIndex) s.sequenceIndex = int(*p.sequenceIndex);
    s.fadeFromLocalId = payload::optionalLocal(effects, p.fadeFromId, "FadeFrom effect");
    s.fadeToLocalId = payload::optionalLocal(effects, p.fadeToId, "FadeTo effect");
    s.type = resolveType(p);
    s.createdById = p.createdById;
    return s;
}

QFuture<EffectPayload> EffectSnapshotToPayload::toServerPayload(EffectSnapshot s,
                                                                const IdMapper& effects) {
    EffectPayload p;
    p.id = s.serverId;
    p.name = s.name;
    p.effectType = s.type;
    p.channelUpdates = s.channelUpdates;
    p.duration = s.duration;
    p.sequenceParentId = co_await payload::optionalServer(effects, s.sequenceLocalId,
                                                          QStringLiteral("Parent sequence effect"));
    p.sequenceIndex = payload::widen(s.sequenceIndex);
    p.fadeFromId = co_await payload::optionalServer(effects, s.fadeFromLocalId,
                                                    QStringLiteral("FadeFrom effect"));
    p.fadeToId =
        co_await payload::optionalServer(effects, s.fadeToLocalId, QStringLiteral("FadeTo effect"));
    p.createdById = s.createdById;
    co_return p;
}

} // namespace kl
