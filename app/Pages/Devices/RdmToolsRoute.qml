// The route "rdm-tools" (properties `mac`, `transport` of the node, `uid` as its 48-bit value
// in decimal, `label` of the device).
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "rdmToolsRoute"
    property string mac: ""
    property int transport: 0
    property string uid: "0"
    property string label: "RDM Device"
    property QtObject state: null
    Component.onCompleted: route.state = DevicePages.rdmToolsState(route, route.mac, route.transport,
                                                                   route.uid, route.label)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: RdmToolsPage { pageState: route.state }
    }
}
