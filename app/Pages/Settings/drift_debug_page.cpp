/*
 * Builds and drives the database admin page: the page object owns the services and the message
 * line, and its tabs turn asynchronous database reads into plain lists for QML. The page wraps the
 * snack service before makeTab copies the services into a database tab, so messages from those
 * tabs come back to the page. Browse and Mutations keep the rows they loaded and filter that copy
 * in memory, while the SQL tab sends a typed or preset statement to a read-only runner.
 * Continuations take the finished future itself, so a failed read surfaces when its result is
 * taken and ends as a message or a log entry.
 */
#include "Pages/Settings/drift_debug_page.h"

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Pages/Settings/admin_data.h"
#include "Pages/Settings/admin_node_tabs.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <algorithm>
#include <set>

namespace kl {

namespace {

const QString kLogName = QStringLiteral("DriftDebugPage");

// Turns a caught exception of whatever type into text for a message, which lets the catch (...)
// blocks below report errors that do not derive from std::exception.
QString textOf(std::exception_ptr e) {
    return QString::fromStdString(errorText(std::move(e)));
}

// Strings are returned without the quotes that dump() would add, so they can be joined into labels
// and compared with plain text: the JSON string "fixture" gives fixture, the number 5 gives 5, and
// a JSON null gives the word null.
QString jsonText(const Json& v) {
    if (v.is_null()) return QStringLiteral("null");
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// One entry of the line list that the QML draws, with the same kind, label and value keys as the
// lines of the node tabs. The value stays empty for section headings.
QVariantMap line(const char* kind, const QString& label, const QString& value = {}) {
    return {{QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("label"), label},
            {QStringLiteral("value"), value}};
}

} // namespace

// ---- services ----

AdminServices defaultAdminServices() {
    // The snack callback is left unset here. The page's constructor fills it in, and code that
    // uses these services directly has to allow for an empty one.
    AdminServices s;
    s.cache = &SqlCache::instance();
    s.setClipboard = [](const QString& text) {
        if (auto* c = QGuiApplication::clipboard()) c->setText(text);
    };
    // The confirmed callback is moved into the dialog's action, so the wipe starts from that
    // action and not from opening the dialog.
    s.confirmWipe = [](QObject* context, std::function<void()> confirmed) {
        KLDialogs::showActionDialog(
            context, QStringLiteral("Wipe"), KLColors::red,
            QStringLiteral(
                "This will delete ALL data from all Drift tables. This cannot be undone."),
            QStringLiteral("Wipe Database?"), {.action = std::move(confirmed)});
    };
    // An empty result means that the size can't be told, because the database is not open or its
    // file does not exist. The overview then shows "unknown" instead of a misleading zero.
    s.databaseFileSize = []() -> std::optional<qint64> {
        const SqlCache& c = SqlCache::instance();
        if (!c.initialized()) return std::nullopt;
        const QFileInfo f(c.db().path());
        if (!f.exists()) return std::nullopt;
        return f.size();
    };
    return s;
}

// ---- page ----

DriftDebugPageState::DriftDebugPageState(QObject* parent)
    : DriftDebugPageState(defaultAdminServices(), parent) {}

// Replaces the snack service with one that shows the text on this page and then passes it on to
// the callback that was supplied, if there was one. This must happen before makeTab runs, because
// the tabs receive copies of _s.
DriftDebugPageState::DriftDebugPageState(AdminServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {
    // A QPointer, because tabs hold copies of this callback and belong to the JavaScript engine,
    // so one of them may outlive the page. It reads as null once the page is destroyed.
    QPointer<DriftDebugPageState> self(this);
    // The supplied callback has to be saved before _s.snack is overwritten. A lambda that read
    // _s.snack later would find itself there and call itself without end.
    auto outer = _s.snack;
    _s.snack = [self, outer](const QString& text) {
        if (self) self->showSnack(text);
        if (outer) outer(text);
    };
}

QStringList DriftDebugPageState::tabTitles() const {
    return {QStringLiteral("Overview"), QStringLiteral("Browse"), QStringLiteral("Mutations"),
            QStringLiteral("SQL"),      QStringLiteral("Sync"),   QStringLiteral("Upload"),
            QStringLiteral("OrvanOS"),  QStringLiteral("Server"), QStringLiteral("BLE Routes")};
}

// Shows a message and clears it again after snackTime. An empty text is the state without a
// message, so both the start and the end of the display emit snackChanged.
void DriftDebugPageState::showSnack(const QString& text) {
    _snack = text;
    emit snackChanged();
    _snackTimer = kl::clock().singleShot(snackTime, [this] {
        _snack.clear();
        emit snackChanged();
    });
}

// Export starts at once, while wipe goes through the confirmation first. Other values are ignored.
void DriftDebugPageState::handleMenuAction(const QString& value) {
    if (value == QLatin1String("export"))
        exportDatabase();
    else if (value == QLatin1String("wipe"))
        confirmWipeDatabase();
}

// A missing cache becomes an already failed future, so it takes the same route to the "Export
// failed" message as an error during the export.
void DriftDebugPageState::exportDatabase() {
    QFuture<QString> doc = _s.cache ? adminExportDocument(*_s.cache)
                                    : failedFuture<QString>(std::runtime_error("no database"));
    // The clipboard is written even when the page has gone by then; only the message needs
    // the page.
    auto clipboard = _s.setClipboard;
    QPointer<DriftDebugPageState> self(this);
    // The application object is the context, so the continuation runs on its thread, where the
    // clipboard may be used, and does not depend on the life of the page. Taking the QFuture
    // rather than the QString makes it run after a failure too.
    doc.then(QCoreApplication::instance(), [clipboard, self](QFuture<QString> f) {
        try {
            // Rethrows the error of a failed export. It comes before the clipboard call so that a
            // failure leaves the old clipboard content in place.
            const QString text = f.result();
            if (clipboard) clipboard(text);
            if (self) self->showSnack(QStringLiteral("Database exported to clipboard"));
        } catch (...) {
            if (self)
                self->showSnack(QStringLiteral("Export failed: ") +
                                textOf(std::current_exception()));
        }
    });
}

// Asks before wiping; without a confirmation service nothing is wiped. The callback checks a
// QPointer because the answer can come after the page was destroyed.
void DriftDebugPageState::confirmWipeDatabase() {
    if (!_s.confirmWipe) return;
    QPointer<DriftDebugPageState> self(this);
    _s.confirmWipe(this, [self] {
        if (self) self->wipeDatabase();
    });
}

// Runs the wipe without asking, so user actions should reach it through confirmWipeDatabase. As in
// the export, a missing cache is reported as a failed future.
void DriftDebugPageState::wipeDatabase() {
    QFuture<void> wiped =
        _s.cache ? _s.cache->wipeDatabase() : failedFuture<void>(std::runtime_error("no database"));
    // The continuation uses this directly, without the QPointer check of the export, and so relies
    // on _guard to tie it to the life of the page.
    _guard.on(wiped).then([this](QFuture<void> f) {
        try {
            // The future is already finished here, so this does not block. It is called because it
            // rethrows a stored exception, which for a void future takes the place of reading a
            // result.
            f.waitForFinished();
            showSnack(QStringLiteral("Database wiped"));
        } catch (...) {
            showSnack(QStringLiteral("Wipe failed: ") + textOf(std::current_exception()));
        }
    });
}

// Makes a new tab object on each call with a known key, and returns null for an unknown one. The
// four database tabs get a copy of the page's services; the three node tabs take none and read
// from the default application container.
QObject* DriftDebugPageState::makeTab(const QString& key) {
    QObject* tab = nullptr;
    if (key == QLatin1String("overview"))
        tab = new OverviewTabState(_s);
    else if (key == QLatin1String("browse"))
        tab = new BrowseTabState(_s);
    else if (key == QLatin1String("mutations"))
        tab = new MutationsTabState(_s);
    else if (key == QLatin1String("sql"))
        tab = new SqlTabState(_s);
    else if (key == QLatin1String("firmware"))
        tab = new FirmwareTabState();
    else if (key == QLatin1String("server"))
        tab = new ServerTabState();
    else if (key == QLatin1String("ble"))
        tab = new BleRoutesTabState();
    // The tab has no parent, so nothing on the C++ side would delete it. With JavaScript ownership
    // the engine collects it once QML holds no reference, so C++ code must not keep the bare
    // pointer.
    if (tab) QQmlEngine::setObjectOwnership(tab, QQmlEngine::JavaScriptOwnership);
    return tab;
}

// ---- overview ----

OverviewTabState::OverviewTabState(AdminServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {
    load();
}

// First of two steps: it reads the row counts and hands them to afterCounts, which fetches the
// rest and builds the lines. The loading flag stays set across both steps on the successful path,
// so the tab does not appear ready halfway.
void OverviewTabState::load() {
    _loading = true;
    emit changed();
    if (!_s.cache) return;
    _guard.on(adminTableCounts(*_s.cache))
        .then([this](QFuture<std::vector<std::pair<QString, qint64>>> f) {
            try {
                // Called inside the try, so an exception thrown while the second step is being
                // started is reported here as well. Errors that come later, from its job, are
                // handled by afterCounts itself.
                afterCounts(f.result());
            } catch (...) {
                _loading = false;
                emit changed();
                if (_s.snack)
                    _s.snack(QStringLiteral("Error loading overview: ") +
                             textOf(std::current_exception()));
            }
        });
}

// Second step of the load. It needs a cache, which load() has checked, and it keeps the counts
// until the summary arrives so that all sections appear in one update.
void OverviewTabState::afterCounts(std::vector<std::pair<QString, qint64>> counts) {
    const SqlCache& c = *_s.cache;
    struct Summary {
        int pending = 0;
        int failed = 0;
        bool migrated = false;
        std::optional<QString> user;
    };
    // The three questions in one job on the worker, where each call runs at once.
    const SqlCache* cache = &c;
    // The job captures the cache pointer and not the tab, because it runs on the database worker
    // while the tab may be destroyed on the UI thread.
    auto summary = c.db().run([cache](SqlSession&) {
        Summary s;
        // Without a mutation repository both numbers are zero. The failed figure is the length of
        // the list from listFailed, so those rows are read in order to be counted.
        s.pending = cache->mutationRepo ? cache->mutationRepo->countPending().result() : 0;
        s.failed = cache->mutationRepo ? int(cache->mutationRepo->listFailed().result().size()) : 0;
        s.migrated = cache->isHiveMigrated().result();
        s.user = cache->getCurrentUserId().result();
        return s;
    });
    _guard.on(summary).then([this, counts = std::move(counts)](QFuture<Summary> f) {
        try {
            const Summary s = f.result();
            QString size = QStringLiteral("unknown");
            // The file size has its own try block: if reading it throws a std::exception, that is
            // logged, the size stays "unknown" and the rest of the overview is still shown.
            try {
                if (_s.databaseFileSize)
                    if (auto n = _s.databaseFileSize()) size = adminFormatSize(*n);
            } catch (const std::exception& e) {
                Logs::error.print("Failed to read database file size",
                                  {.error = QString::fromUtf8(e.what()), .name = kLogName});
            }
            QVariantList out;
            out << line("section", QStringLiteral("Database Info"))
                << line("tile", QStringLiteral("DB File Size"), size)
                << line("tile", QStringLiteral("Hive Migrated"),
                        s.migrated ? QStringLiteral("true") : QStringLiteral("false"))
                << line("tile", QStringLiteral("Current User ID"),
                        s.user.value_or(QStringLiteral("none")))
                << line("section", QStringLiteral("Mutations Summary"))
                << line("tile", QStringLiteral("Pending"), QString::number(s.pending))
                << line("tile", QStringLiteral("Failed (1+ attempts)"), QString::number(s.failed))
                << line("section", QStringLiteral("Table Row Counts"));
            for (const auto& [label, n] : counts)
                out << line("tile", label, QString::number(n));
            // The list is assigned once it is complete, so after a failure the lines of the
            // previous load remain.
            _lines = out;
        } catch (...) {
            if (_s.snack)
                _s.snack(QStringLiteral("Error loading overview: ") +
                         textOf(std::current_exception()));
        }
        // Reached after success and after failure, because both branches above fall through to it.
        // The single changed signal then covers the lines and the loading flag together.
        _loading = false;
        emit changed();
    });
}

// ---- browse ----

BrowseTabState::BrowseTabState(AdminServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {
    if (!_s.cache) return;
    // The user id is read once, in the background, for the "my rows" filter. A failure is logged
    // without a message to the user, and _userId then stays empty.
    _guard.on(_s.cache->getCurrentUserId()).then([this](QFuture<std::optional<QString>> f) {
        try {
            _userId = f.result();
            emit changed();
        } catch (...) {
            Logs::warn.print("Could not read the current user id",
                             {.error = textOf(std::current_exception()), .name = kLogName});
        }
    });
}

QStringList BrowseTabState::tables() const {
    return adminTableLabels();
}

// Stores the choice only. The rows are read by loadTable, which has to be called separately.
void BrowseTabState::setSelectedTable(const QString& t) {
    if (t == _selected) return;
    _selected = t;
    emit changed();
}

// Filters the rows already in memory, so no database read is needed. applyFilter emits the changed
// signal.
void BrowseTabState::setMyRowsOnly(bool on) {
    if (on == _mine) return;
    _mine = on;
    applyFilter();
}

// Shows both numbers only when the filter hides something: 10 of 10 rows gives "10 rows", 3 of 10
// gives "3 / 10 rows". It is empty while loading or when no table is chosen.
QString BrowseTabState::countText() const {
    if (_loading || _selected.isEmpty()) return QString();
    const auto all = qsizetype(_all.size());
    const auto visible = qsizetype(_visible.size());
    if (visible == all) return QString::number(visible) + QStringLiteral(" rows");
    return QString::number(visible) + QStringLiteral(" / ") + QString::number(all) +
           QStringLiteral(" rows");
}

// Reads the chosen table and keeps its unfiltered rows in _all, from which applyFilter derives
// what is shown. It does nothing without a chosen table or a cache.
void BrowseTabState::loadTable() {
    if (_selected.isEmpty() || !_s.cache) return;
    _loading = true;
    emit changed();
    _guard.on(adminTableData(*_s.cache, _selected)).then([this](QFuture<Json> f) {
        try {
            _all = f.result();
            // Cleared before applyFilter, because that call emits changed and countText returns an
            // empty text as long as the flag is set.
            _loading = false;
            applyFilter();
        } catch (...) {
            _loading = false;
            emit changed();
            if (_s.snack) _s.snack(QStringLiteral("Error: ") + textOf(std::current_exception()));
        }
    });
}

// Rebuilds _visible and _rows from _all. Both lists must keep the same order and length, since
// copyRow uses a row's position to find its data in _visible.
void BrowseTabState::applyFilter() {
    _visible.clear();
    for (const Json& row : _all) {
        // The filter applies only when the user id is known; until then all rows pass. With it
        // active, a row whose createdById is missing or not a string is dropped, which also keeps
        // get<std::string>() from throwing.
        if (_mine && _userId) {
            if (!row.is_object() || !row.contains("createdById") ||
                !row["createdById"].is_string() ||
                QString::fromStdString(row["createdById"].get<std::string>()) != *_userId)
                continue;
        }
        _visible.push_back(row);
    }
    // The visible rows themselves stay unchanged, and adminWithoutSecrets is applied to the text
    // made from them. Other code that outputs data from _visible must apply it too, as copyRow
    // does.
    _rows.clear();
    for (int i = 0; i < int(_visible.size()); ++i)
        _rows << QVariantMap{
            {QStringLiteral("summary"), adminRowSummary(_visible[std::size_t(i)], i)},
            {QStringLiteral("json"),
             QString::fromStdString(adminWithoutSecrets(_visible[std::size_t(i)]).dump(2))}};
    emit changed();
}

void BrowseTabState::copyRow(int index) {
    // The index comes from the view and may be out of date after the filter has changed, so one
    // outside the visible rows is ignored.
    if (index < 0 || index >= int(_visible.size())) return;
    if (_s.setClipboard)
        _s.setClipboard(
            QString::fromStdString(adminWithoutSecrets(_visible[std::size_t(index)]).dump(2)));
    if (_s.snack) _s.snack(QStringLiteral("Copied to clipboard"));
}

// ---- mutations ----

MutationsTabState::MutationsTabState(AdminServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {
    load();
}

// The set removes duplicates and sorts: rows of type show, patch and show give patch, show. It
// reads _all and not the filtered rows, so choosing one type does not remove the others from the
// choice.
QStringList MutationsTabState::entityTypes() const {
    std::set<QString> types;
    for (const Json& r : _all)
        if (r.contains("entityType") && r["entityType"].is_string())
            types.insert(QString::fromStdString(r["entityType"].get<std::string>()));
    return QStringList(types.begin(), types.end());
}

// The type filter works on the loaded rows, unlike setFilter, which changes the status and reads
// the database again.
void MutationsTabState::setEntityType(const QString& t) {
    if (t == _type) return;
    _type = t;
    applyEntityFilter();
}

QString MutationsTabState::countText() const {
    return QString::number(_rows.size()) + QStringLiteral(" mutations");
}

void MutationsTabState::setFilter(const QString& status) {
    _status = status;
    load();
}

// Reads the mutations for the current status and then applies the entity type filter to them, so a
// chosen type survives a reload.
void MutationsTabState::load() {
    _loading = true;
    emit changed();
    if (!_s.cache || !_s.cache->mutationRepo) return;
    // The job gets the cache pointer and its own copy of the status. It runs on the worker, where
    // reading _status could clash with a change made on the UI thread.
    const SqlCache* c = _s.cache;
    const QString status = _status;
    auto rows = c->db().run([c, status](SqlSession& ss) {
        std::vector<Json> out;
        // Pending and failed use the repository's lists, so their meaning is defined there. The
        // other cases read the table directly: "synced" selects by that column, and any other
        // status, including an empty one, gives all mutations.
        if (status == QLatin1String("pending") || status == QLatin1String("failed")) {
            const auto list = status == QLatin1String("pending")
                                  ? c->mutationRepo->listPendingOrdered().result()
                                  : c->mutationRepo->listFailed().result();
            for (const auto& m : list)
                out.push_back(adminMutationJson(m, true));
        } else {
            const auto list = status == QLatin1String("synced")
                                  ? ss.select<DriftMutationsTable>(Where::eq("synced", true))
                                  : ss.select<DriftMutationsTable>();
            for (const auto& m : list)
                out.push_back(adminMutationRowJson(m, true));
        }
        return out;
    });
    _guard.on(rows).then([this](QFuture<std::vector<Json>> f) {
        try {
            _all = f.result();
            // Must precede applyEntityFilter, whose changed signal is the one that tells the view
            // that loading has ended.
            _loading = false;
            applyEntityFilter();
        } catch (...) {
            _loading = false;
            emit changed();
            if (_s.snack) _s.snack(QStringLiteral("Error: ") + textOf(std::current_exception()));
        }
    });
}

// Builds a card for each loaded row of the chosen type. An empty type means no filter; otherwise a
// row without an entityType is left out.
void MutationsTabState::applyEntityFilter() {
    _rows.clear();
    for (const Json& r : _all) {
        if (!_type.isEmpty() && !(r.contains("entityType") && jsonText(r["entityType"]) == _type))
            continue;
        _rows << card(r);
    }
    emit changed();
}

// Turns one mutation into the texts and badges of its card. Missing fields get a placeholder, so
// an incomplete row still yields a card: operation "update" with type "fixture" gives the title
// "UPDATE fixture", and without both the title is "? ?".
QVariantMap MutationsTabState::card(const Json& r) {
    // True only for a key that is present and not null. The presence test has to come first,
    // because operator[] on a const object can't add a missing key.
    auto has = [&r](const char* k) { return r.contains(k) && !r[k].is_null(); };
    const QString op = has("operation") ? jsonText(r["operation"]).toUpper() : QStringLiteral("?");
    const QString type = has("entityType") ? jsonText(r["entityType"]) : QStringLiteral("?");
    // The type is tested before get, which would throw on a mismatch and lose the whole list. A
    // value that is not a boolean, such as the number 1, counts as false.
    const bool synced = has("synced") && r["synced"].is_boolean() && r["synced"].get<bool>();
    const bool superseded =
        has("superseded") && r["superseded"].is_boolean() && r["superseded"].get<bool>();
    const qint64 attempts =
        has("syncAttempts") && r["syncAttempts"].is_number() ? r["syncAttempts"].get<qint64>() : 0;
    QVariantList badges;
    auto badge = [&badges](const char* text, const QColor& color) {
        badges << QVariantMap{{QStringLiteral("text"), QString::fromLatin1(text)},
                              {QStringLiteral("color"), color}};
    };
    if (synced) badge("Synced", KLColors::neonGreen);
    if (superseded) badge("Superseded", KLColors::orange);
    // Attempts count as a failure only while the mutation is unsynced: two attempts without
    // success give "Failed", but two attempts followed by success give just "Synced". "Superseded"
    // is independent and can stand beside either.
    if (has("syncAttempts") && attempts > 0 && !synced) badge("Failed", KLColors::red);
    QStringList details{
        QStringLiteral("Created: ") + (has("createdAt") ? jsonText(r["createdAt"]) : QString()),
        QStringLiteral("Last attempt: ") +
            (has("lastSyncAttempt") ? jsonText(r["lastSyncAttempt"]) : QStringLiteral("never")),
        QStringLiteral("Priority: ") +
            (has("syncPriority") ? jsonText(r["syncPriority"]) : QString())};
    return {
        {QStringLiteral("title"), op + QLatin1Char(' ') + type},
        {QStringLiteral("subtitle"),
         QStringLiteral("Local: ") +
             (has("entityLocalId") ? jsonText(r["entityLocalId"]) : QString()) +
             QStringLiteral(" | Server: ") +
             (has("entityServerId") ? jsonText(r["entityServerId"]) : QStringLiteral("none")) +
             QStringLiteral(" | Attempts: ") + QString::number(attempts)},
        {QStringLiteral("badges"), badges},
        {QStringLiteral("details"), details},
        {QStringLiteral("error"), has("lastSyncError")
                                      ? QStringLiteral("Error: ") + jsonText(r["lastSyncError"])
                                      : QString()},
        {QStringLiteral("payload"),
         has("payloadJson") ? adminPrettyJson(jsonText(r["payloadJson"])) : QString()},
    };
}

// Deletes through the repository and then reads the list again with the current filters. After a
// failure there is no reload, and the cards stay as they were.
void MutationsTabState::clearSynced() {
    if (!_s.cache || !_s.cache->mutationRepo) return;
    _guard.on(_s.cache->mutationRepo->clearSynced()).then([this](QFuture<qint64> f) {
        try {
            const qint64 n = f.result();
            // load() only starts the read, so the message with the number of deleted rows does not
            // wait for the new list.
            load();
            if (_s.snack)
                _s.snack(QStringLiteral("Cleared ") + QString::number(n) +
                         QStringLiteral(" synced/superseded mutations"));
        } catch (...) {
            if (_s.snack) _s.snack(QStringLiteral("Error: ") + textOf(std::current_exception()));
        }
    });
}

// ---- SQL ----

const std::vector<SqlTabState::Preset>& SqlTabState::presets() {
    // Built on the first call and kept for the life of the program. Labels and statements share
    // one order, and choosePreset takes a position in it, so the index from presetLabels fits as
    // long as both use this list.
    static const std::vector<Preset> list = [] {
        // Pairs fixtures with their parents by joining the table to itself. The inner join drops a
        // child whose parent row is gone: one with parent_fixture_id 7 and no fixture 7 is missing
        // here but appears under "Orphaned Data".
        const QStringList child{
            QStringLiteral("SELECT c.local_id, c.name, c.parent_fixture_id, p.name AS parent_name, "
                           "c.patch_id"),
            QStringLiteral("FROM drift_fixtures c"),
            QStringLiteral("JOIN drift_fixtures p ON c.parent_fixture_id = p.local_id"),
            QStringLiteral("WHERE c.parent_fixture_id IS NOT NULL"),
            QStringLiteral("ORDER BY c.parent_fixture_id, c.local_id")};
        // One query made of many parts, each listing rows whose reference points to no existing
        // row. UNION ALL needs the same number of columns in every part, hence relation, id and a
        // third column that holds the name or, where a part selects none, an id cast to text. The
        // IS NOT NULL tests keep out unset optional references, which NOT IN would let through
        // when the referenced table is empty.
        const QStringList orphans{
            QString::fromUtf8("SELECT 'Fixture→Parent' AS relation, local_id, name FROM "
                              "drift_fixtures WHERE parent_fixture_id IS NOT NULL AND "
                              "parent_fixture_id NOT IN (SELECT local_id FROM drift_fixtures)"),
            QString::fromUtf8(
                "UNION ALL SELECT 'Fixture→Profile', local_id, name FROM drift_fixtures WHERE "
                "active_profile_id IS NOT NULL AND active_profile_id NOT IN (SELECT local_id FROM "
                "drift_fixture_profiles)"),
            QString::fromUtf8(
                "UNION ALL SELECT 'Fixture→Patch', local_id, name FROM drift_fixtures WHERE "
                "patch_id NOT IN (SELECT local_id FROM drift_patches)"),
            QString::fromUtf8("UNION ALL SELECT 'Profile→Fixture', local_id, name FROM "
                              "drift_fixture_profiles WHERE fixture_id IS NOT NULL AND fixture_id "
                              "NOT IN (SELECT local_id FROM drift_fixtures)"),
            QString::fromUtf8("UNION ALL SELECT 'Show→Patch', local_id, name FROM drift_shows "
                              "WHERE patch_local_id NOT IN (SELECT local_id FROM drift_patches)"),
            QString::fromUtf8("UNION ALL SELECT 'TimelineRow→Show', local_id, CAST(local_id AS "
                              "TEXT) FROM drift_timeline_rows WHERE show_local_id NOT IN (SELECT "
                              "local_id FROM drift_shows)"),
            QString::fromUtf8("UNION ALL SELECT 'TimelineFrame→Row', local_id, CAST(local_id AS "
                              "TEXT) FROM drift_timeline_frames WHERE timeline_row_local_id NOT IN "
                              "(SELECT local_id FROM drift_timeline_rows)"),
            QString::fromUtf8("UNION ALL SELECT 'TimelineFrame→Effect', local_id, CAST(local_id AS "
                              "TEXT) FROM drift_timeline_frames WHERE effect_local_id IS NOT NULL "
                              "AND effect_local_id NOT IN (SELECT local_id FROM drift_effects)"),
            QString::fromUtf8(
                "UNION ALL SELECT 'EffectPreset→Effect', local_id, name FROM drift_effect_presets "
                "WHERE effect_local_id NOT IN (SELECT local_id FROM drift_effects)"),
            QString::fromUtf8("UNION ALL SELECT 'QPanelItem→Panel', local_id, CAST(local_id AS "
                              "TEXT) FROM drift_queue_playback_panel_items WHERE panel_local_id "
                              "NOT IN (SELECT local_id FROM drift_queue_playback_panels)"),
            QString::fromUtf8("UNION ALL SELECT 'EPanelItem→Panel', local_id, CAST(local_id AS "
                              "TEXT) FROM drift_effects_panel_items WHERE effects_panel_local_id "
                              "NOT IN (SELECT local_id FROM drift_effects_panels)"),
            QString::fromUtf8("UNION ALL SELECT 'EPanelItem→Effect', local_id, CAST(local_id AS "
                              "TEXT) FROM drift_effects_panel_items WHERE effect_local_id NOT IN "
                              "(SELECT local_id FROM drift_effects)"),
            QString::fromUtf8(
                "UNION ALL SELECT 'EPanelShow→Panel', effects_panel_local_id, CAST(show_local_id "
                "AS TEXT) FROM drift_effects_panel_shows WHERE effects_panel_local_id NOT IN "
                "(SELECT local_id FROM drift_effects_panels)"),
            QString::fromUtf8("UNION ALL SELECT 'EPanelShow→Show', effects_panel_local_id, "
                              "CAST(show_local_id AS TEXT) FROM drift_effects_panel_shows WHERE "
                              "show_local_id NOT IN (SELECT local_id FROM drift_shows)"),
            QString::fromUtf8(
                "UNION ALL SELECT 'FGFixture→Group', fixture_group_local_id, CAST(fixture_local_id "
                "AS TEXT) FROM drift_fixture_group_fixtures WHERE fixture_group_local_id NOT IN "
                "(SELECT local_id FROM drift_fixture_groups)"),
            QString::fromUtf8(
                "UNION ALL SELECT 'FGFixture→Fixture', fixture_group_local_id, "
                "CAST(fixture_local_id AS TEXT) FROM drift_fixture_group_fixtures WHERE "
                "fixture_local_id NOT IN (SELECT local_id FROM drift_fixtures)")};
        return std::vector<Preset>{
            {QStringLiteral("All Brands (20)"),
             QStringLiteral("SELECT * FROM drift_brands LIMIT 20")},
            {QStringLiteral("Pending Mutations"),
             QStringLiteral("SELECT * FROM drift_mutations WHERE synced = 0 AND superseded = 0 "
                            "ORDER BY sync_priority, created_at")},
            {QStringLiteral("Metadata"), QStringLiteral("SELECT * FROM drift_metadata")},
            {QStringLiteral("Fixtures per Patch"),
             QStringLiteral("SELECT patch_id, COUNT(*) as fixture_count FROM drift_fixtures GROUP "
                            "BY patch_id")},
            {QStringLiteral("Child Fixtures"), child.join(QLatin1Char('\n'))},
            {QStringLiteral("Orphaned Data"), orphans.join(QLatin1Char('\n'))},
            {QStringLiteral("Table Info (fixtures)"),
             QStringLiteral("PRAGMA table_info(drift_fixtures)")},
            {QStringLiteral("All Tables"),
             QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")},
        };
    }();
    return list;
}

SqlTabState::SqlTabState(AdminServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {}

SqlTabState::~SqlTabState() {
    // A statement still running on the pool stops at its next step.
    _cancel->store(true);
}

void SqlTabState::setQuery(const QString& q) {
    if (q == _query) return;
    _query = q;
    emit changed();
}

// Display text for the cells. Nulls become the word null and bytes are written like an SQL blob
// literal, so the bytes 0A FF show as x'0aff'.
QVariantList SqlTabState::rows() const {
    QVariantList out;
    for (const QVariantList& r : _result.rows) {
        QStringList cells;
        for (const QVariant& v : r) {
            if (v.isNull())
                cells << QStringLiteral("null");
            else if (v.typeId() == QMetaType::QByteArray)
                cells << QStringLiteral("x'") + QString::fromLatin1(v.toByteArray().toHex()) +
                             QLatin1Char('\'');
            else
                cells << v.toString();
        }
        // The explicit QVariant keeps the row together as one entry, giving a list of rows rather
        // than one flat list of cells.
        out << QVariant(cells);
    }
    return out;
}

// The division drops the fraction, so 2750 microseconds show as "2ms" and anything under 1000 as
// "0ms". The text is empty until a query has succeeded once, and while one is running.
QString SqlTabState::timingText() const {
    if (!_elapsedUs || _running) return QString();
    return QString::number(*_elapsedUs / 1000) + QStringLiteral("ms | ") +
           QString::number(qsizetype(_result.rows.size())) + QStringLiteral(" rows");
}

// Tells a query that succeeded without rows from one that has not been run, is still running or
// has failed; _elapsedUs has a value only after a success.
bool SqlTabState::noResults() const {
    return _result.rows.empty() && !_running && _error.isEmpty() && _elapsedUs.has_value();
}

QStringList SqlTabState::presetLabels() const {
    QStringList out;
    for (const Preset& p : presets())
        out << p.label;
    return out;
}

// Checks the statement, then runs it in the background and publishes either the result or the
// error text. An empty statement is ignored without a message.
void SqlTabState::runQuery() {
    const QString statement = _query.trimmed();
    if (statement.isEmpty()) return;
    // Compares the first six characters without regard to case, after trimming, so "select 1"
    // passes. A query that starts with WITH or with a comment is refused even if it only reads.
    const QString head = statement.left(6).toUpper();
    if (head != QLatin1String("SELECT") && head != QLatin1String("PRAGMA")) {
        _error = refusedText;
        emit changed();
        return;
    }
    if (!_s.cache || !_s.cache->initialized()) {
        _error = QStringLiteral("The database is not open");
        emit changed();
        return;
    }
    _running = true;
    _error.clear();
    emit changed();
    // Taken before the job is handed over, so the time shown includes waiting for a thread and the
    // way back to this object, not just the work of SQLite.
    const Monotonic started = kl::clock().monotonic();
    // The runner gets the path of the database file rather than the cache's own database object.
    // It shares the _cancel flag, which the destructor sets to stop a statement that outlasts the
    // tab.
    _guard.on(sql::runReadOnly(_s.cache->db().path(), statement, _cancel))
        .then([this, started](QFuture<sql::ReadOnlyResult> f) {
            try {
                _result = f.result();
                _elapsedUs = (kl::clock().monotonic() - started).count();
            } catch (...) {
                _error = textOf(std::current_exception());
            }
            // Cleared on both paths before the signal, because timingText and noResults hide their
            // answers while a query is running.
            _running = false;
            emit changed();
        });
}

// The query text must be set first, since runQuery reads _query; this also shows the statement to
// the user for editing. An index outside the list is ignored.
void SqlTabState::choosePreset(int index) {
    if (index < 0 || index >= int(presets().size())) return;
    setQuery(presets()[std::size_t(index)].statement);
    runQuery();
}

// Unlike rows(), this keeps types: integers and doubles stay JSON numbers and nulls stay null.
// Each row becomes an object keyed by column name, so when two columns share a name the later one
// wins: SELECT 1 AS a, 2 AS a gives {"a": 2}.
QString SqlTabState::resultsJson() const {
    Json list = Json::array();
    for (const QVariantList& r : _result.rows) {
        Json o = Json::object();
        // Stops at the shorter of the two lists, so a row and the column names can differ in
        // length without reading past the end.
        for (int i = 0; i < int(r.size()) && i < int(_result.columns.size()); ++i) {
            const QVariant& v = r[i];
            const std::string key = _result.columns[i].toStdString();
            if (v.isNull())
                o[key] = nullptr;
            else if (v.typeId() == QMetaType::LongLong)
                o[key] = v.toLongLong();
            else if (v.typeId() == QMetaType::Double)
                o[key] = v.toDouble();
            else if (v.typeId() == QMetaType::QByteArray)
                o[key] = v.toByteArray().toBase64().toStdString();
            else
                o[key] = v.toString().toStdString();
        }
        list.push_back(std::move(o));
    }
    return QString::fromStdString(adminWithoutSecrets(std::move(list)).dump(2));
}

// Copies the typed JSON from resultsJson, not the display strings made by rows().
void SqlTabState::copyResults() {
    if (_s.setClipboard) _s.setClipboard(resultsJson());
    if (_s.snack) _s.snack(QStringLiteral("Results copied to clipboard"));
}

} // namespace kl
