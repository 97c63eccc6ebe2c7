#pragma once
// What the routes of the timeline editor open with: each session is declared by its route's
// QML file with the route's properties and makes the page's state over the application's
// container (or the one a test installs), wired to the navigator, the toasts and the DMX
// output. The state (and with it every watch it holds) goes with the page.
//
//   "create-show"  ConfigureShowRoute.qml  {patchId}
//   "edit-show"    ConfigureShowRoute.qml  {show: {id, name, ...}, patchId: 0}
//   "single-show"  TimelineRoute.qml       {show: {id, name, ...}} (or {showId} from home)
//   "device-sync"  DeviceSyncRoute.qml     {showId}
//   "select-preset-category", "create-preset"
//                  PresetCategoryRoute.qml {request: a PresetCategoryRequest or a
//                                           PresetCreateRequest}
//
// UI thread only.

#include "Pages/Show/Timeline/timeline_building_blocks_category_list.h"
#include "Pages/Show/Timeline/timeline_device_sync_list.h"
#include "Pages/Show/configure_show.h"
#include "Pages/Show/device_sync_fixtures.h"
#include "Pages/Show/show_list.h"
#include "Pages/Show/single_show_page.h"

#include "Controllers/Helpers/route_info.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <memory>

namespace kl {

// Opens the page of pageRoute under the name route with a request object for it (a scene
// editor's frame request, a preset search): the navigator holds the request until the page
// adopts it, and a route this build lacks answers nothing.
void pushRequestPage(const QString& route, const QString& pageRoute, QObject* request,
                     RouteKind kind);

// The show list of a patch's Shows tab, wired to the navigator and the toasts.
std::unique_ptr<ShowListState> makeManagedShowList(ProviderContainer& container, int patchId,
                                                   QObject* parent = nullptr);

// Made once QML has set both properties (componentComplete), so the page never starts with a
// patch id it was not given.
class ConfigureShowSession : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariantMap show READ show WRITE setShow NOTIFY openedChanged)
    Q_PROPERTY(int patchId READ patchId WRITE setPatchId NOTIFY openedChanged)
    Q_PROPERTY(kl::ConfigureShowState* pageState READ pageState NOTIFY openedChanged)
public:
    explicit ConfigureShowSession(QObject* parent = nullptr);
    ~ConfigureShowSession() override;
    QVariantMap show() const { return _show; }
    void setShow(const QVariantMap& show);
    int patchId() const { return _patchId; }
    void setPatchId(int id);
    ConfigureShowState* pageState() const { return _state.get(); }
    void classBegin() override {}
    void componentComplete() override;

signals:
    void openedChanged();

private:
    QVariantMap _show;
    int _patchId = 0;
    std::unique_ptr<ConfigureShowState> _state;
};

class TimelineSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap show READ show WRITE setShow NOTIFY openedChanged)
    Q_PROPERTY(int showId READ showId WRITE setShowId NOTIFY openedChanged)
    Q_PROPERTY(kl::TimelinePageState* pageState READ pageState NOTIFY openedChanged)
public:
    explicit TimelineSession(QObject* parent = nullptr);
    ~TimelineSession() override;
    QVariantMap show() const { return _show; }
    // The first show with an id above 0 opens the page; later ones are ignored.
    void setShow(const QVariantMap& show);
    int showId() const { return _state ? _state->showId() : 0; }
    void setShowId(int id);
    TimelinePageState* pageState() const { return _state.get(); }

signals:
    void openedChanged();

private:
    void open(int showId, const QString& name);
    QVariantMap _show;
    std::unique_ptr<TimelinePageState> _state;
};

// The device sync list of a show; opened once QML has set the show id.
class DeviceSyncSession : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int showId READ showId WRITE setShowId NOTIFY openedChanged)
    // Optional: without it the list holds the fixtures of the show's rows.
    Q_PROPERTY(QObject* fixtures READ fixtures WRITE setFixtures NOTIFY openedChanged)
    Q_PROPERTY(kl::TimelineDeviceSyncListState* pageState READ pageState NOTIFY openedChanged)
public:
    explicit DeviceSyncSession(QObject* parent = nullptr);
    ~DeviceSyncSession() override;
    int showId() const { return _showId; }
    void setShowId(int id);
    QObject* fixtures() const { return _fixtures; }
    void setFixtures(QObject* fixtures);
    TimelineDeviceSyncListState* pageState() const { return _state.get(); }
    void classBegin() override {}
    void componentComplete() override;

signals:
    void openedChanged();

private:
    int _showId = 0;
    QPointer<DeviceSyncFixtures> _fixtures;
    std::unique_ptr<TimelineDeviceSyncListState> _state;
};

// The preset category page over the request it was pushed with (no request: selection mode
// that answers nobody).
class PresetCategorySession : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject* request READ request WRITE setRequest NOTIFY openedChanged)
    Q_PROPERTY(kl::TimelinePresetsCategoryListState* pageState READ pageState NOTIFY openedChanged)
public:
    explicit PresetCategorySession(QObject* parent = nullptr);
    ~PresetCategorySession() override;
    QObject* request() const { return _request; }
    void setRequest(QObject* request);
    TimelinePresetsCategoryListState* pageState() const { return _state.get(); }
    void classBegin() override {}
    void componentComplete() override;

signals:
    void openedChanged();

private:
    QObject* _request = nullptr;
    std::unique_ptr<TimelinePresetsCategoryListState> _state;
};

} // namespace kl
