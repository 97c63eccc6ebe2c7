/*
 * Builds the state objects behind the patch pages and opens the routes between those pages. A make
 * function fills a services struct with lambdas that push routes or call action providers, creates
 * the state, and where the page shows stored data ties it to watches that feed it until it is
 * destroyed. Pages opened by label get their arguments as props, while the wizard and group pages
 * are handed a finished state. PatchRoutesObject is the entry for QML and passes the caller's
 * owner on as the parent. The lambdas hold the container by raw pointer, so it must outlive the
 * states.
 */
#include "Pages/Patch/patch_routes.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Patch/patch_list_page.h"
#include "Pages/Patch/patch_map_page.h"
#include "Pages/Profiles/profile_routes.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Show/Show_Queue/show_queue_list.h"
#include "Pages/Show/timeline_sessions.h"
#include "Providers/actions/panel_actions.h"
#include "Providers/actions/patch_action_providers.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/effects_panel_snapshot_provider.h"
#include "Providers/snapshots/queue_playback_panel_snapshot_provider.h"
#include "Providers/snapshots/show_snapshot_provider.h"
#include "Providers/sync/initial_download_provider.h"
#include "Providers/sync/mutation_upload_provider.h"

#include <QQmlEngine>

namespace kl {

namespace {

// Runs its clean-up when its owner (a page state) goes.
class OnDestroy : public QObject {
public:
    // As a child of the owner, this is deleted by the owner's QObject destructor. The members of
    // the page state's own class are gone by then, so the clean-up must not touch them.
    OnDestroy(QObject* owner, std::function<void()> f) : QObject(owner), _f(std::move(f)) {}
    ~OnDestroy() override {
        if (_f) _f();
    }

private:
    std::function<void()> _f;
};

// The page state watches `p` for as long as it lives; the last watch of an autoDispose
// holder lets the container drop it, and what it was built from with it.
template <class T> T* watchFor(QObject* owner, ProviderContainer& c, const Provider<T>& p) {
    // std::function needs a callable that can be copied. Holding the watch in a shared_ptr meets
    // that whatever Watch itself allows, and the copies share one watch.
    auto w = std::make_shared<Watch<T>>(c.watch(p));
    new OnDestroy(owner, [w] { w->reset(); });
    // The pointer is borrowed from the watch and must not be used after the owner is gone. The
    // callers use it in slots whose context object is that same owner, so the connection ends with
    // it.
    return w->get();
}

// The route table's pages for a label of the Parts, in the order they are looked for.
std::vector<QString> candidates(const QString& label) {
    static const std::map<QString, std::vector<QString>> table = {
        {"add-fixture", {"add-fixture", "configure-fixture"}},
        {"edit-fixture", {"edit-fixture", "configure-fixture"}},
        {"configuration", {"edit-fixture", "configure-fixture"}},
        {"multi-fixture-edit", {"multi-fixture-edit", "multi-configure"}},
        {"rdm-patch", {"rdm-patch", "rdm-auto-patch"}},
        {"patch-fixture-interaction", {"patch-interaction"}},
        {"patch-group-interaction", {"patch-interaction"}},
    };
    const auto it = table.find(label);
    // A label outside the table stands for itself: "create-show" gives a list with just
    // "create-show".
    return it != table.end() ? it->second : std::vector<QString>{label};
}

void pushRoute(const QString& label, const QVariantMap& props,
               RouteKind kind = RouteKind::slideLeft) {
    const QUrl url = patchRouteUrl(label);
    auto* nav = AppNavigator::instance();
    // Without a page for the label, or without a navigator, the call does nothing and reports
    // nothing. Callers that need to know ask patchRouteExists() first.
    if (url.isEmpty() || !nav) return;
    // The route keeps the label asked for, even when the page behind the URL was found under
    // another name from candidates().
    nav->push(label, url, kind, props);
}

// A page that hands back a result: `done` gets it through the page's `resultTarget`.
void pushRouteFor(const QString& label, QVariantMap props, PageResultCallback done) {
    const QUrl url = patchRouteUrl(label);
    auto* nav = AppNavigator::instance();
    // Leaving here drops `done` without calling it, so a caller must not count on an answer when
    // the page does not exist.
    if (url.isEmpty() || !nav) return;
    props.insert(QStringLiteral("resultTarget"),
                 QVariant::fromValue<QObject*>(new PageResultTarget(nav, std::move(done))));
    nav->push(label, url, RouteKind::slideLeft, props);
}

QString fixtureName(const Patch& p, int fixtureId) {
    for (const auto& f : p.fixtures)
        if (f && f->id == fixtureId) return f->name;
    // An id that is not in the patch gives an empty name, which then becomes the title of the
    // page.
    return {};
}

void popPage() {
    if (auto* nav = AppNavigator::instance()) nav->pop();
}

// Pages opened by label get ids in the order of the list, not the fixture objects. The list must
// hold no null entries, as every pointer is read.
QVariantList idsOf(const std::vector<FixturePtr>& fixtures) {
    QVariantList ids;
    for (const auto& f : fixtures)
        ids.push_back(f->id);
    return ids;
}

} // namespace

QFuture<bool> mayEditPatch(ProviderContainer& c, int patchId) {
    const ShowStore st = ShowStore::of(*c.read(databaseProvider));
    const QString user = c.read(currentUserIdProvider)->userId();
    // The job takes copies of the store, the user id and the patch id, because it can still be
    // running after this function has returned.
    return st.reading([st, user, patchId](SqlSession&) {
        const auto p = onWorker(st.patches->getById(patchId));
        // A patch that is not found counts as not editable, so the answer is false and not an
        // error.
        return p && mayModifyRow(p->createdById, false, user);
    });
}

QUrl patchRouteUrl(const QString& label) {
    // The first name with a page wins. If "rdm-patch" has no page but "rdm-auto-patch" has one,
    // the label "rdm-patch" leads to the latter.
    for (const auto& name : candidates(label))
        if (auto url = Kelvora::pageUrl(name); !url.isEmpty()) return url;
    return {};
}

bool patchRouteExists(const QString& label) {
    return !patchRouteUrl(label).isEmpty();
}

void openSinglePatch(int patchId, const QString& name, std::optional<FixtureToAdd> toAdd) {
    if (patchId <= 0) return; // nothing is stored under 0
    QVariantMap props{{"patchId", patchId}, {"patchName", name}};
    // An id of 0 or less means there is no fixture to add, and the page gets no fixture props at
    // all.
    if (toAdd && toAdd->id > 0) {
        props.insert("fixtureId", toAdd->id);
        props.insert("fixtureName", toAdd->name);
    }
    pushRoute(patch_routes::single, props, RouteKind::swipeable);
}

void openPatchMap(int patchId, std::optional<int> universe) {
    // An absent universe travels as -1, because 0 is a value of its own. patchMapState() turns
    // numbers below 0 back into "none".
    pushRoute(patch_routes::map, {{"patchId", patchId}, {"universe", universe.value_or(-1)}});
}

PatchListState* makePatchListState(ProviderContainer& c, QObject* parent,
                                   std::optional<FixtureToAdd> toAdd) {
    PatchListServices s;
    ProviderContainer* cp = &c;
    s.upsertPatch = [cp](const PatchSnapshot& p) {
        // The provider is read at each call and not kept, so the call goes to the actions object
        // the container holds at that moment.
        return cp->read(patchActionsProvider)->upsertPatch(p);
    };
    s.renamePatch = [cp](std::int64_t id, const QString& name) {
        return cp->read(patchActionsProvider)->renamePatch(id, name);
    };
    s.deletePatch = [cp](std::int64_t id) {
        // The list state expects just a text, where empty means the patch is gone, so the outcome
        // is reduced to its error.
        return cp->read(patchActionsProvider)->deletePatch(id).then([](WriteOutcome o) {
            return o.error;
        });
    };
    // The fixture is captured by value: it outlives this function and goes along with whichever
    // patch is opened from this list.
    s.openPatch = [toAdd](const PatchPreviewData& p) { openSinglePatch(p.id, p.name, toAdd); };
    s.toast = [](const QString& t) { toast(t); };
    auto* st = new PatchListState(std::move(s), parent);
    auto* previews = watchFor(st, c, patchPreviewsProvider);
    // An error is looked at before data, so it wins when both are there. With neither, the state
    // is left as it is and keeps showing that it loads.
    auto feed = [st, previews] {
        if (previews->hasError())
            st->setError(previews->errorText());
        else if (previews->hasData())
            st->setPreviews(*previews->value());
    };
    QObject::connect(previews, &StoreQueryBase::changed, st, feed);
    // The connection reports later changes only. If the provider already holds its rows, this
    // direct call delivers them; without it the page would go on loading until the next change.
    feed();
    return st;
}

SinglePatchPageState* makeSinglePatchState(ProviderContainer& c, int patchId, const QString& name,
                                           QObject* parent, std::optional<FixtureToAdd> toAdd) {
    SinglePatchServices s;
    ProviderContainer* cp = &c;
    s.routeExists = patchRouteExists;
    s.toast = [](const QString& t) { toast(t, {.override = true}); };
    s.close = popPage;
    s.openPatchMap = [](int id) { openPatchMap(id); };
    s.openInteraction = [](const QString& label, const FixtureGroup& g, int pid) {
        pushRoute(label, {{"patchId", pid},
                          {"groupId", g.id},
                          {"groupName", g.name},
                          {"fixtureIds", idsOf(g.fixtures)}});
    };
    s.openWizard = [cp](const Patch& p, bool mayEdit, std::function<void(WizardResult)> done) {
        // The wizard state is a child of the navigator, not of the patch page, so destroying the
        // page's state does not destroy the wizard's.
        auto* st = makeWizardState(*cp, p, mayEdit, defaultWizardServices(*cp, std::move(done)),
                                   AppNavigator::instance());
        pushStatePage(patch_routes::wizard, "qrc:/Pages/Patch/AddFixtureWizard.qml", st,
                      RouteKind::swipeable);
    };
    s.openGroup = [cp](const Patch& p, const FixtureGroup& g, bool mayEdit,
                       std::function<void(GroupPageResult)> done) {
        auto* st = makeGroupState(*cp, p, g, mayEdit, std::move(done), AppNavigator::instance());
        pushStatePage(patch_routes::group, "qrc:/Pages/Patch/FixtureGroupPage.qml", st,
                      RouteKind::swipeable);
    };
    s.openConfigure = [](int fixtureId, const Patch& p, PageResultCallback done) {
        // Both "edit-fixture" and "add-fixture" can fall back to the "configure-fixture" page.
        // newMode then tells that page which of the two was meant: false here, true in
        // openAddFixture.
        pushRouteFor(QStringLiteral("edit-fixture"),
                     {{"fixtureId", fixtureId},
                      {"patchId", p.id},
                      {"newMode", false},
                      {"name", fixtureName(p, fixtureId)}},
                     std::move(done));
    };
    s.openAddFixture = [](const FixtureToAdd& f, const Patch& p, PageResultCallback done) {
        pushRouteFor(QStringLiteral("add-fixture"),
                     {{"fixtureId", f.id}, {"patchId", p.id}, {"newMode", true}, {"name", f.name}},
                     std::move(done));
    };
    s.openMultiConfigure = [](const std::vector<FixturePtr>& fixtures, const Patch& p,
                              PageResultCallback done) {
        pushRouteFor(QStringLiteral("multi-fixture-edit"),
                     {{"fixtureIds", idsOf(fixtures)}, {"patchId", p.id}}, std::move(done));
    };
    s.openCreateShow = [](int pid) {
        pushRoute(QStringLiteral("create-show"), {{"patchId", pid}});
    };
    s.openShow = [](int showId, const QString& showName) {
        // The id goes out as qint64, the type that the rows given to setShows() carry as well.
        pushRoute(QStringLiteral("play-show"),
                  {{"show", QVariantMap{{"id", qint64(showId)}, {"name", showName}}}});
    };
    s.createPanel = [cp](int pid, const QString& panelName) {
        auto* db = cp->read(databaseProvider).get();
        const QString user = cp->read(currentUserIdProvider)->userId();
        // Nothing else holds this notifier, so the continuation below captures it to keep it alive
        // until the write has ended. An empty user id is passed as no user at all, not as an empty
        // text.
        auto actions = std::make_shared<QueuePlaybackPanelActionsNotifier>(
            ShowStore::of(*db), user.isEmpty() ? std::nullopt : std::optional<QString>(user));
        // Taken once, so that a new panel has exactly the same creation and update time.
        const auto now = DateTime::nowUtc();
        return actions
            ->upsertPanel(QueuePlaybackPanelSnapshot{
                .name = panelName, .patchLocalId = pid, .createdOn = now, .updatedOn = now})
            .then([actions](const QueuePlaybackPanelSnapshot& snap) { return int(snap.localId); });
    };
    s.openPanel = [](int id) {
        pushRoute(QStringLiteral("queue-playback-panel"), {{"panelId", id}});
    };
    s.createShowQueue = [cp](int pid, const QString& queueName) {
        auto* db = cp->read(databaseProvider).get();
        const QString user = cp->read(currentUserIdProvider)->userId();
        auto actions = std::make_shared<EffectsPanelActionsNotifier>(
            ShowStore::of(*db), user.isEmpty() ? std::nullopt : std::optional<QString>(user));
        const auto now = DateTime::nowUtc();
        // A show queue is stored as an effects panel whose type is "show-queue". The queue list
        // further down filters by that same text, so the two must change together or new queues
        // would not show up there.
        return actions
            ->upsertPanel(EffectsPanelSnapshot{.patchLocalId = pid,
                                               .name = queueName,
                                               .tempo = 60,
                                               .type = QStringLiteral("show-queue"),
                                               .repeat = 1,
                                               .createdOn = now,
                                               .updatedOn = now})
            .then([actions](const EffectsPanelSnapshot& snap) { return int(snap.localId); });
    };
    s.openShowQueue = [](int id) {
        pushRoute(QStringLiteral("single-effects-panel"), {{"panelId", id}});
    };
    s.mayEditPatch = [cp](int pid) { return mayEditPatch(*cp, pid); };
    s.rememberLastPatch = [](int pid) {
        preferences().setValue(QStringLiteral("last-patch-id"), pid);
    };
    auto* st = new SinglePatchPageState(c, patchId, name, std::move(s), parent);
    // The check comes before the move, as the optional must not be read for its id afterwards.
    if (toAdd && toAdd->id > 0) st->setFixtureToAdd(std::move(toAdd));
    // Nothing is stored under such an id, so the state is returned without show lists and without
    // any watch.
    if (patchId <= 0) return st;
    // The timeline editor's list of the patch's shows, when this build has its pages.
    if (!Kelvora::pageUrl(QStringLiteral("single-show")).isEmpty())
        st->setShowList(makeManagedShowList(c, patchId, st).release());
    if (!Kelvora::pageUrl(QStringLiteral("single-effects-panel")).isEmpty())
        st->setQueueList(new ShowQueueListState(
            c, patchId,
            {.openQueue =
                 [](int id) {
                     pushRoute(QStringLiteral("single-effects-panel"), {{"panelId", id}});
                 }},
            st));
    // A stream that another page keeps (the patch page this one replaces, still going as the
    // menu opens this one) has its rows already and tells of no change until the next write:
    // each list takes what its stream holds now, and then each change.
    const auto follow = [st](SnapshotStreamNotifier* stream, auto take) {
        // The state is the context object, so the slot is disconnected when the state goes, and
        // `take` cannot run on a destroyed page.
        QObject::connect(stream, &SnapshotStreamNotifier::changed, st, take);
        take();
    };
    auto* shows = watchFor(st, c, showSnapshotsForPatchProvider(patchId));
    follow(shows, [st, shows] {
        if (!shows->value()) return; // still loading: its first rows come as a change
        QVariantList rows;
        for (const auto& sh : *shows->value())
            rows.push_back(QVariantMap{{"id", qint64(sh.localId)}, {"name", sh.name}});
        st->setShows(rows);
    });
    auto* panels = watchFor(st, c, queuePlaybackPanelsByPatchStreamProvider(patchId));
    follow(panels, [st, panels] {
        // No value means still loading, and the list is left alone. An empty value is different:
        // it is passed on and clears the list.
        if (!panels->value()) return;
        QVariantList rows;
        for (const auto& p : *panels->value())
            rows.push_back(QVariantMap{{"id", qint64(p.localId)}, {"name", p.name}});
        st->setPanels(rows);
    });
    auto* queues = watchFor(st, c, effectsPanelsByPatchStreamProvider(patchId));
    follow(queues, [st, queues] {
        if (!queues->value()) return;
        QVariantList rows;
        // The stream brings effects panels of every type for the patch, and those that are not
        // show queues are left out here.
        for (const auto& q : *queues->value())
            if (q.type == QLatin1String("show-queue"))
                rows.push_back(QVariantMap{{"id", qint64(q.localId)}, {"name", q.name}});
        st->setQueues(rows);
    });
    return st;
}

PatchMapState* makePatchMapState(ProviderContainer& c, int patchId, std::optional<int> universe,
                                 QObject* parent) {
    PatchMapServices s;
    s.openConfigure = [](int fixtureId, int pid, const QString& name) {
        pushRoute(QStringLiteral("edit-fixture"),
                  {{"fixtureId", fixtureId}, {"patchId", pid}, {"newMode", false}, {"name", name}});
    };
    // The patch id comes from the page, not from the group. A group from PatchMapState::interact()
    // has the id 0, so it is fixtureIds that tells the receiving page what to control.
    s.openInteraction = [patchId](const FixtureGroup& g) {
        pushRoute(QStringLiteral("patch-interaction"), {{"patchId", patchId},
                                                        {"groupId", g.id},
                                                        {"groupName", g.name},
                                                        {"fixtureIds", idsOf(g.fixtures)}});
    };
    s.close = popPage;
    auto* st = new PatchMapState(patchId, universe, std::move(s), parent);
    // Giving an empty list ends the loading state; a bare return would leave the map loading for
    // good, as no watch is set up.
    if (patchId <= 0) {
        st->setFixtures({});
        return st;
    }
    auto* patch = watchFor(st, c, patchProvider(patchId));
    auto feed = [st, patch] {
        if (patch->hasError())
            st->setError(patch->errorText());
        else if (patch->hasData())
            st->setFixtures(*patch->value() ? (*patch->value())->fixtures
                                            : std::vector<FixturePtr>{});
    };
    QObject::connect(patch, &StoreQueryBase::changed, st, feed);
    // Takes what the watch may hold already, since the signal reports just later changes.
    feed();
    return st;
}

WizardServices defaultWizardServices(ProviderContainer& c, std::function<void(WizardResult)> done) {
    WizardServices s;
    ProviderContainer* cp = &c;
    s.toast = [](const QString& t, const QColor& color) { toast(t, {.color = color}); };
    s.close = [done](WizardResult r) {
        // The page is popped before `done` runs. If `done` opens another page, popping afterwards
        // would close that new page instead of the wizard.
        popPage();
        if (done) done(std::move(r));
    };
    s.routeExists = patchRouteExists;
    s.openConfigure = [](std::int64_t id, const QString& name, const Patch& p,
                         PageResultCallback done) {
        pushRouteFor(
            QStringLiteral("add-fixture"),
            {{"fixtureId", qint64(id)}, {"patchId", p.id}, {"newMode", true}, {"name", name}},
            std::move(done));
    };
    s.openCustomFixture = [](const Patch& p, std::function<void(WizardResult)> back) {
        // The result is reduced to yes or no: an invalid or null variant gives false, any other
        // value true. The value itself is not handed on.
        openCreateCustomFixture(p.id, [back](QVariant r) {
            back(WizardResult{{}, r.isValid() && !r.isNull()});
        });
    };
    s.openRdm = [](const Patch& p, PageResultCallback done) {
        pushRouteFor(QStringLiteral("rdm-patch"), {{"patchId", p.id}}, std::move(done));
    };
    s.openEditParent = [](std::int64_t id) {
        pushRoute(QStringLiteral("edit-parent-fixture"), {{"fixtureId", qint64(id)}});
    };
    // Read at each call, so the wizard gets the count of that moment and not the one from when its
    // services were made.
    s.pendingCount = [cp] { return cp->read(pendingMutationCountProvider)->count(); };
    s.download = [cp] {
        // The return type is spelled out because the two returns differ in type, nullopt and
        // DownloadCounts, and could not be deduced. A missing result stays missing, so the wizard
        // can tell it from a download that counted 0 and 0.
        return cp->read(initialDownloadProvider)
            ->downloadFixtureData()
            .then([](std::optional<FullSyncIngestResult> r) -> std::optional<DownloadCounts> {
                if (!r) return std::nullopt;
                return DownloadCounts{r->totalIngested(), r->totalFailed()};
            });
    };
    return s;
}

AddFixtureWizardState* makeWizardState(ProviderContainer& c, const Patch& patch, bool mayEdit,
                                       WizardServices s, QObject* parent) {
    return new AddFixtureWizardState(c, patch, mayEdit, std::move(s), parent);
}

ConfigureFixtureGroupPageState* makeGroupState(ProviderContainer& c, const Patch& patch,
                                               const FixtureGroup& group, bool mayEdit,
                                               std::function<void(GroupPageResult)> done,
                                               QObject* parent) {
    GroupPageServices s;
    ProviderContainer* cp = &c;
    s.toast = [](const QString& t) { toast(t); };
    // Pops before reporting, for the same reason as in the wizard's services: a page opened by
    // `done` must stay on top.
    s.close = [done](GroupPageResult r) {
        popPage();
        if (done) done(std::move(r));
    };
    s.upsertGroup = [cp](const FixtureGroupSnapshot& snap, const std::vector<std::int64_t>& ids) {
        auto actions = cp->read(fixtureGroupActionsProvider);
        // The holder's own guard ends its future on the UI thread, and only while it lives;
        // this step follows at once on that thread, so it reads the holder's state of that
        // write.
        return actions->upsertFixtureGroup(snap, ids).then(
            [actions](const FixtureGroupSnapshot& out) {
                // The snapshot alone does not tell whether the write succeeded, so the holder's
                // status is read with it. The text in the pair comes from the holder on failure
                // and is empty otherwise.
                const bool failed = actions->status() == ActionHolder::Status::failed;
                return std::pair<FixtureGroupSnapshot, QString>(out, failed ? actions->error()
                                                                            : QString());
            });
    };
    s.deleteGroup = [cp](std::int64_t id) {
        return cp->read(fixtureGroupActionsProvider)->deleteFixtureGroup(id);
    };
    return new ConfigureFixtureGroupPageState(c, patch, group, mayEdit, std::move(s), parent);
}

// ---- QML face ---------------------------------------------------------------------------

namespace {
template <class T> QObject* owned(T* st) {
    // An object without a parent that an invokable method returns would by default belong to the
    // JavaScript engine, which may collect it while C++ still uses it. With C++ ownership set, the
    // QObject parent decides how long the state lives.
    QQmlEngine::setObjectOwnership(st, QQmlEngine::CppOwnership);
    return st;
}
} // namespace

namespace {
std::optional<FixtureToAdd> toAddOf(int fixtureId, const QString& name) {
    // QML has no optional int, so 0 or less stands for "no fixture": 0 gives nullopt, while 7
    // gives a fixture with id 7 and the name passed in.
    if (fixtureId <= 0) return std::nullopt;
    return FixtureToAdd{fixtureId, name};
}
} // namespace

QObject* PatchRoutesObject::patchListState(QObject* owner, int fixtureId,
                                           const QString& fixtureName) {
    return owned(makePatchListState(appContainer(), owner, toAddOf(fixtureId, fixtureName)));
}

QObject* PatchRoutesObject::singlePatchState(QObject* owner, const QVariant& patchId,
                                             const QString& name, int fixtureId,
                                             const QString& fixtureName) {
    // toInt() gives 0 for a value it cannot convert, such as undefined. That lands in the early
    // return of makeSinglePatchState(), so a page opened without an id gets a state but no
    // watches.
    return owned(makeSinglePatchState(appContainer(), patchId.toInt(), name, owner,
                                      toAddOf(fixtureId, fixtureName)));
}

QObject* PatchRoutesObject::patchMapState(QObject* owner, const QVariant& patchId, int universe) {
    // This undoes the encoding of openPatchMap(): -1 becomes "no universe", while 0 and above are
    // passed on as they are.
    return owned(makePatchMapState(appContainer(), patchId.toInt(),
                                   universe < 0 ? std::nullopt : std::optional<int>(universe),
                                   owner));
}

} // namespace kl
