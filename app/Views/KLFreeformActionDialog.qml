import QtQuick
import QtQuick.Controls
import Kelvora 1.0

// A dialog around any content: "Cancel", then the action button when the caller gave one.
KLDialogFrame {
    id: dialog
    objectName: "klFreeformActionDialog"

    ScrollView {
        width: parent.width
        height: Math.min(holder.implicitHeight,
                         (dialog.parent ? dialog.parent.height : 600) * 0.6)
        contentWidth: availableWidth
        clip: true
        Item {
            id: holder
            width: parent.width
            implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0
            height: implicitHeight
            Component.onCompleted: {
                const item = dialog.controller.createContent(holder)
                if (item)
                    item.width = Qt.binding(() => holder.width)
            }
        }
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
            visible: dialog.controller.hasActionButton
            width: visible ? implicitWidth : 0
            accent: dialog.controller.color
            text: dialog.controller.actionLabel
            onClicked: dialog.controller.pressAction()
        }
    ]
}
