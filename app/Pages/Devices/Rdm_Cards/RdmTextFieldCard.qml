// One text typed into a field; Save sends it.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../../../Views"

RdmCardFrame {
    id: card
    objectName: "rdmTextFieldCard"
    saveMode: "edit"
    editing: card.cardState.editing
    onSaveClicked: card.cardState.save()
    onEditClicked: { card.cardState.startEditing(); field.forceActiveFocus() }
    KLWhiteFormField {
        id: field
        objectName: "textField"
        width: parent.width
        label: card.cardState.label
        text: card.cardState.text
        font: KLTextStyles.timelineBold.font
        onTextEdited: card.cardState.edit(text)
    }
}
