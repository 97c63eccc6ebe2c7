// The routes "create-fade-frame" and "edit-fade-frame" ({request}): the fade editor
// over the page its session makes from the request.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "fadeFrameRoute"

    property QtObject request: null

    SceneEditorSession {
        id: session
        kind: "fade"
        request: route.request
    }

    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: FadeTimelineForm {
            pageState: session.pageState
        }
    }
}
