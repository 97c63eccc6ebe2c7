// The lock: one button per lock state (the current one active, "Unlocked" first) and
// "Change PIN". Every change asks for the PIN first.
import QtQuick
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmLockCard"
    Flow {
        width: parent.width
        spacing: 10
        topPadding: 10
        bottomPadding: 10
        Repeater {
            model: card.cardState.buttons
            delegate: RdmCardButton {
                required property var modelData
                objectName: "lockState-" + modelData.state
                visible: modelData.label.length > 0
                width: visible ? 160 : 0
                label: modelData.label
                active: card.cardState.lockState === modelData.state
                enabled: !card.cardState.busy
                onClicked: card.cardState.press(modelData.state, card)
            }
        }
        RdmCardButton {
            objectName: "changePin"
            label: "Change PIN"
            enabled: !card.cardState.busy
            onClicked: card.cardState.changePin(card)
        }
    }
}
