// The route "single-fader-config" ({request}): the cue editor, the override editor's page
// in cue mode around the cue's channel sliders, over the state its session makes from the
// panel page's request.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../Show_Queue"

Item {
    id: route
    objectName: "queuePlaybackItemFormRoute"

    property var request: null

    QueuePlaybackItemFormSession {
        id: session
        request: route.request
    }

    Rectangle {
        anchors.fill: parent
        color: "#121212"
        visible: session.pageState === null
        BusyIndicator {
            anchors.centerIn: parent
            running: session.errorText === ""
            visible: running
        }
        Label {
            anchors.centerIn: parent
            width: parent.width - 64
            visible: session.errorText !== ""
            text: session.errorText
            color: "white"
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }

    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: OverrideEditorPage {
            pageState: session.pageState
            bodyComponent: Component {
                CueSlidersView {
                    body: session.body
                }
            }
        }
    }
}
