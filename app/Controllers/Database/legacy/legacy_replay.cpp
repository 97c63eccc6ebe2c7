/*
 * Sends the queued offline edits to the server one at a time and prepares the boxes they come
 * from. flushMutationsToServer reads the edits from the mutation box and hands them to
 * syncOfflineData, which starts step. step picks an operation by the edit's name and delete flag,
 * and the continuation of one edit starts the next. The first failure ends the run, and the result
 * carries the errors and the edits not yet done. The boxes must be open by then, which
 * openBoxesForReplay sees to; prepareReplayCopy makes a separate folder of data files.
 */
#include "Controllers/Database/legacy/legacy_replay.h"

#include "Controllers/Database/legacy/legacy_panel_online.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/legacy/legacy_show_online.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"
#include "Models/Data/online_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

namespace kl {

namespace L = legacy;

namespace {

const QString kMigration = QStringLiteral("Migration");
// Written last into a finished working copy.
const QString kCopyDone = QStringLiteral(".replay-copy-complete");

using Operation = std::function<QFuture<bool>(const LegacyOnline&, int id)>;

// The two ways an edit of one name can go; step picks by the edit's delete flag. In the table
// below onDelete is set for every name, and onSave is empty for the kinds that go up with a
// parent.
struct Route {
    // Empty: the edit is passed over with `note` as a warning and counts as done.
    Operation onDelete;
    Operation onSave;
    QString note;
};

// Gives null for an unknown name. The table is built once and not changed afterwards, so the
// returned pointer stays valid.
const Route* routeOf(const QString& name) {
    static const std::map<QString, Route> routes = [] {
        std::map<QString, Route> r;
        // An item edited alone goes up with its panel, which holds it.
        const auto throughPanel = [](int panelType, Operation save) -> Operation {
            // Both values are captured by copy, because the operation lives on in the static table
            // after this builder has returned.
            return [panelType, save](const LegacyOnline& o, int id) {
                const auto panel = L::parentPanelOf(o.store, panelType, id);
                // Without a panel there is nothing to upload. The ready true counts the edit as
                // done, where false would stop the whole replay.
                if (!panel) return QtFuture::makeReadyFuture(true);
                return save(o, *panel);
            };
        };
        // The parent's name completes the warning, so a saved fixture-profile logs "Illegal! you
        // should be updating through fixture".
        const auto illegal = [](const char* parent) {
            return QStringLiteral("Illegal! you should be updating through ") +
                   QLatin1String(parent);
        };
        r[QStringLiteral("patch")] = {[](const LegacyOnline& o, int id) {
                                          return PatchCacheController::deletePatchOnline(o.db, id);
                                      },
                                      [](const LegacyOnline& o, int id) {
                                          // The upload holds the view by reference: it lives
                                          // until the upload ends.
                                          auto view = std::make_shared<BoxLegacyCache>(o);
                                          // The continuation passes the result on unchanged; its
                                          // only purpose is to hold the view, which would
                                          // otherwise be freed when this lambda returns.
                                          return PatchCacheController::savePatchOnline(*view, *view,
                                                                                       o.db, id)
                                              .then([view](bool ok) { return ok; });
                                      },
                                      {}};
        r[QStringLiteral("show")] = {
            [](const LegacyOnline& o, int id) { return LegacyDeletes::deleteShowOnline(o.db, id); },
            &ShowCacheController::saveShowOnline,
            {}};
        r[QStringLiteral("show-queue-panel")] = {[](const LegacyOnline& o, int id) {
                                                     return LegacyDeletes::deleteEffectsPanelOnline(
                                                         o.db, id);
                                                 },
                                                 &ShowQueueCacheController::savePanelOnline,
                                                 {}};
        // The two directions differ: a delete goes out with the item's own id, a save is turned
        // into a save of the panel that holds the item.
        r[QStringLiteral("show-queue-panel-item")] = {
            [](const LegacyOnline& o, int id) {
                return LegacyDeletes::deleteEffectsPanelItemOnline(o.db, id);
            },
            throughPanel(L::effectsPanelType, &ShowQueueCacheController::savePanelOnline),
            {}};
        r[QStringLiteral("queue-playback-panel")] = {
            [](const LegacyOnline& o, int id) {
                return LegacyDeletes::deleteQueuePlaybackPanelOnline(o.db, id);
            },
            &QueuePlaybackPanelCacheController::saveQueuePlaybackPanelOnline,
            {}};
        r[QStringLiteral("queue-playback-panel-item")] = {
            [](const LegacyOnline& o, int id) {
                return LegacyDeletes::deleteQueuePlaybackPanelItemOnline(o.db, id);
            },
            throughPanel(L::queuePlaybackPanelType,
                         &QueuePlaybackPanelCacheController::saveQueuePlaybackPanelOnline),
            {}};
        r[QStringLiteral("preset")] = {
            [](const LegacyOnline& o, int id) {
                // Held by the continuation, as in the patch route, because the operation may still
                // be running when this lambda returns.
                auto view = std::make_shared<BoxLegacyCache>(o);
                return EffectPresetCacheController::deleteEffectPresetOnline(*view, id).then(
                    [view](bool ok) { return ok; });
            },
            [](const LegacyOnline& o, int id) {
                auto view = std::make_shared<BoxLegacyCache>(o);
                return EffectPresetCacheController::saveEffectPresetOnline(*view, *view, id)
                    .then([view](bool ok) { return ok; });
            },
            {}};
        r[QStringLiteral("fixture")] = {&FixtureCacheController::deleteFixtureOnline,
                                        &FixtureCacheController::saveFixtureOnline,
                                        {}};
        r[QStringLiteral("fixture-group")] = {&FixtureCacheController::deleteFixtureGroupOnline,
                                              &FixtureCacheController::saveFixtureGroupOnline,
                                              {}};
        r[QStringLiteral("playback-file")] = {[](const LegacyOnline& o, int id) {
                                                  return LegacyDeletes::deletePlaybackFileOnline(
                                                      o.db, id);
                                              },
                                              &PlaybackFileCacheController::savePlaybackFileOnline,
                                              {}};
        // Only the delete goes to the server by itself. A save is passed over with the note, as
        // for timeline rows and frames.
        r[QStringLiteral("fixture-profile")] = {
            [](const LegacyOnline& o, int id) {
                return FixtureProfileCacheController::deleteFixtureProfileOnline(o.db, id);
            },
            {},
            illegal("fixture")};
        r[QStringLiteral("timeline-row")] = {
            [](const LegacyOnline& o, int id) { return LegacyDeletes::deleteRowOnline(o.db, id); },
            {},
            illegal("show")};
        r[QStringLiteral("timeline-frame")] = {[](const LegacyOnline& o, int id) {
                                                   return LegacyDeletes::deleteFrameOnline(o.db,
                                                                                           id);
                                               },
                                               {},
                                               illegal("show")};
        return r;
    }();
    auto it = routes.find(name);
    return it == routes.end() ? nullptr : &it->second;
}

// The queued edit in the map form the replay's result carries.
Json editJson(const BoxValue& edit) {
    Json data = Json::object();
    const BoxValue& map = edit.items[L::mutation::data];
    // Keys and values alternate in the items: "id", 5, "delete", true becomes {"id": 5, "delete":
    // true}. The bound n + 1 keeps the value's index in range.
    for (std::size_t n = 0; n + 1 < map.items.size(); n += 2) {
        const BoxValue& k = map.items[n];
        const BoxValue& v = map.items[n + 1];
        const std::string key =
            (k.kind == BoxValue::Kind::text ? k.s : QString::number(k.i)).toStdString();
        // Integers, truth values and texts are carried over; a value of another kind, such as a
        // real or a list, becomes null.
        switch (v.kind) {
        case BoxValue::Kind::integer:
            data[key] = v.i;
            break;
        case BoxValue::Kind::boolean:
            data[key] = v.b;
            break;
        case BoxValue::Kind::text:
            data[key] = v.s.toStdString();
            break;
        default:
            data[key] = nullptr;
        }
    }
    return Json{{"operationName", edit.items[L::mutation::operationName].s.toStdString()},
                {"data", std::move(data)}};
}

// Serves the error lines only, so a missing id or one of an unexpected kind gives "null" instead
// of a second failure.
QString idText(const BoxValue& edit) {
    const BoxValue* id = edit.items[L::mutation::data].mapValue(QStringLiteral("id"));
    if (!id) return QStringLiteral("null");
    if (id->kind == BoxValue::Kind::integer) return QString::number(id->i);
    if (id->kind == BoxValue::Kind::text) return id->s;
    return QStringLiteral("null");
}

// The state of one run, shared by its steps through a shared pointer. The edits stay unchanged
// because step indexes them, while the remaining list shrinks as edits are done.
struct Replay {
    LegacyOnline online;
    std::vector<BoxValue> edits;
    std::vector<BoxValue> remaining;
    QStringList errors;
    std::shared_ptr<QPromise<OfflineSyncResponse>> promise;

