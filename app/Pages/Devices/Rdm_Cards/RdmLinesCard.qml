// Lines of what the device reported, and at most one button under them.
import QtQuick
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmLinesCard"
    Column {
        width: parent.width
        spacing: 2
        topPadding: 6
        bottomPadding: 6
        Repeater {
            model: card.cardState.lines
            delegate: Text {
                required property string modelData
                text: modelData
                color: "white"
                font: KLTextStyles.timeline.font
            }
        }
        RdmCardButton {
            visible: card.cardState.actionLabel.length > 0
            height: visible ? 44 : 0
            label: card.cardState.actionLabel
            enabled: !card.cardState.busy
            onClicked: card.cardState.action()
        }
    }
}
