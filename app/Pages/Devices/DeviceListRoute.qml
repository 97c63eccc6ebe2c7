// The route "configuration": the device list.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "deviceListRoute"
    property QtObject state: null
    Component.onCompleted: route.state = DevicePages.listState(route)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: DeviceListPage { pageState: route.state }
    }
}