    // Ends the run and must be reached once: after the last edit, from critical, or after a false
    // result. Each of those paths returns without starting another step.
    void finish() {
        std::vector<Json> rest;
        for (const BoxValue& e : remaining)
            rest.push_back(editJson(e));
        promise->addResult(OfflineSyncResponse::fromReplay(errors, std::move(rest)));
        promise->finish();
    }
    // Edits are matched by name and data, so equal duplicates leave the remaining list together.
    // step still runs each of them, since it walks the full list.
    void done(const BoxValue& edit) {
        std::erase_if(remaining, [&](const BoxValue& r) {
            return r.items[L::mutation::operationName] == edit.items[L::mutation::operationName] &&
                   r.items[L::mutation::data] == edit.items[L::mutation::data];
        });
    }
    // Ends the whole run, without marking the edit as done. A line reads, for example, "CRITICAL
    // ERROR saving show. ID: 12. KLException: " and then the message.
    void critical(const BoxValue& edit, const QString& type, const QString& text) {
        errors << QStringLiteral("CRITICAL ERROR saving ") +
                      edit.items[L::mutation::operationName].s + QStringLiteral(". ID: ") +
                      idText(edit) + QStringLiteral(". ") + type + QStringLiteral(": ") + text;
        finish();
    }
};

// Runs edit i and leaves the next one to its continuation, so no two operations of a run overlap.
// With the edits A, B and C, where B fails, C is not sent and the result holds B and C.
void step(std::shared_ptr<Replay> r, std::size_t i) {
    if (i >= r->edits.size()) {
        r->finish();
        return;
    }
    const BoxValue& edit = r->edits[i];
    const QString name = edit.items[L::mutation::operationName].s;
    const Route* route = routeOf(name);
    // An unknown name counts as done after a warning, so it does not hold back the edits behind
    // it.
    if (!route) {
        Logs::warn.print(QStringLiteral("syncOfflineData: I don't know what this is: ") + name);
        r->done(edit);
        step(r, i + 1);
        return;
    }
    const BoxValue& data = edit.items[L::mutation::data];
    const BoxValue* del = data.mapValue(QStringLiteral("delete"));
    // The flag must be a real truth value: reading a missing one as false would turn a delete into
    // a save.
    if (!del || del->kind != BoxValue::Kind::boolean) {
        r->critical(edit, QStringLiteral("TypeError"),
                    QStringLiteral("\"delete\" is missing or not a truth value"));
        return;
    }
    // The reference points into the static route table, so it stays valid while the operation
    // runs.
    const Operation& op = del->b ? route->onDelete : route->onSave;
    // Tested before the id, so a save of a timeline-row is passed over with its note even when it
    // has no id.
    if (!op) {
        Logs::warn.print(route->note);
        r->done(edit);
        step(r, i + 1);
        return;
    }
    const BoxValue* id = data.mapValue(QStringLiteral("id"));
    if (!id || id->kind != BoxValue::Kind::integer) {
        r->critical(edit, QStringLiteral("TypeError"),
                    QStringLiteral("\"id\" is missing or not an integer"));
        return;
    }
    QFuture<bool> result;
    // An operation can throw before it returns a future. Wrapping that in a failed future lets the
    // continuation below report it like a failure that comes later.
    try {
        result = op(r->online, int(id->i));
    } catch (...) {
        result = failedFuture<bool>(std::current_exception());
    }
    // Taking the future instead of its value lets this run after an exception too. The index is
    // captured, not the reference, and r keeps the edits alive until then.
    result.then([r, i](QFuture<bool> f) {
        const BoxValue& edit = r->edits[i];
        bool ok = false;
        try {
            // The operation has ended by now, so this does not block; it is here to rethrow a
            // stored exception.
            f.waitForFinished();
            // The count is tested first because result() needs a result to be there; a future that
            // ended without one counts as false.
            ok = f.resultCount() > 0 && f.result();
        } catch (const std::exception& e) {
            // A KLException carries its text as a QString, which is used as it is; for other
            // exceptions what() is read as UTF-8.
            const auto* kl = dynamic_cast<const KLException*>(&e);
            r->critical(edit, kl ? QStringLiteral("KLException") : QStringLiteral("Exception"),
                        kl ? kl->message : QString::fromUtf8(e.what()));
            return;
        } catch (...) {
            r->critical(edit, QStringLiteral("Exception"), QStringLiteral("unknown"));
            return;
        }
        // A false result stops the run just as an exception does, so later edits are not sent
        // ahead of this one.
        if (!ok) {
            r->errors << QStringLiteral("Issue saving ") +
                             edit.items[L::mutation::operationName].s + QStringLiteral(". ID: ") +
                             idText(edit);
            r->finish();
            return;
        }
        r->done(edit);
        step(r, i + 1);
    });
}

} // namespace

QFuture<OfflineSyncResponse>
OfflineSyncCacheController::syncOfflineData(const LegacyOnline& online,
                                            std::vector<BoxValue> edits) {
    // The edits go in twice: as the list to walk and as the remaining list, which starts full.
    auto r = std::make_shared<Replay>(Replay{online, edits, edits, {}, {}});
    r->promise = std::make_shared<QPromise<OfflineSyncResponse>>();
    r->promise->start();
    auto future = r->promise->future();
    // With operations that return finished futures this call can run through all the edits, so the
    // future may already be finished when it is returned.
    step(r, 0);
    return future;
}

// The order matters: the codec must be known before a box is read, and damaged entries can be set
// aside only in open boxes. The replay then indexes the fields of each edit without checking them
// again.
void openBoxesForReplay(CacheBoxStore& store) {
    L::registerRecordCodec();
    for (int t = 0; t < L::recordTypeCount; ++t)
        store.openBox(L::boxNameOf(t), CacheBoxStore::Mode::readWrite);
    for (const QString& d : L::setAsideForeignRecords(store))
        Logs::warn.print(QStringLiteral("Damaged legacy record passed over — ") + d,
                         {.name = kMigration});
}

// Gives true only when the whole queue went through. Failures are logged and become false, so a
// caller looks at the result and need not expect an exception for them.
QFuture<bool> flushMutationsToServer(const LegacyOnline& online) {
    const LogArgs log{.name = kMigration};
    if (!online.db.graphqlClient()) {
        Logs::warn.print("No GraphQL client available \u2014 cannot flush mutations", log);
        return QtFuture::makeReadyFuture(false);
    }
    // Declared outside the try block because the continuation needs the box to clear it.
    std::shared_ptr<CacheBox> box;
    std::vector<BoxValue> edits;
    try {
        box = online.store.box(L::boxNameOf(L::mutationType));
        edits = box->values();
    } catch (...) {
        Logs::error.print("Mutation flush threw an exception",
                          {.error = QString::fromStdString(errorText(std::current_exception())),
                           .name = kMigration});
        return QtFuture::makeReadyFuture(false);
    }
    // Counted now, since the edits are moved away in the next call.
    const int count = int(edits.size());
    return OfflineSyncCacheController::syncOfflineData(online, std::move(edits))
        .then([box, count](OfflineSyncResponse r) {
            // On a failure the box is left as it was: it still holds the whole queue, including
            // edits that were already sent in this run.
            if (!r.success) {
                Logs::warn.print(
                    QStringLiteral("Mutation flush partially failed: ") + r.message +
                        QStringLiteral(". %1 mutations remaining.").arg(r.remaining.size()),
                    {.name = kMigration});
                return false;
            }
            Logs::success.print(QStringLiteral("All %1 mutations flushed to server").arg(count),
                                {.name = kMigration});
            // The edits leave the store only here, after every one of them has counted as done.
            box->clear();
            return true;
        })
        .onFailed([](const std::exception& e) {
            // Also reached when the continuation above throws, for example while clearing the box.
            Logs::error.print("Mutation flush threw an exception",
                              {.error = QString::fromUtf8(e.what()), .name = kMigration});
            return false;
        });
}

// Builds the copy under a ".partial" name and renames it at the end, so the final folder appears
// only when it is complete. The target must be a folder used for nothing else: without the marker
// its contents are deleted.
QString prepareReplayCopy(const QString& from, const QString& to) {
    // A finished copy is used again as it is, so what a replay has changed in it is not
    // overwritten from the source.
    if (QFileInfo::exists(QDir(to).filePath(kCopyDone))) return to;
    const QString staging = to + QStringLiteral(".partial");
    // Clears what an interrupted attempt left behind. The target goes too, because the rename at
    // the end needs its name to be free.
    QDir(staging).removeRecursively();
    QDir(to).removeRecursively();
    if (!QDir().mkpath(staging)) throw std::runtime_error("cannot make the replay copy's folder");
    const CacheBoxStore source(from);
    const CacheBoxStore copy(staging);
    for (int t = 0; t < L::recordTypeCount; ++t) {
        // The store is asked only for the path; no box is opened for the copying.
        const QString data = source.dataFilePath(L::boxNameOf(t));
        // A data file, or the compaction file that an interrupted compaction left alone.
        for (const QString& path : {data, data + QLatin1Char('c')}) {
            // The data file is tried first and the break ends the search, so the file with the
            // added "c" is taken only when there is no data file. A box with neither is left out
            // of the copy.
            if (!QFileInfo::exists(path)) continue;
            // The file keeps its name, so a store opened on the copy finds the box under the same
            // name.
            const QString target = QDir(staging).filePath(QFileInfo(path).fileName());
            if (!QFile::copy(path, target))
                throw std::runtime_error("cannot copy " + QFileInfo(path).fileName().toStdString());
            break;
        }
    }
    // Made after all the files are copied and before the rename, so the marker arrives together
    // with the complete folder.
    QFile marker(QDir(staging).filePath(kCopyDone));
    if (!marker.open(QIODevice::WriteOnly) || !marker.flush())
        throw std::runtime_error("cannot finish the replay copy");
    marker.close();
    // When this or an earlier step throws, the target has no marker and the next call starts again
    // from the beginning.
    if (!QDir().rename(staging, to)) throw std::runtime_error("cannot place the replay copy");
    return to;
}

} // namespace kl
