// The route "device-configuration" (properties `mac`, the broadcast MAC for every node, and
// `initialTab`).
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "deviceConfigRoute"
    property string mac: ""
    property int initialTab: 0
    property QtObject state: null
    Component.onCompleted: route.state = DevicePages.configState(route, route.mac, route.initialTab)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: DeviceConfigPage { pageState: route.state }
    }
}
