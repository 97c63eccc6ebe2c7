// One button: a toggle that shows the device's state, or a one-shot action.
import QtQuick
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmSingleButtonCard"
    Item {
        width: parent.width
        height: 75
        RdmCardButton {
            objectName: "singleButton"
            anchors.centerIn: parent
            label: card.cardState.label
            active: card.cardState.active
            enabled: !card.cardState.busy
            onClicked: card.cardState.press(card)
        }
    }
}
