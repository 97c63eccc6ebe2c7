#pragma once
// RdmPatchPageState: the RDM auto-patch screen. The user picks a node of the registry (nodes
// without ports are not offered), scans all of its ports, keeps or drops each recognised
// device, and patches the kept ones into the patch at the address and universe each reports.
// Devices whose report does not fit in one universe are listed as unrecognised, never patched
// (rdm_patch.h).
//
//   RdmPatchPageState page(container, patchId, services);
//   page.selectNode(0); page.scan();          // recognised devices come ticked
//   page.patch();                             // closes with "changed" once something is stored
//
// The node's RDM controller comes from the services (controllerFor), so the page runs against
// any RdmScanSource; without one for the node, the scan ends in the error view. UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Patch/rdm_patch.h"
#include "Models/Data/node_id.h"
#include "Pages/PatchConfig/patch_config_page.h"

#include <QStringList>
#include <QVariantList>
#include <set>

namespace kl {

class ProviderContainer;
class DiscoveredNodesNotifier;

struct RdmPatchServices : PatchPageServices {
    // The node's RDM controller; null when the node has none.
    std::function<std::shared_ptr<RdmScanSource>(const NodeId& node)> controllerFor;
};

class RdmPatchPageState : public PatchConfigPageState {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    // "selector", "scanning", "error", "empty" or "results".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QStringList nodeNames READ nodeNames NOTIFY changed)
    Q_PROPERTY(int selectedNodeIndex READ selectedNodeIndex NOTIFY changed)
    Q_PROPERTY(QVariantList recognized READ recognized NOTIFY changed)
    Q_PROPERTY(QVariantList unrecognized READ unrecognized NOTIFY changed)
    Q_PROPERTY(QString recognizedHeading READ recognizedHeading NOTIFY changed)
    Q_PROPERTY(QString unrecognizedHeading READ unrecognizedHeading NOTIFY changed)
    Q_PROPERTY(QString patchText READ patchText NOTIFY changed)
    Q_PROPERTY(bool patchEnabled READ patchEnabled NOTIFY changed)
    Q_PROPERTY(bool patching READ patching NOTIFY changed)
    Q_PROPERTY(QString infoText READ infoText CONSTANT)
public:
    RdmPatchPageState(ProviderContainer& container, int patchId, RdmPatchServices services,
                      QObject* parent = nullptr);
    ~RdmPatchPageState() override;

    QString title() const { return QStringLiteral("Find Zazezevu Fixtures"); }
    QString view() const;
    QStringList nodeNames() const;
    int selectedNodeIndex() const;
    // Rows {uid, title, line1, line2, checked} of the matched results, in result order.
    QVariantList recognized() const;
    // Rows {uid, title, line} of the other results.
    QVariantList unrecognized() const;
    QString recognizedHeading() const;
    QString unrecognizedHeading() const;
    int countToPatch() const;
    QString patchText() const;
    bool patchEnabled() const { return countToPatch() >= 1 && !_patching; }
    bool patching() const { return _patching; }
    QString infoText() const;

    const RdmPatchNotifier& notifier() const { return *_rdm; }
    const std::set<RDMUid>& selectedUids() const { return _selected; }

    Q_INVOKABLE void selectNode(int index);
    Q_INVOKABLE void scan();
    Q_INVOKABLE void switchDevice();
    Q_INVOKABLE void toggle(const QString& uid);
    Q_INVOKABLE void patch();
    Q_INVOKABLE void showInfo();
    Q_INVOKABLE void leave() { closeWith({}); }

signals:
    void changed();

private:
    // The registry's nodes that have ports, in its order.
    std::vector<NodeId> nodes() const;
    // Keeps the selection to recognised devices; ticks all of them after the first scan.
    void upkeep();
    void afterPatch(const std::vector<FixtureSnapshot>& made);

    int _patchId;
    RdmPatchServices _s;
    std::shared_ptr<DiscoveredNodesNotifier> _nodes;
    std::shared_ptr<FixtureActionsNotifier> _actions;
    // Shared with a patch run in progress, so that leaving the page mid-run still stores the
    // whole selection (only the page's own reaction is dropped).
    std::shared_ptr<RdmPatchNotifier> _rdm;
    std::shared_ptr<RdmScanSource> _controller;
    std::optional<NodeId> _selectedNode;
    std::set<RDMUid> _selected;
    bool _hasScanned = false;
    bool _autoSelected = false;
    bool _patching = false;
    Timer _frame;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

} // namespace kl
