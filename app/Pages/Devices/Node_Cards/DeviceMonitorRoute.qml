// The route "dravo-monitor": the legacy node's device monitor (property `mac`), its state
// made for the route and gone with it; the page's back arrow and its own closing pop it.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "deviceMonitorRoute"
    property string mac: ""
    property QtObject state: null
    Component.onCompleted: route.state = NodeCardPages.monitorState(route, route.mac)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: DeviceMonitorPage {
            pageState: route.state as DeviceMonitorPageState
            onClosed: NodeCardPages.pop()
        }
    }
}
