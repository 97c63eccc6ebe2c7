// The route "create-playback-file" (no properties: the node is chosen on the page).
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "recordNewPlaybackFileRoute"
    property QtObject state: null
    Component.onCompleted: route.state = RecordingPages.recordState(route)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: RecordNewPlaybackFilePage { pageState: route.state }
    }
}
