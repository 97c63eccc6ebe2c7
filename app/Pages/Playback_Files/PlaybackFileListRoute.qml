// The route "playback-file-list" (property `mac`: the node to choose first).
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "playbackFileListRoute"
    property string mac: ""
    property QtObject state: null
    Component.onCompleted: route.state = RecordingPages.listState(route, route.mac)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: PlaybackFileListPage { pageState: route.state }
    }
}
