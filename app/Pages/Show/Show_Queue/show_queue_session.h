#pragma once
// What the show-queue routes open with. ShowQueueSession (route "single-effects-panel",
// {panelId}) makes the page's EffectsPanelState over the application's container and wires
// its pages: the show list in selection mode (route "add-show-to-panel", answered through a
// ShowChoiceRequest), the override editor ("create-custom-override") and the device check
// ("device-sync", when this build has it). SelectShowSession is the route "add-show-to-panel":
// the patch's shows in selection mode; a tap answers the request with the row.
//
//   navigator->push("single-effects-panel", Kelvora::pageUrl("single-effects-panel"),
//                   RouteKind::slideLeft, {{"panelId", 4}});
//
// The parts come from appContainer(), or from the container a test installs. UI thread only.

#include "Pages/Show/Show_Queue/show_queue_page.h"
#include "Pages/Show/editor_requests.h"
#include "Pages/Show/show_list.h"

#include <QObject>
#include <QVariantMap>
#include <memory>

namespace kl {

class ShowChoiceRequest : public QObject, public EditorAnswer<QVariantMap> {
    Q_OBJECT
public:
    explicit ShowChoiceRequest(QObject* parent = nullptr) : QObject(parent) {}
    ~ShowChoiceRequest() override { finishUnanswered(); }
};

class ShowQueueSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(int panelId READ panelId WRITE setPanelId NOTIFY opened)
    Q_PROPERTY(kl::EffectsPanelState* pageState READ pageState NOTIFY opened)
public:
    explicit ShowQueueSession(QObject* parent = nullptr);
    ~ShowQueueSession() override;
    int panelId() const { return _panelId; }
    // The first id above 0 opens the session.
    void setPanelId(int id);
    EffectsPanelState* pageState() const { return _state.get(); }

signals:
    void opened();

private:
    int _panelId = 0;
    std::unique_ptr<EffectsPanelState> _state;
};

class SelectShowSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(int patchId READ patchId WRITE setPatchId NOTIFY opened)
    Q_PROPERTY(QObject* request READ request WRITE setRequest NOTIFY opened)
    Q_PROPERTY(kl::ShowListState* listState READ listState NOTIFY opened)
public:
    explicit SelectShowSession(QObject* parent = nullptr);
    ~SelectShowSession() override;
    int patchId() const { return _patchId; }
    void setPatchId(int id);
    QObject* request() const { return _request; }
    void setRequest(QObject* r);
    ShowListState* listState() const { return _list.get(); }

signals:
    void opened();

private:
    void open();
    int _patchId = 0;
    QPointer<ShowChoiceRequest> _request;
    std::unique_ptr<ShowListState> _list;
};

} // namespace kl
