// The route "play-show": opens a session for the show of its list row (`show`: id and name)
// and shows the play-show page once the session has made the page's state.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "playShowRoute"

    property var show: ({})

    PlayShowSession {
        id: session
        show: route.show
    }

    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: PlayShowPage {
            pageState: session.pageState
        }
    }
}
