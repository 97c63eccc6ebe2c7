// The route "playback-file-details" (property `file`: the recording's row, as the list has it).
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "playbackFileDetailsRoute"
    property var file: ({})
    property QtObject state: null
    Component.onCompleted: route.state = RecordingPages.detailsState(route, route.file)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: PlaybackFileDetailsPage { pageState: route.state }
    }
}
