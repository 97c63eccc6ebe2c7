// "Show Button": a show button's options, from its name down to "Delete". Each choice is saved
// at once and the sheet follows the saved button. It lays out what ShowButtonOptionsState holds.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"
import "../Show_Queue"

Rectangle {
    id: sheet
    objectName: "showButtonOptionsSheet"
    required property ShowButtonOptionsState sheetState
    property real maxHeight: 640
    // The name field's text, saved by the layer when the sheet closes.
    readonly property string nameText: nameField.text

    color: "#101010"
    radius: 16
    implicitWidth: 560
    implicitHeight: Math.min(sheet.maxHeight, body.implicitHeight + 32)
    Material.theme: Material.Dark

    component OptionRow: ItemDelegate {
        background: KLLineBackground { control: optionRow }
        id: optionRow
        property string subtitle: ""
        property color tone: "white"
        Layout.fillWidth: true
        contentItem: ColumnLayout {
            spacing: 0
            Label { text: optionRow.text; color: optionRow.tone }
            Label {
                visible: text !== ""
                text: optionRow.subtitle
                color: "#9E9E9E"
            }
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: body
            width: parent.width
            spacing: 4

            Label {
                text: "Show Button"
                font.pixelSize: 20
                font.bold: true
                color: "white"
            }
            TextField {
                id: nameField
                objectName: "showOptionsName"
                Layout.fillWidth: true
                placeholderText: "Name"
                text: sheet.sheetState.name
                onAccepted: sheet.sheetState.submitName(text)
            }

            ShowPlaybackOptions {
                Layout.fillWidth: true
                playMode: sheet.sheetState.playMode
                endHold: sheet.sheetState.endHold
                stepJump: sheet.sheetState.stepJump
                stepText: sheet.sheetState.stepText
                frameTimeMs: sheet.sheetState.frameTimeMs
                playbackSubtitle: sheet.sheetState.playbackSubtitle
                endSubtitle: sheet.sheetState.endSubtitle
                stepSubtitle: sheet.sheetState.stepSubtitle
                lengthSubtitle: sheet.sheetState.lengthSubtitle
                onModeChosen: mode => sheet.sheetState.setPlayMode(mode)
                onEndHoldChosen: hold => sheet.sheetState.setEndHold(hold)
                onStepJumpChosen: jump => sheet.sheetState.setStepJump(jump)
                onStepLengthSubmitted: text => sheet.sheetState.submitStepLength(text)
            }

            MenuSeparator { Layout.fillWidth: true }
            OptionRow {
                objectName: "showOptionsChangeShow"
                text: "Change Show"
                onClicked: sheet.sheetState.changeShow()
            }
            OptionRow {
                objectName: "showOptionsCategory"
                text: "Change Category"
                subtitle: sheet.sheetState.category
                onClicked: sheet.sheetState.openCategory()
            }
            OptionRow {
                objectName: "showOptionsStyle"
                text: "Edit Style"
                subtitle: "Color, icon and size"
                onClicked: sheet.sheetState.openStyle()
            }
            OptionRow {
                objectName: "showOptionsDelete"
                text: "Delete"
                tone: "#EF5350"
                onClicked: sheet.sheetState.deleteButton()
            }
        }
    }

    // "Category": a name of its own or one of the panel's; nothing changes on "Cancel".
    Dialog {
        id: categoryDialog
        objectName: "showCategoryDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        closePolicy: Popup.NoAutoClose
        title: "Category"
        width: 400
        visible: sheet.sheetState.categoryOpen
        Material.background: "black"
        background: Rectangle { color: "black"; radius: 12 }
        onVisibleChanged: if (visible) categoryField.text = sheet.sheetState.category
        function save() { sheet.sheetState.saveCategory(categoryField.text) }
        contentItem: ColumnLayout {
            spacing: 8
            TextField {
                id: categoryField
                objectName: "showCategoryField"
                Layout.fillWidth: true
                placeholderText: "Category name"
                inputMethodHints: Qt.ImhPreferUppercase
                onAccepted: categoryDialog.save()
            }
            Label {
                visible: sheet.sheetState.categories.length > 0
                text: "Existing"
                color: "#9E9E9E"
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: sheet.sheetState.categories
                    // The category the field holds is marked by a blue border, not a fill.
                    delegate: KLChoiceChip {
                        required property string modelData
                        objectName: "showCategoryChip_" + modelData
                        label: modelData
                        border.color: KLColors.blue
                        border.width: categoryField.text === modelData ? 1.5 : 0
                        onTapped: categoryField.text = modelData
                    }
                }
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "showCategoryCancel"
                text: "Cancel"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "showCategorySave"
                text: "Save"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            onAccepted: categoryDialog.save()
            onRejected: sheet.sheetState.cancelCategory()
        }
    }

    StylePickerDialog {
        pickerState: sheet.sheetState.style
        visible: sheet.sheetState.style !== null
        onSaved: sheet.sheetState.saveStyle()
        onCancelled: sheet.sheetState.cancelStyle()
    }
}
