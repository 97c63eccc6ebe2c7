#include "Pages/Devices/Node_Cards/node_card_pages.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Pages/Devices/Node_Cards/device_monitor_page.h"
#include "Pages/Devices/Node_Cards/ez_animation_player.h"
#include "Pages/Devices/Node_Cards/node_card_dialogs.h"
#include "Pages/Devices/Node_Cards/recording_controls_card.h"
#include "Providers/core/state_container.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"

#include <QFile>
#include <QtQml>
#include <map>

namespace kl {

namespace {
std::map<QString, std::weak_ptr<RecorderButtonState>>& recorderStates() {
    static std::map<QString, std::weak_ptr<RecorderButtonState>> states;
    return states;
}
} // namespace

QUrl nodeCardPageUrl(const QString& route) {
    static const std::map<QString, QString> files{
        {QStringLiteral("dravo-monitor"),
         QStringLiteral("Pages/Devices/Node_Cards/DeviceMonitorRoute.qml")},
        {QStringLiteral("ez-animation-maker"),
         QStringLiteral("Pages/Devices/Node_Cards/EzAnimationRoute.qml")},
    };
    auto it = files.find(route);
    if (it == files.end()) return {};
    const QString path = QStringLiteral(":/") + it->second;
    return QFile::exists(path) ? QUrl(QStringLiteral("qrc") + path) : QUrl();
}

void pushNodeCardPage(const QString& route, const QVariantMap& properties) {
    auto* nav = AppNavigator::instance();
    const QUrl url = nodeCardPageUrl(route);
    if (nav && !url.isEmpty()) nav->push(route, url, RouteKind::swipeable, properties);
}

void shareRecorderState(const Mac& mac, std::shared_ptr<RecorderButtonState> state) {
    auto& states = recorderStates();
    // Forget the states whose cards are gone.
    for (auto it = states.begin(); it != states.end();)
        it = it->second.expired() ? states.erase(it) : std::next(it);
    states[mac.toString()] = state;
}

std::shared_ptr<RecorderButtonState> sharedRecorderState(const Mac& mac) {
    auto& states = recorderStates();
    auto it = states.find(mac.toString());
    return it == states.end() ? nullptr : it->second.lock();
}

class NodeCardPagesObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The monitor page's state with dialogs of its own; both belong to `owner` (the route).
    Q_INVOKABLE QObject* monitorState(QObject* owner, const QString& mac) {
        auto* dialogs = new NodeCardDialogs(owner);
        const Mac m = Mac::tryParse(mac).value_or(Mac::broadcast);
        ProviderContainer& c = appContainer();
        return new DeviceMonitorPageState(NodeCardServices::fromContainer(c, dialogs),
                                          c.read(dmxOutputProvider), m, sharedRecorderState(m),
                                          owner);
    }
    // The animation player's state for the node `mac`; it belongs to `owner` (the route).
    Q_INVOKABLE QObject* animationState(QObject* owner, const QString& mac) {
        ProviderContainer& c = appContainer();
        return new EzAnimationPlayerState(c.read(discoveredNodesProvider),
                                          c.read(dmxOutputProvider),
                                          Mac::tryParse(mac).value_or(Mac::broadcast), owner);
    }
    Q_INVOKABLE void pop() {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    }
};

static void registerNodeCardPages() {
    qmlRegisterUncreatableType<EzAnimationPlayerState>("Kelvora", 1, 0, "EzAnimationPlayerState",
                                                       "made by the player's route");
    qmlRegisterSingletonType<NodeCardPagesObject>(
        "Kelvora", 1, 0, "NodeCardPages",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new NodeCardPagesObject; });
}
KL_REGISTER_QML(registerNodeCardPages)

} // namespace kl

#include "node_card_pages.moc"
