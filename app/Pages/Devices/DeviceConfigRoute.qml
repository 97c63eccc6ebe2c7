// The route "device-configuration": a node's configuration page (properties `mac`, the
// broadcast MAC for every node, and `initialTab`), or, with `uid` set, the RDM device page of
// that device behind the node (`transport` of the node, `label` of the device).
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "deviceConfigRoute"
    property string mac: ""
    property int initialTab: 0
    property string uid: ""
    property int transport: 0
    property string label: "RDM Device"
    property QtObject state: null
    Component.onCompleted: route.state = route.uid !== ""
        ? DevicePages.rdmDeviceState(route, route.mac, route.transport, route.uid, route.label)
        : DevicePages.configState(route, route.mac, route.initialTab)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: route.uid !== "" ? rdmPage : nodePage
    }
    Component {
        id: nodePage
        DeviceConfigPage { pageState: route.state as DeviceConfigPageState }
    }
    Component {
        id: rdmPage
        RdmDevicePage { pageState: route.state as RdmDevicePageState }
    }
}
