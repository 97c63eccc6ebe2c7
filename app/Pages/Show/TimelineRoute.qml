// The route "single-show" ({show: {id, name}}, or {showId} from the home page's card): the
// timeline page over the state its session makes.
import QtQuick
import Kelvora 1.0
import "Timeline"

Item {
    id: route
    objectName: "timelineRoute"

    property var show: ({})
    property int showId: 0

    TimelineSession {
        id: session
        show: route.show
        showId: route.showId
    }

    Loader {
        anchors.fill: parent
        active: session.pageState !== null
        sourceComponent: TimelinePage {
            pageState: session.pageState
        }
    }
}
