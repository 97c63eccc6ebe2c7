import QtQuick
import QtQuick.Controls
import Kelvora 1.0

// The frame of every alert dialog: modal, never dismissed by its barrier or by Escape, centred,
// background in the dialog colour, a one-line white title, the content and a button row.
Popup {
    id: root
    font.capitalization: Font.MixedCase
    required property KLDialogController controller
    property string titleText: controller.title
    property bool centeredTitle: false
    property real titleLineHeight: 1.0
    default property alias body: bodyColumn.data
    property alias buttons: buttonRow.data
    property real maxDialogWidth: 560

    modal: true
    focus: true
    // No entry or exit animation: a dialog is there at once and gone at once.
    enter: Transition {}
    exit: Transition {}
    closePolicy: Popup.NoAutoClose
    visible: true
    anchors.centerIn: Overlay.overlay
    padding: 24
    width: Math.min(maxDialogWidth, (parent ? parent.width : 600) - 80)

    Overlay.modal: Rectangle { color: KLColors.modalVeil }

    background: Rectangle {
        objectName: "dialog-background"
        radius: 28
        color: root.controller.color
    }

    contentItem: Column {
        spacing: 16
        Text {
            objectName: "dialog-title"
            width: parent.width
            visible: text.length > 0
            text: root.titleText
            textFormat: Text.PlainText
            color: "white"
            font: KLTextStyles.genericTitle.font
            maximumLineCount: 1
            elide: Text.ElideRight
            lineHeightMode: Text.ProportionalHeight
            lineHeight: root.titleLineHeight
            horizontalAlignment: root.centeredTitle ? Text.AlignHCenter : Text.AlignLeft
        }
        Column {
            id: bodyColumn
            width: parent.width
            spacing: 8
        }
        Row {
            id: buttonRow
            anchors.right: parent.right
            spacing: 8
            visible: children.length > 0
        }
    }
}
