// A few read-only fields, each opening the number pad, saved together; an optional line
// under them and, for the preset status, "Clear Preset".
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../../../Views"

RdmCardFrame {
    id: card
    objectName: "rdmFieldsCard"
    property bool clearButton: false
    // Indexes of fields not shown (the playback's scene field while no scene is chosen).
    property var hiddenFields: []
    property alias headerItems: headerSlot.data
    saveMode: "edit"
    editing: card.cardState.editing
    onSaveClicked: card.cardState.save()
    onEditClicked: card.cardState.startEditing()
    Column {
        id: headerSlot
        width: parent.width
    }
    Grid {
        width: parent.width
        columns: 2
        columnSpacing: 16
        rowSpacing: 22
        topPadding: 14
        Repeater {
            model: card.cardState.fields
            delegate: KLWhiteFormField {
                required property var modelData
                required property int index
                objectName: "field-" + index
                visible: card.hiddenFields.indexOf(index) < 0
                width: (parent.width - 16) / 2
                label: modelData.label
                placeholderText: ""
                text: modelData.text
                readOnly: true
                font: KLTextStyles.timelineBold.font
                Text {
                    anchors.bottom: parent.top
                    text: parent.modelData.label
                    color: KLColors.lightGrey
                    font.pixelSize: 11
                }
                MouseArea { anchors.fill: parent; onClicked: card.cardState.openField(parent.index, card) }
            }
        }
    }
    Text {
        visible: text.length > 0
        text: card.cardState.note
        color: "white"
        font: KLTextStyles.timeline.font
    }
    RdmCardButton {
        objectName: "clearPreset"
        visible: card.clearButton
        height: visible ? 44 : 0
        label: "Clear Preset"
        enabled: !card.cardState.busy
        onClicked: card.cardState.clearPreset()
    }
}
