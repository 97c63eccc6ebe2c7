// The device's three RDM error counters, with "Refresh" and "Clear".
import QtQuick
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmCommsStatusCard"
    Column {
        width: parent.width
        spacing: 8
        topPadding: 6
        bottomPadding: 6
        Row {
            width: parent.width
            Repeater {
                model: ["Short\nMessage", "Length\nMismatch", "Checksum\nFail"]
                delegate: Column {
                    required property string modelData
                    required property int index
                    width: parent.width / 3
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        color: KLColors.lightGrey
                        font: KLTextStyles.timeline.font
                    }
                    Text {
                        objectName: "count-" + index
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: card.cardState.counts[index]
                        color: "white"
                        font: KLTextStyles.listTitle.font
                    }
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            RdmCardButton { height: 44; label: "Refresh"; enabled: !card.cardState.busy; onClicked: card.cardState.refresh() }
            RdmCardButton { height: 44; label: "Clear"; enabled: !card.cardState.busy; onClicked: card.cardState.clear() }
        }
    }
}
