// The route "dravo-recording-cards" (property `mac`; empty: every node, the broadcast card).
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "dravoRecordingCardsRoute"
    property string mac: ""
    property QtObject state: null
    Component.onCompleted: route.state = RecordingPages.cardsState(route, route.mac)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: DravoRecordingCardsPage { pageState: route.state }
    }
}
