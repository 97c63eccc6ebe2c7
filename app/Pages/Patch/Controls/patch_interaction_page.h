#pragma once
// The patch interaction page's opener side: PatchInteractionPageHost is what the routes
// "patch-interaction", "patch-group-interaction" and "patch-fixture-interaction" give the
// page QML. The route's properties name the group, and the host loads it from the local
// database:
//   fixtureIds      the member fixtures (a list of local ids), shown under groupName (an
//                   implicit group such as "All Fixtures", one fixture, or a stored group);
//   groupId         with no fixtureIds: a stored group with its members (fixtureGroupId is
//                   the same property under a longer name);
//   fixtureId       with neither: one stored fixture, as a group named after it;
//   patchId         with none of these: every fixture of the patch, as "All Fixtures".
// patchId also stamps the group's patch. While the page is open the host feeds the stored
// fixture rows to the page's state so that re-addressing done elsewhere takes effect at the
// next move. A test or another opener can hand a ready state instead (setState).
// UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/LiveControl/live_fixture_control.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <memory>

namespace kl {

struct ShowStore;

// What a route names (see above); ids of 0 or less are not given.
struct InteractionRoute {
    int patchId = -1;
    int groupId = -1;
    int fixtureId = -1;
    QString groupName;
    std::vector<int> fixtureIds;
    bool empty() const {
        return patchId <= 0 && groupId <= 0 && fixtureId <= 0 && fixtureIds.empty();
    }
};

// Loads the group that the page's route names; none when nothing of it is stored.
QFuture<std::optional<FixtureGroup>> loadInteractionGroup(const ShowStore& store,
                                                          const InteractionRoute& route);

class PatchInteractionPageHost : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int patchId READ patchId WRITE setPatchId NOTIFY idsChanged)
    Q_PROPERTY(int groupId READ groupId WRITE setGroupId NOTIFY idsChanged)
    Q_PROPERTY(int fixtureGroupId READ groupId WRITE setGroupId NOTIFY idsChanged)
    Q_PROPERTY(int fixtureId READ fixtureId WRITE setFixtureId NOTIFY idsChanged)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY idsChanged)
    Q_PROPERTY(QVariantList fixtureIds READ fixtureIds WRITE setFixtureIds NOTIFY idsChanged)
    Q_PROPERTY(PatchInteractionState* state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
public:
    explicit PatchInteractionPageHost(QObject* parent = nullptr);
    ~PatchInteractionPageHost() override;

    void classBegin() override {}
    void componentComplete() override;

    // Hands a ready state (tests; an opener that has the group in memory).
    void setState(std::unique_ptr<PatchInteractionState> state);
    // The container to load from and to drive (the application's unless set; tests).
    void setContainer(ProviderContainer* container) { _container = container; }
    Q_INVOKABLE void back();
    // The hex keypad sheet over `item` for the colour tab's wheel; APPLY sets the colour.
    Q_INVOKABLE void openHexPad(QObject* item);

    int patchId() const { return _route.patchId; }
    int groupId() const { return _route.groupId; }
    int fixtureId() const { return _route.fixtureId; }
    QString groupName() const { return _route.groupName; }
    QVariantList fixtureIds() const;
    void setPatchId(int id);
    void setGroupId(int id);
    void setFixtureId(int id);
    void setGroupName(const QString& name);
    // Entries that are not whole numbers above 0 are left out.
    void setFixtureIds(const QVariantList& ids);

    PatchInteractionState* state() const { return _state.get(); }
    bool loading() const { return _loading; }
    QString errorText() const { return _error; }

signals:
    void idsChanged();
    void stateChanged();

private:
    void load();
    void followRows();

    ProviderContainer& container() const { return _container ? *_container : appContainer(); }

    ProviderContainer* _container = nullptr;
    InteractionRoute _route;
    bool _loading = false;
    bool _completed = false;
    QString _error;
    std::unique_ptr<PatchInteractionState> _state;
    std::shared_ptr<QObject> _rows; // the stored fixture rows, watched while open
    QMetaObject::Connection _rowsConnection;
    FutureGuard _guard;
};

} // namespace kl
