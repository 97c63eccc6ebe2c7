#pragma once
// Opening the configure, multi-configure and RDM auto-patch pages on the application's
// navigator, each under its route name, with its state built over the application's
// container and the real dialogs. Each page closes itself (popping its route) and hands its
// result to the opener.
//
//   kl::openConfigureFixture({.fixtureId = id, .patchId = p, .newMode = false},
//                            [](const kl::PatchPageResult& r) { ... });
//
// Pages pushed by route name alone (Kelvora::pageUrl) build their state from their
// properties through the QML type PatchConfigPages, and hand the result, as a variant, to the
// `resultTarget` property's pageResult(QVariant) method when it has one.

#include "Pages/PatchConfig/configure_fixture_page.h"
#include "Pages/PatchConfig/edit_parent_fixture_page.h"
#include "Pages/PatchConfig/multi_configure_page.h"
#include "Pages/PatchConfig/rdm_patch_page.h"

namespace kl {

namespace patch_config_routes {
// The configure page in edit mode (the fixtures tab, the patch map, the timeline's device
// list) and in new mode (the add-fixture wizard's and the custom fixture page's next step).
inline const QString editFixture = QStringLiteral("edit-fixture");
inline const QString configureFixture = QStringLiteral("configure-fixture");
inline const QString multiConfigure = QStringLiteral("multi-fixture-edit");
inline const QString rdmPatch = QStringLiteral("rdm-patch");
// A library fixture, from the add-fixture wizard's entry details.
inline const QString editParentFixture = QStringLiteral("edit-parent-fixture");
} // namespace patch_config_routes

using PatchPageDone = std::function<void(const PatchPageResult&)>;

void openConfigureFixture(ConfigureFixtureArgs args, PatchPageDone onResult = {});
void openMultiConfigure(std::vector<int> fixtureIds, PatchPageDone onResult = {});
void openRdmPatch(int patchId, PatchPageDone onResult = {});
void openEditParentFixture(int fixtureId, PatchPageDone onResult = {});

// The node's RDM controller, for the RDM auto-patch page; set by the RDM layer once it runs.
// Without one set, the page scans with the node's own RdmController.
using RdmControllerSource = std::function<std::shared_ptr<RdmScanSource>(const NodeId&)>;
void setRdmControllerSource(RdmControllerSource source);

// The real dialogs, number pad and toasts; `onResult` after the page's route is popped.
PatchPageServices defaultPatchPageServices(PatchPageDone onResult);

// QML face: the states of pages pushed by route name.
class PatchConfigPages : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QObject* configureState(int fixtureId, int patchId, bool newMode,
                                        const QString& name, QObject* resultTarget);
    Q_INVOKABLE QObject* multiConfigureState(const QVariantList& fixtureIds, QObject* resultTarget);
    Q_INVOKABLE QObject* rdmPatchState(int patchId, QObject* resultTarget);
    Q_INVOKABLE QObject* editParentState(int fixtureId, QObject* resultTarget);
};

} // namespace kl
