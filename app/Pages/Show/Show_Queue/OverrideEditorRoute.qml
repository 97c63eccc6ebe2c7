// The route "create-custom-override" ({request}): the override editor over the state its
// session makes from the show-queue page's request.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "overrideEditorRoute"

    property var request: null

    OverrideEditorSession {
        id: session
        request: route.request
    }

    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: OverrideEditorPage {
            pageState: session.pageState
        }
    }
}
