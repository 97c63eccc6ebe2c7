// The route "upload-status": the upload status page over the application's container.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "uploadStatusRoute"
    property QtObject state: null
    Component.onCompleted: route.state = StatusPages.uploadStatusState(route)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: UploadStatusPage { pageState: route.state }
    }
}
