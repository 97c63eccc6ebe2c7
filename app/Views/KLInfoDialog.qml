import QtQuick
import Kelvora 1.0

// The information dialog: message and one "Continue" button.
KLDialogFrame {
    id: dialog
    objectName: "klInfoDialog"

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
            kind: "text"
            text: dialog.controller.closeLabel
            onClicked: dialog.controller.pressClose()
        }
    ]
}
