// One integer: a read-only field that opens the number pad; Save sends it.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../../../Views"

RdmCardFrame {
    id: card
    objectName: "rdmNumberCard"
    saveMode: "edit"
    editing: card.cardState.editing
    onSaveClicked: card.cardState.save()
    onEditClicked: card.cardState.openPad(card)
    KLWhiteFormField {
        objectName: "numberField"
        width: parent.width
        label: card.cardState.label
        text: card.cardState.text
        readOnly: true
        font: KLTextStyles.timelineBold.font
        MouseArea { anchors.fill: parent; onClicked: card.cardState.openPad(card) }
    }
}
