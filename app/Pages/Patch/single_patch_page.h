#pragma once
// SinglePatchPageState: the home of one patch (route "single-patch"): the Fixtures tab with its
// All and Groups lists and multi-select, the Shows and Panels tabs, the floating button that
// creates what the visible tab holds, and the entries to the patch map and live control.
//
// It shows the working copy of the patch (patchFormProvider), which follows the stored patch:
// every page it opens writes to the database itself, and what those pages hand back is put
// into the working copy at once so the lists need not wait for the streams. Pages of other
// areas (configure, multi-configure, live control, shows) are offered only when their route
// exists. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/keyed_list_model.h"
#include "Pages/Patch/page_result_target.h"
#include "Providers/forms/form_watch.h"
#include "Providers/patch/patch_providers.h"
#include "Providers/snapshots/fixture_profile_snapshot_provider.h"
#include "Providers/snapshots/fixture_snapshot_provider.h"

#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>

namespace kl {

// What the group page hands back: the saved group, or that it was deleted; neither when the
// user left without a change.
struct GroupPageResult {
    std::optional<FixtureGroup> saved;
    bool deleted = false;
};

// What the add-fixture wizard hands back: the fixtures it stored, or that the database was
// changed directly (the RDM auto-patch); neither when the user backed out.
struct WizardResult {
    std::vector<FixturePtr> fixtures;
    bool databaseChanged = false;
    // The fixtures a configure page stored; the working copy takes them from the store.
    std::vector<int> storedIds;
};

// A library fixture handed to the patch page to be configured into the patch once it opens
// (from the product page through the patch list).
struct FixtureToAdd {
    int id = 0;
    QString name;
};

// What a configure-type page hands back, as its route gives it: a list of stored fixture ids,
// 0 for "deleted", true for "changed", nothing when the user left.
using PageResultCallback = std::function<void(const QVariant&)>;

struct SinglePatchServices {
    std::function<bool(const QString& route)> routeExists;
    std::function<void(const QString&)> toast;
    std::function<void()> close;
    std::function<void(int patchId)> openPatchMap;
    // Live control: route, the group to control and the patch.
    std::function<void(const QString& route, const FixtureGroup&, int patchId)> openInteraction;
    std::function<void(const Patch&, bool mayEdit, std::function<void(WizardResult)>)> openWizard;
    std::function<void(const Patch&, const FixtureGroup&, bool mayEdit,
                       std::function<void(GroupPageResult)>)>
        openGroup;
    // The configure page in edit mode for a fixture of the patch.
    std::function<void(int fixtureId, const Patch&, PageResultCallback)> openConfigure;
    // The configure page in new mode for a library fixture.
    std::function<void(const FixtureToAdd&, const Patch&, PageResultCallback)> openAddFixture;
    std::function<void(const std::vector<FixturePtr>&, const Patch&, PageResultCallback)>
        openMultiConfigure;
    std::function<void(int patchId)> openCreateShow;
    // The play-show page for a show of the patch.
    std::function<void(int showId, const QString& name)> openShow;
    // Stores a new queue playback panel named so; its local id (0: nothing stored).
    std::function<QFuture<int>(int patchId, const QString& name)> createPanel;
    std::function<void(int panelId)> openPanel;
    // Stores a new show queue named so; its local id (0: nothing stored).
    std::function<QFuture<int>(int patchId, const QString& name)> createShowQueue;
    std::function<void(int queueId)> openShowQueue;
    // Whether the signed-in user may change this patch (its creator, or a local-only patch).
    std::function<QFuture<bool>(int patchId)> mayEditPatch;
    std::function<void(int patchId)> rememberLastPatch;
};

// "Contains 1 fixture" / "Contains 2 fixtures".
QString groupRowSubtitle(int members);
// Fixtures ordered by start address (none counts as 0), the order of equals kept.
std::vector<FixturePtr> byStartAddress(std::vector<FixturePtr> fixtures);

class SinglePatchPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool missing READ missing NOTIFY changed)
    Q_PROPERTY(int tab READ tab NOTIFY changed)
    Q_PROPERTY(int subTab READ subTab NOTIFY changed)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    // The fixture and group lists as models that change a row in place (a tick, a rename): the
    // list keeps its place and its rows while the technician works down a long one.
    Q_PROPERTY(QObject* fixtureModel READ fixtureModel CONSTANT)
    Q_PROPERTY(QObject* groupModel READ groupModel CONSTANT)
    Q_PROPERTY(QVariantList shows READ shows NOTIFY showsChanged)
    Q_PROPERTY(QVariantList panels READ panels NOTIFY panelsChanged)
    Q_PROPERTY(QVariantList queues READ queues NOTIFY queuesChanged)
    Q_PROPERTY(int showsSubTab READ showsSubTab NOTIFY changed)
    Q_PROPERTY(bool hasFixtures READ hasFixtures NOTIFY changed)
    Q_PROPERTY(bool interactionAvailable READ interactionAvailable NOTIFY changed)
    Q_PROPERTY(bool mainButtonVisible READ mainButtonVisible NOTIFY changed)
    Q_PROPERTY(QString mainButtonIcon READ mainButtonIcon NOTIFY changed)
    Q_PROPERTY(QString mainButtonReason READ mainButtonReason NOTIFY changed)
    Q_PROPERTY(bool raisedButtons READ raisedButtons NOTIFY changed)
    Q_PROPERTY(QString newGroupProposal READ newGroupProposal NOTIFY changed)
    // The Shows tab's list of the timeline editor (sorted rows with their buttons); null in a
    // build without it, where the plain rows of `shows` are drawn.
    Q_PROPERTY(QObject* showList READ showList NOTIFY changed)
    // The show-queue pages' list of the patch's queues (counts, rename, delete), when this
    // build has those pages; else the plain rows of `queues`.
    Q_PROPERTY(QObject* queueList READ queueList NOTIFY changed)
    // The patch's local id (the Panels tab's list follows its panels by it).
    Q_PROPERTY(int patchId READ patchId CONSTANT)
