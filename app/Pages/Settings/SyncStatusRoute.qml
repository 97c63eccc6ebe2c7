// The route "sync-status": the sync status page over the application's container.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "syncStatusRoute"
    property QtObject state: null
    Component.onCompleted: route.state = StatusPages.syncStatusState(route)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: SyncStatusPage { pageState: route.state }
    }
}
