import QtQuick
import Kelvora 1.0

// The sync-conflict choice: one text button per action, then "Cancel".
KLDialogFrame {
    id: dialog
    objectName: "klMultipleActionDialog"

    Text {
        objectName: "dialog-message"
        width: parent.width
        text: dialog.controller.message
        textFormat: Text.PlainText
        color: "white"
        font: KLTextStyles.timeline.font
        wrapMode: Text.Wrap
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.5
    }

    buttons: [
        Repeater {
            model: dialog.controller.buttonLabels
            KLDialogButton {
                required property int index
                required property string modelData
                objectName: "dialog-button-" + index
                kind: "text"
                text: modelData
                onClicked: dialog.controller.pressButton(index)
            }
        },
        KLDialogButton {
            objectName: "dialog-close"
            kind: "text"
            text: dialog.controller.closeLabel
            onClicked: dialog.controller.pressClose()
        }
    ]
}
