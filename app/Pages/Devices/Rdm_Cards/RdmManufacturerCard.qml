// A maker's own parameter: the control its description calls for; Save sends a number or a
// text, the toggle sends at once.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../../../Views"

RdmCardFrame {
    id: card
    objectName: "rdmManufacturerCard"
    saveMode: "save"
    onSaveClicked: card.cardState.save()
    KLWhiteFormField {
        visible: card.cardState.control === "number" || card.cardState.control === "text"
        width: parent.width
        label: "Value"
        suffix: card.cardState.unit
        text: card.cardState.text
        readOnly: card.cardState.control === "number"
        font: KLTextStyles.timelineBold.font
        onTextEdited: card.cardState.edit(text)
        MouseArea {
            anchors.fill: parent
            enabled: card.cardState.control === "number"
            onClicked: card.cardState.openPad(card)
        }
    }
    RdmCardButton {
        visible: card.cardState.control === "toggle"
        height: visible ? 55 : 0
        label: card.cardState.toggleValue ? "True" : "False"
        active: card.cardState.toggleValue
        enabled: !card.cardState.busy
        onClicked: card.cardState.toggle()
    }
    Text {
        visible: card.cardState.control === "readonly"
        text: card.cardState.valueText + (card.cardState.unit.length > 0 ? " " + card.cardState.unit : "")
        color: "white"
        font: KLTextStyles.timeline.font
    }
}
