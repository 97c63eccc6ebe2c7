import QtQuick
import Kelvora 1.0

// "Build-A-Namation": the animation configurator with Save and Cancel.
KLDialogFrame {
    id: dialog
    objectName: "klAnimationConfigurationDialog"
    maxDialogWidth: parent ? parent.width : 900

    Item {
        id: holder
        width: parent.width
        height: Math.min(520, (dialog.parent ? dialog.parent.height : 700) - 220)
        Component.onCompleted: {
            const item = dialog.controller.createContent(holder)
            if (item) {
                item.width = Qt.binding(() => holder.width)
                item.height = Qt.binding(() => holder.height)
            }
        }
    }

    buttons: [
        KLDialogButton {
            objectName: "dialog-action"
            kind: "text"
            text: dialog.controller.actionLabel
            onClicked: dialog.controller.pressAction()
        },
        KLDialogButton {
            objectName: "dialog-close"
            kind: "text"
            text: dialog.controller.closeLabel
            onClicked: dialog.controller.pressClose()
        }
    ]
}
