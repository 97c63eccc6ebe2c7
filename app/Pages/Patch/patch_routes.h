#pragma once
// Opening the patch pages on the application's navigator. The list, the patch and the map are
// in the route table (Kelvora::pageUrl) under "patches", "single-patch" and "patch-map"; their
// route files build their state over the application's container (the singleton
// "PatchRoutes"), so the home page and the main menu open them by name with plain ids. The
// wizard ("add-fixture") and the group page ("create-fixture-group") hand a result back and
// are opened from C++ with their state.
//
// Pages of other areas are opened by route name with plain properties, and only when the
// route table has them:
//   configure a fixture     "add-fixture" (new) / "edit-fixture" (edit), else
//                           "configure-fixture": {fixtureId, patchId, newMode, name,
//                           resultTarget}
//   The list and the patch page also take {fixtureId, fixtureName}: a library fixture to add.
// Pages that hand back a result get a `resultTarget` (PageResultTarget) beside their
// properties.
//   multi-configure         "multi-fixture-edit", else "multi-configure": {fixtureIds, patchId}
//   RDM auto-patch          "rdm-patch", else "rdm-auto-patch": {patchId}
//   edit a library fixture  "edit-parent-fixture": {fixtureId}
//   live control            "patch-interaction" (also under the labels
//                           "patch-fixture-interaction" and "patch-group-interaction"):
//                           {patchId, groupId, groupName, fixtureIds}
//   new show, cue panel     "create-show": {patchId}; "queue-playback-panel": {panelId}
//   play a show             "play-show": {show: {id, name}}
//   show queue              "single-effects-panel": {panelId}

#include "Pages/Patch/add_fixture_wizard.h"
#include "Pages/Patch/fixture_group_page.h"
#include "Pages/Patch/single_patch_page.h"

#include <QUrl>

namespace kl {

class PatchListState;
class PatchMapState;

namespace patch_routes {
inline const QString list = QStringLiteral("patches");
inline const QString single = QStringLiteral("single-patch");
inline const QString map = QStringLiteral("patch-map");
inline const QString wizard = QStringLiteral("add-fixture");
inline const QString group = QStringLiteral("create-fixture-group");
} // namespace patch_routes

// The page a route label leads to (empty: this build has none).
QUrl patchRouteUrl(const QString& label);
bool patchRouteExists(const QString& label);

// Whether the signed-in user may change the stored patch: its creator, or a patch of this
// device alone (no creator); false for a patch that is not stored.
QFuture<bool> mayEditPatch(ProviderContainer& container, int patchId);

// `toAdd`: a library fixture that the patch page offers to configure into the patch at once.
void openSinglePatch(int patchId, const QString& name,
                     std::optional<FixtureToAdd> toAdd = std::nullopt);
void openPatchMap(int patchId, std::optional<int> universe = std::nullopt);

// The states behind the route files, over `container`; each lets go of what it reads when it
// is destroyed.
// With `toAdd`, the patch the user opens (or creates) gets that fixture to configure.
PatchListState* makePatchListState(ProviderContainer& container, QObject* parent,
                                   std::optional<FixtureToAdd> toAdd = std::nullopt);
SinglePatchPageState* makeSinglePatchState(ProviderContainer& container, int patchId,
                                           const QString& name, QObject* parent,
                                           std::optional<FixtureToAdd> toAdd = std::nullopt);
PatchMapState* makePatchMapState(ProviderContainer& container, int patchId,
                                 std::optional<int> universe, QObject* parent);
// The wizard's services over the application's navigator and `container`.
WizardServices defaultWizardServices(ProviderContainer& container,
                                     std::function<void(WizardResult)> done);
// The wizard, following the patch's stored fixture count.
AddFixtureWizardState* makeWizardState(ProviderContainer& container, const Patch& patch,
                                       bool mayEdit, WizardServices services, QObject* parent);
ConfigureFixtureGroupPageState* makeGroupState(ProviderContainer& container, const Patch& patch,
                                               const FixtureGroup& group, bool mayEdit,
                                               std::function<void(GroupPageResult)> done,
                                               QObject* parent);

// QML face (singleton "PatchRoutes") for the route files.
class PatchRoutesObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // `fixtureId` 0: no fixture to add.
    Q_INVOKABLE QObject* patchListState(QObject* owner, int fixtureId = 0,
                                        const QString& fixtureName = {});
    Q_INVOKABLE QObject* singlePatchState(QObject* owner, const QVariant& patchId,
                                          const QString& name, int fixtureId = 0,
                                          const QString& fixtureName = {});
    // `universe` below 0: none given.
    Q_INVOKABLE QObject* patchMapState(QObject* owner, const QVariant& patchId, int universe);
};

} // namespace kl
