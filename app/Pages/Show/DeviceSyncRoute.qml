// The route "device-sync" ({showId}): the device sync list of the show.
import QtQuick
import Kelvora 1.0
import "Timeline"

Item {
    id: route
    objectName: "deviceSyncRoute"
    property int showId: 0
    // Optional: the fixtures to list, from the opener (a DeviceSyncFixtures).
    property QtObject fixtures: null

    DeviceSyncSession {
        id: session
        showId: route.showId
        fixtures: route.fixtures
    }
    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: TimelineDeviceSyncList { pageState: session.pageState }
    }
}
