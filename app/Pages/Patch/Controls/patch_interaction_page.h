#pragma once
// The patch interaction page's opener side: PatchInteractionPageHost is what the routes
// "patch-interaction", "patch-group-interaction" and "patch-fixture-interaction" give the
// page QML. Set one of its properties and it loads the group from the local database:
//   fixtureId       one stored fixture, as a group named after it;
//   fixtureGroupId  a stored group with its members;
//   patchId         every fixture of the patch, as the group "All Fixtures".
// (fixtureId wins over fixtureGroupId, which wins over patchId.) While the page is open it
// feeds the stored fixture rows to the page's state so that re-addressing done elsewhere takes
// effect at the next move. A test or another opener can hand a ready state instead (setState).
// UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/LiveControl/live_fixture_control.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <memory>

namespace kl {

struct ShowStore;

// Loads the group that the page's route names; none when nothing of that id is stored.
QFuture<std::optional<FixtureGroup>> loadInteractionGroup(const ShowStore& store, int patchId,
                                                          int fixtureGroupId, int fixtureId);

class PatchInteractionPageHost : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int patchId MEMBER _patchId NOTIFY idsChanged)
    Q_PROPERTY(int fixtureGroupId MEMBER _groupId NOTIFY idsChanged)
    Q_PROPERTY(int fixtureId MEMBER _fixtureId NOTIFY idsChanged)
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
    int _patchId = -1;
    int _groupId = -1;
    int _fixtureId = -1;
    bool _loading = false;
    bool _completed = false;
    QString _error;
    std::unique_ptr<PatchInteractionState> _state;
    std::shared_ptr<QObject> _rows; // the stored fixture rows, watched while open
    QMetaObject::Connection _rowsConnection;
    FutureGuard _guard;
};

} // namespace kl