public:
    SinglePatchPageState(ProviderContainer& container, int patchId, QString name,
                         SinglePatchServices services, QObject* parent = nullptr);
    ~SinglePatchPageState() override;

    QString title() const;
    int patchId() const { return _patchId; }
    bool loading() const;
    bool missing() const;
    int tab() const { return _tab; }
    int subTab() const { return _subTab; }
    bool multiSelect() const { return _multi; }
    bool canEdit() const { return _canEdit; }
    const QVariantList& fixtures() const { return _fixtureModel->items(); }
    const QVariantList& groups() const { return _groupModel->items(); }
    QObject* fixtureModel() const { return _fixtureModel; }
    QObject* groupModel() const { return _groupModel; }
    // Rows with "id", "name" and "reason": why a tap opens nothing (empty when it opens the
    // row's page).
    const QVariantList& shows() const { return _showRows; }
    const QVariantList& panels() const { return _panelRows; }
    const QVariantList& queues() const { return _queueRows; }
    // 0: the patch's shows, 1: its show queues.
    int showsSubTab() const { return _showsSubTab; }
    bool hasFixtures() const;
    bool interactionAvailable() const;
    bool mainButtonVisible() const;
    QString mainButtonIcon() const {
        return _multi ? QStringLiteral("edit") : QStringLiteral("add");
    }
    // Why the floating button cannot do its work on this tab (its page is not in this
    // version); empty when it can. The button is shown dimmed, and a tap says why.
    QString mainButtonReason() const;
    bool raisedButtons() const { return _raised; }
    QString newGroupProposal() const;
    // The working copy, read in place: the page's bindings read it often, and a patch holds
    // every fixture and group.
    const std::optional<Patch>& patch() const;

    // Once the page is shown with its working copy (and the user may edit the patch), the
    // configure page opens once for this fixture.
    void setFixtureToAdd(std::optional<FixtureToAdd> fixture) { _toAdd = std::move(fixture); }

    Q_INVOKABLE void firstFrameShown();
    Q_INVOKABLE void selectTab(int tab);
    Q_INVOKABLE void selectSubTab(int subTab);
    Q_INVOKABLE void selectShowsSubTab(int subTab);
    Q_INVOKABLE void openPatchMap();
    Q_INVOKABLE void interactAll();
    Q_INVOKABLE void interactFixture(int fixtureId);
    Q_INVOKABLE void interactGroup(int groupId);
    Q_INVOKABLE void openFixture(int fixtureId);
    Q_INVOKABLE void longPressFixture(int fixtureId);
    Q_INVOKABLE void openGroup(int groupId);
    // The new-group dialog's confirmation: an empty name takes the proposal.
    Q_INVOKABLE void createGroup(const QString& name);
    // What the floating button does on the visible tab; "group" asks the QML for the
    // new-group dialog.
    Q_INVOKABLE QString mainButton();
    Q_INVOKABLE void cancelMultiSelect();
    // A tap on a row of the shows, show queues or panels list: its page, or the reason why
    // there is none.
    Q_INVOKABLE void openShow(int showId);
    Q_INVOKABLE void openShowQueue(int queueId);
    Q_INVOKABLE void openPanel(int panelId);
    Q_INVOKABLE void back();
    // The shows tab's list of the patch's shows and the panels tab's list.
    void setShows(QVariantList shows);
    QObject* showList() const { return _showList; }
    QObject* queueList() const { return _queueList; }
    void setQueueList(QObject* list);
    // Owned by the caller (usually a child of this state).
    void setShowList(QObject* list);
    void setPanels(QVariantList panels);
    void setQueues(QVariantList queues);

