#pragma once
// The RDM device page of one RDM device behind one node: the configuration controller loads
// the device's parameters slot by slot, and the page shows each slot as a placeholder, as its
// card from the RDM card registry once read, or as a failed card with "Retry". Basic or all
// cards, a reload, the UID card, and the way to the RDM tools. It closes itself once when its
// node leaves the registry. The page sends nothing itself. UI thread.

#include "Models/Data/node_id.h"
#include "Models/Data/rdm/rdm.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>

namespace kl {

class DiscoveredNodesNotifier;
class RdmConfigController;

class RdmDevicePageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool disconnected READ disconnected NOTIFY nodeChanged)
    Q_PROPERTY(bool advanced READ advanced NOTIFY changed)
    Q_PROPERTY(bool showRdmTools READ showRdmTools NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
public:
    struct Services {
        ProviderContainer* container = nullptr;
        std::function<void()> pop;
        std::function<void(const QString& route, const QVariantMap& properties)> push;
    };
    RdmDevicePageState(NodeId node, RDMUid uid, QString label, Services services,
                       QObject* parent = nullptr);
    ~RdmDevicePageState() override;

    bool disconnected() const;
    bool advanced() const { return _advanced; }
    bool showRdmTools() const { return _showRdmTools; }
    // "Loading RDM data from fixture", "Failed to load RDM data" or "" (the cards show).
    QString status() const;
    double loadProgress() const;
    bool loading() const;
    // In order: {kind: "note" | "uid" | "card" | "skeleton" | "failed", title, pid, text,
    // description (the UID card's information text), component, state}.
    QVariantList cards() const { return _cards; }

    Q_INVOKABLE void toggleAdvanced();
    Q_INVOKABLE void toggleRdmTools();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void retry(int pid);
    Q_INVOKABLE void openRdmTools();
    Q_INVOKABLE void back();

signals:
    void nodeChanged();
    void changed();

private:
    void onRegistry();
    void rebuild();

    NodeId _node;
    RDMUid _uid;
    QString _label;
    Services _s;
    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    std::shared_ptr<RdmConfigController> _config;
    bool _advanced = false;
    bool _showRdmTools = false;
    bool _popScheduled = false;
    QVariantList _cards;
    // A card's state lives as long as the parameter object it was made for is in its slot.
    // A card is made again when its slot holds another object, or when the object gained
    // choices since (the personality's descriptions arrive one by one into the same object).
    struct MadeCard {
        const void* object = nullptr;
        std::size_t choices = 0;
        QVariantMap entry;
    };
    std::map<int, MadeCard> _made;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace kl
