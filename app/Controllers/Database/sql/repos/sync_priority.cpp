/*
 * Turns an entity type's text into its upload rank by scanning a small constant table, with one
 * row for each accepted spelling of a type.
 */
#include "Controllers/Database/sql/repos/sync_priority.h"

namespace kl {

namespace {

// Both spellings of a type must carry the same number, or its upload order would depend on which
// spelling was queued.
struct PriorityEntry {
    const char* type;
    int priority;
};

// In table order; the first match wins. No type has 7.
constexpr PriorityEntry kPriorities[] = {
    {"fixture_profile", 1},
    {"fixture-profile", 1},
    {"patch", 1},
    {"fixture", 2},
    {"fixture_group", 3},
    {"fixture-group", 3},
    {"fixture_group_fixture", 4},
    {"effect", 5},
    {"effect_preset", 6},
    {"preset", 6},
    {"effect-preset", 6},
    {"panel_item_preset", 6},
    {"panel-item-preset", 6},
    {"playback_file", 8},
    {"playback-file", 8},
    {"show", 9},
    {"timeline_row", 10},
    {"timeline-row", 10},
    {"timeline_frame", 11},
    {"timeline-frame", 11},
    {"show_queue_panel", 12},
    {"show-queue-panel", 12},
    {"show_queue_panel_item", 13},
    {"show-queue-panel-item", 13},
    {"queue_playback_panel", 14},
    {"queue-playback-panel", 14},
    {"queue_playback_panel_item", 15},
    {"queue-playback-panel-item", 15},
    {"effects_panel", 16},
    {"effects-panel", 16},
    {"effects_panel_item", 17},
    {"effects-panel-item", 17},
    {"effects_panel_show", 18},
    {"effects-panel-show", 18},
};

} // namespace

int getSyncPriority(const QString& entityType) {
    // Compares whole strings: "timeline-row" gives 10, while "Fixture" matches no entry because of
    // its capital.
    for (const auto& e : kPriorities)
        if (entityType == QLatin1String(e.type)) return e.priority;
    // An unlisted type sorts after all listed ones, whose highest number is 18.
    return kDefaultSyncPriority;
}

} // namespace kl
