// The route of the color scene editor: its session adopts the opener's "request" and makes the
// page's state; the page draws it.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "colorEditorRoute"

    property QtObject request: null

    SceneEditorSession {
        id: session
        kind: "color"
        request: route.request
    }

    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: ColorTimelineForm {
            pageState: session.pageState
        }
    }
}
