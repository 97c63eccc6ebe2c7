// The routes "create-show" ({patchId}) and "edit-show" ({show, patchId: 0}): the configure-show
// page over the state its session makes.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "configureShowRoute"

    property var show: ({})
    property int patchId: 0

    ConfigureShowSession {
        id: session
        show: route.show
        patchId: route.patchId
    }

    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: ConfigureShowPage {
            pageState: session.pageState
        }
    }
}
