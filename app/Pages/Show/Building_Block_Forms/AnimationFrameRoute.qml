// The routes "create-animation-frame" and "edit-animation-frame" ({request}): the animation editor
// over the page its session makes from the request.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "animationFrameRoute"

    property QtObject request: null

    SceneEditorSession {
        id: session
        kind: "animation"
        request: route.request
    }

    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: AnimationTimelineForm {
            pageState: session.pageState
        }
    }
}
