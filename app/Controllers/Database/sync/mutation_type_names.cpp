// The outbox's older entity-type names mapped onto the one snake-case form the sync uses. Kept
// apart from the rest of the remote change check so that the download's ingest, which sits
// below the sync, can use it too.
#include "Controllers/Database/sync/remote_change_check_service.h"

#include <utility>

namespace kl {

QString RemoteChangeCheckService::normalizeMutationType(const QString& entityType) {
    static const std::pair<const char*, const char*> older[] = {
        {"fixture-profile", "fixture_profile"},
        {"fixture-group", "fixture_group"},
        {"fixture-group-fixture", "fixture_group_fixture"},
        {"show-queue-panel", "effects_panel"},
        {"preset", "effect_preset"},
        {"playback-file", "playback_file"},
        {"queue-playback-panel", "queue_playback_panel"},
    };
    for (const auto& [from, to] : older)
        if (entityType == QLatin1String(from)) return QString::fromLatin1(to);
    return entityType;
}

} // namespace kl
