// Deleting records of the other kinds on the server (LegacyDeletes): shows, rows, frames,
// panels and their items, effect presets and playback files.
#include "Controllers/Database/legacy/legacy_online.h"

#include "Controllers/Database/legacy/legacy_online_steps.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/legacy/legacy_show_online.h"
#include "Controllers/Database/legacy/legacy_show_records.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"
#include "Models/Data/online_writes.h"

#include <QPromise>

// ---- the other kinds' deletes ----

namespace kl {

using legacy::net::errorOf;
using legacy::net::mutation;

namespace {
// True means that the answer carried no error. The returned rows are not looked at, so it does not
// tell whether a row was there to delete. A transport failure also arrives as an error text and
// gives false; the future itself fails when there is no client.
QFuture<bool> noError(const GraphqlClientHolder& db, const char* name, const QString& document,
                      Json variables) {
    return errorOf(db, mutation(QString::fromLatin1(name), document, std::move(variables)))
        .then([](std::optional<QString> e) { return !e.has_value(); });
}
} // namespace

// Clears what hangs on the show before the show itself. GraphQL runs the root fields of a mutation
// one after another in the written order, and that order matters: effects are found through their
// frame and frames through their show, so each filter must run while the rows it goes through
// still exist.
QFuture<bool> LegacyDeletes::deleteShowOnline(const GraphqlClientHolder& db, int showId) {
    return noError(
        db, "DeleteShow",
        QStringLiteral(
            "mutation DeleteShow($dead_show_id: Int!) { delete_effects(where: {_not: "
            "{parent_preset: {id: {_is_null: false}}}, parent_frame: {belongs_to: {show_id: "
            "{_eq: $dead_show_id}}}}) { returning { id } } delete_timeline_frames(where: "
            "{belongs_to: {show_id: {_eq: $dead_show_id}}}) { returning { id } } "
            "delete_timeline_rows(where: {show_id: {_eq: $dead_show_id}}) { returning { id } } "
            "delete_effects_panel_shows(where: {show_id: {_eq: $dead_show_id}}) { returning { "
            "id } } delete_shows_by_pk(id: $dead_show_id) { id } }"),
        Json{{"dead_show_id", showId}});
}

// Names the row alone. The frames and effects that deleteShowOnline lists for a whole show are not
// part of this document.
QFuture<bool> LegacyDeletes::deleteRowOnline(const GraphqlClientHolder& db, int rowId) {
    return noError(db, "DeleteTimelineRow",
                   QStringLiteral("mutation DeleteTimelineRow($row_id: Int!) { "
                                  "delete_timeline_rows_by_pk(id: $row_id) { id } }"),
                   Json{{"row_id", rowId}});
}

// Takes the server's id of the frame and, as with the row, asks for no deletion of effects.
QFuture<bool> LegacyDeletes::deleteFrameOnline(const GraphqlClientHolder& db, int frameId) {
    return noError(db, "DeleteTimelineFrame",
                   QStringLiteral("mutation DeleteTimelineFrame($frame_id: Int!) { "
                                  "delete_timeline_frames_by_pk(id: $frame_id) { id } }"),
                   Json{{"frame_id", frameId}});
}

// The panel's items go first, because they refer to the panel through effects_panel_id, and the
// panel row follows in the same request. One variable, $id, drives both parts.
QFuture<bool> LegacyDeletes::deleteEffectsPanelOnline(const GraphqlClientHolder& db, int panelId) {
    return noError(db, "DeleteEffectsPanelMutation",
                   QStringLiteral("mutation DeleteEffectsPanelMutation($id: Int!) { "
                                  "delete_effects_panel_items(where: {effects_panel_id: {_eq: "
                                  "$id}}) { returning { id } } delete_effects_panels_by_pk(id: "
                                  "$id) { name id } }"),
                   Json{{"id", panelId}});
}

// What the operation calls an override is a row of effects_panel_items, so itemId is the panel
// item's server id. ShowQueueCacheController::savePanelOnline uses this for items that the server
// has and the local panel lacks, and turns false into a failure that ends the save.
QFuture<bool> LegacyDeletes::deleteEffectsPanelItemOnline(const GraphqlClientHolder& db,
                                                          int itemId) {
    return noError(db, "DeleteEffectsPanelOverride",
                   QStringLiteral("mutation DeleteEffectsPanelOverride($override_id: Int!) { "
                                  "delete_effects_panel_items_by_pk(id: $override_id) { id } }"),
                   Json{{"override_id", itemId}});
}

// Unlike deleteEffectsPanelOnline, this document deletes just the panel row and does not list the
// items.
QFuture<bool> LegacyDeletes::deleteQueuePlaybackPanelOnline(const GraphqlClientHolder& db,
                                                            int panelId) {
    return noError(db, "DeleteQueuePlaybackPanelMutation",
                   QStringLiteral("mutation DeleteQueuePlaybackPanelMutation($id: Int!) { "
                                  "delete_queue_playback_panels_by_pk(id: $id) { name id } }"),
                   Json{{"id", panelId}});
}

// Used by saveQueuePlaybackPanelOnline for server items that the local panel no longer holds. The
// item is addressed by its own id, so the panel id is not needed.
QFuture<bool> LegacyDeletes::deleteQueuePlaybackPanelItemOnline(const GraphqlClientHolder& db,
                                                                int itemId) {
    return noError(db, "DeleteQueuePlaybackPanelItem",
                   QStringLiteral("mutation DeleteQueuePlaybackPanelItem($id: Int!) { "
                                  "delete_queue_playback_panel_items_by_pk(id: $id) { id } }"),
                   Json{{"id", itemId}});
}

// Returns the error text instead of a bool, and an empty result means success. Code that treats
// the result as a truth value must mind the direction: a value here is a failure, while true from
// the other deletes is a success.
QFuture<std::optional<QString>>
LegacyDeletes::deleteEffectPresetOnline(const GraphqlClientHolder& db, int presetId) {
    return errorOf(db, mutation(QStringLiteral("DeleteEffectPreset"),
                                QStringLiteral("mutation DeleteEffectPreset($dead_preset_id: "
                                               "Int!) { delete_effect_presets_by_pk(id: "
                                               "$dead_preset_id) { id } }"),
                                Json{{"dead_preset_id", presetId}}));
}

// Takes the id of the recording's row on the server. The request names that row only.
QFuture<bool> LegacyDeletes::deletePlaybackFileOnline(const GraphqlClientHolder& db, int fileId) {
    return noError(db, "DeletePlaybackFile",
                   QStringLiteral("mutation DeletePlaybackFile($id: Int!) { "
                                  "delete_playback_files_by_pk(id: $id) { id } }"),
                   Json{{"id", fileId}});
}

} // namespace kl