signals:
    void changed();
    // Each list's own, sent only when its rows differ: a list view is then given a new model
    // only for a change of its own rows, and keeps its place while the rest of the page changes.
    void showsChanged();
    void panelsChanged();
    void queuesChanged();

private:
    void refreshRows();
    QVariantList fixtureRows() const;
    QVariantList groupRows() const;
    void goToGroup(const FixtureGroup& g);
    void configureOnStart();
    void afterConfigure(const FixturePtr& f, const QVariant& result);
    void recomputeRaised();
    bool routeExists(const QString& route) const;
    void say(const QString& text) const;
    // Stores a new panel or show queue, once at a time, and opens it.
    void createAndOpen(QFuture<int> created, const QString& failure, std::function<void(int)> open);
    FixturePtr fixtureById(int id) const;
    int _patchId;
    QString _name;
    SinglePatchServices _s;
    // Empty for a page opened on nothing stored.
    FormWatch<PatchValue> _stored;
    FormWatch<PatchFormHolder> _form;
    QObject* _showList = nullptr;
    QObject* _queueList = nullptr;
    int _tab = 0;
    int _subTab = 0;
    bool _multi = false;
    bool _raised = true;
    bool _canEdit = false;
    bool _rememberedOnce = false;
    bool _firstFrame = false;
    bool _editKnown = false;
    std::optional<FixtureToAdd> _toAdd;
    bool _openFixtureOnStart = true;
    std::vector<FixturePtr> _selected;
    QVariantList _shows;
    QVariantList _panels;
    QVariantList _queues;
    // What each list property last gave.
    QVariantList _showRows, _panelRows, _queueRows;
    // Which rows' sources changed since they were last built: the page says `changed` for a
    // tab or a flag as well, and a large patch's rows are not rebuilt for those.
    bool _patchRowsStale = true;
    bool _otherRowsStale = true;
    // The patch's fixtures as stored, with the names of their profiles: the list shows these
    // rows until the working copy arrives. A large patch's longest wait is the hydration of
    // every fixture with its parsed profile, and its list needs none of that.
    bool listed() const;
    using FixtureRows = std::remove_cvref_t<decltype(fixtureSnapshotsByPatchIdStreamProvider(0))>;
    using ProfileRows = std::remove_cvref_t<decltype(fixtureProfileSnapshotStreamProvider)>;
    Watch<FixtureRows::Value> _listed;
    Watch<ProfileRows::Value> _profiles;
    KeyedListModel* _fixtureModel = new KeyedListModel(QStringLiteral("id"), this);
    KeyedListModel* _groupModel = new KeyedListModel(QStringLiteral("id"), this);
    int _showsSubTab = 0;
    bool _creating = false;
    FutureGuard _guard;
};

} // namespace kl
