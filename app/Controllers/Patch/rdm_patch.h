#pragma once
// RDM auto-patch: recognising the RDM devices found behind a node as fixtures of the user's
// library (by device model id and DMX footprint) and patching the ones the user keeps.
//
//   RdmPatchNotifier rdm(store, fixtureActions, patchId, logs);
//   rdm.scanNode(controller);                     // results: rdm.results()
//   auto made = co_await rdm.patchSelected({uid});
//
// The RDM controller itself belongs to the node layer; this side speaks to it through
// RdmScanSource, so the matcher and the state can run against a scripted controller.
//
// A device's reported address and footprint are used only when the fixture lies inside one
// universe (address 1..512, footprint 1.., address + footprint - 1 <= 512); any other report
// is listed as unrecognised, never patched.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Models/Data/rdm/rdm_state.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace kl {

class FixtureActionsNotifier;
struct ShowStore;

// The node's RDM controller as this side needs it.
class RdmScanSource {
public:
    virtual ~RdmScanSource() = default;
    // Discovery on every port of the node, one after another.
    virtual QFuture<void> discoverAll() = 0;
    virtual std::map<int, RdmPortState> ports() const = 0;
};

struct RdmPatchResult {
    RDMUid uid;
    std::optional<QString> label;
    std::optional<int> modelId;
    int address = 0;
    int footprint = 0;
    int universe = 0;
    int port = 0;
    std::optional<FixtureSnapshot> fixture;
    std::optional<FixtureProfileSnapshot> profile;
    bool matched() const { return fixture && profile; }
};

using ProfilesOf = std::function<std::vector<FixtureProfileSnapshot>(std::int64_t fixtureId)>;
// Per-device decisions, at debug level.
using RdmLog = std::function<void(const QString&)>;

std::vector<RdmPatchResult> matchRdmDevicesToFixtures(const std::vector<FixtureSnapshot>& library,
                                                      const std::map<int, RdmPortState>& ports,
                                                      const ProfilesOf& profilesOf,
                                                      const RdmLog& log = {});

class RdmPatchNotifier : public QObject {
    Q_OBJECT
public:
    enum class Status { data, loading, error };
    RdmPatchNotifier(const ShowStore& store, FixtureActionsNotifier& actions, std::int64_t patchId,
                     QObject* parent = nullptr);
    ~RdmPatchNotifier() override;

    Status status() const { return _status; }
    QString errorText() const { return _error; }
    const std::vector<RdmPatchResult>& results() const { return _results; }

    // Never fails: a failure becomes the error state.
    QFuture<void> scanNode(RdmScanSource& controller);
    // The matched results among `selected`, patched one by one; the created fixtures.
    QFuture<std::vector<FixtureSnapshot>> patchSelected(const std::set<RDMUid>& selected);

signals:
    void changed();

private:
    void setStatus(Status s, const QString& error = {});
    std::unique_ptr<ShowStore> _store;
    FixtureActionsNotifier& _actions;
    std::int64_t _patchId;
    Status _status = Status::data;
    QString _error;
    std::vector<RdmPatchResult> _results;
    FutureGuard _guard;
};

} // namespace kl
