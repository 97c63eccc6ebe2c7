// The route "single-effects-panel" ({panelId}): the show-queue page over the state its
// session makes for the queue.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "showQueueRoute"

    property int panelId: 0

    ShowQueueSession {
        id: session
        panelId: route.panelId
    }

    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: ShowQueuePage {
            pageState: session.pageState
        }
    }
}
