import QtQuick
import Kelvora 1.0

// The confirmation dialog: close button (outlined) then the action button (filled white).
KLDialogFrame {
    id: dialog
    objectName: "klActionDialog"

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
        KLDialogButton {
            objectName: "dialog-close"
            kind: "outlined"
            text: dialog.controller.closeLabel
            onClicked: dialog.controller.pressClose()
        },
        KLDialogButton {
            objectName: "dialog-action"
            kind: "filled"
            accent: dialog.controller.color
            text: dialog.controller.actionLabel
            onClicked: dialog.controller.pressAction()
        }
    ]
}
