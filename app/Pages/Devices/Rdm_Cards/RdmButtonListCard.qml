// Choose one value of a list: one button per value, the device's current one active.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmButtonListCard"
    Flow {
        width: parent.width
        spacing: 10
        topPadding: 10
        bottomPadding: 10
        Repeater {
            model: card.cardState.buttons
            delegate: RdmCardButton {
                required property var modelData
                objectName: "choice-" + modelData.key
                visible: modelData.label.length > 0
                width: visible ? implicitWidth : 0
                label: modelData.label
                active: card.cardState.selected === modelData.key
                pending: card.cardState.pending === modelData.key
                enabled: !card.cardState.busy
                onClicked: card.cardState.press(modelData.key)
            }
        }
    }
}
