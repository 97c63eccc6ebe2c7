// The route "queue-playback-panel" ({panelId}): the panel page over the state its session
// makes for the panel.
import QtQuick
import Kelvora 1.0

// A focus scope, so that the keyboard focus the navigator gives the route reaches the page.
FocusScope {
    id: route
    objectName: "queuePlaybackRoute"

    property int panelId: 0

    QueuePlaybackSession {
        id: session
        panelId: route.panelId
    }

    Loader {
        anchors.fill: parent
        focus: true
        active: session.pageState !== null
        sourceComponent: QueuePlaybackPage {
            pageState: session.pageState
        }
    }
}
