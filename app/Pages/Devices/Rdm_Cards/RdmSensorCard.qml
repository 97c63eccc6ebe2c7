// One sensor: its present, lowest, highest and recorded values, and "RECORD".
import QtQuick
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmSensorCard"
    Column {
        width: parent.width
        spacing: 8
        topPadding: 6
        bottomPadding: 6
        Row {
            width: parent.width
            Repeater {
                model: ["Present\nValue", "Lowest\nValue", "Highest\nValue", "Recorded\nValue"]
                delegate: Column {
                    required property string modelData
                    required property int index
                    width: parent.width / 4
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        color: KLColors.lightGrey
                        font: KLTextStyles.timeline.font
                    }
                    Text {
                        objectName: "sensorValue-" + index
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: card.cardState.values[index] !== undefined ? card.cardState.values[index] : ""
                        color: "white"
                        font: KLTextStyles.listTitle.font
                    }
                }
            }
        }
        RdmCardButton {
            anchors.horizontalCenter: parent.horizontalCenter
            height: 44
            label: "RECORD"
            enabled: !card.cardState.busy
            onClicked: card.cardState.record()
        }
    }
}
