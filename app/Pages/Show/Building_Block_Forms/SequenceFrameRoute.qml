// The routes "create-sequence-frame" and "edit-sequence-frame" ({request}): the sequence editor
// over the page its session makes from the request.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "sequenceFrameRoute"

    property QtObject request: null

    SceneEditorSession {
        id: session
        kind: "sequence"
        request: route.request
    }

    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: SequenceTimelineForm {
            pageState: session.pageState
        }
    }
}
