#pragma once
// TimelineDeviceSyncList: the page "Manage Fixtures" (route "device-sync"). For each fixture
// of a show (or of a list the opener gives) it tells whether a node on the network covers the
// fixture's universe, names the covering nodes, and opens the fixture's configuration page;
// the status line sums the list up with the coverage rule of the show sheet. The lines follow
// the discovered nodes while the page is shown. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/fixture_group.h"
#include "Providers/core/state_container.h"

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <map>
#include <optional>

namespace kl {

class TimelineEditorNotifier;
class UniverseRoutesNotifier;
class NodeByMacNotifier;

struct DeviceSyncServices {
    // Opens the fixture's configuration page; completes when it has closed.
    std::function<QFuture<void>(int fixtureId, int patchId)> openFixture;
    std::function<void()> close;
};

class TimelineDeviceSyncListState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
    // {fixtureId, icon ("device-synced", "device-not-found", "offline"), iconColor, title,
    // subtitle}
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
public:
    TimelineDeviceSyncListState(ProviderContainer& container, int showId,
                                std::optional<std::vector<FixturePtr>> fixtures,
                                DeviceSyncServices services, QObject* parent = nullptr);
    ~TimelineDeviceSyncListState() override;

    std::vector<FixturePtr> fixtures() const;
    QString statusText() const;
    QString statusIcon() const;
    QColor statusColor() const;
    QVariantList lines() const;

    Q_INVOKABLE void goToFixture(int fixtureId);
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    QString pairedDeviceName(const Fixture& f) const;
    void followNodes();

    ProviderContainer& _container;
    int _showId;
    std::optional<std::vector<FixturePtr>> _given;
    DeviceSyncServices _s;
    Watch<TimelineEditorNotifier> _editor;
    Watch<UniverseRoutesNotifier> _routes;
    std::map<Mac, Watch<NodeByMacNotifier>> _nodes;
    FutureGuard _guard;
};

} // namespace kl
