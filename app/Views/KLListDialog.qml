import QtQuick
import QtQuick.Controls
import Kelvora 1.0

// A picker: one 55-high button per item, colours alternating first / second, 8 px gaps.
KLDialogFrame {
    id: dialog
    objectName: "klListDialog"
    // The list dialog's background is its second colour.
    background: Rectangle {
        objectName: "dialog-background"
        radius: 28
        color: dialog.controller.secondColor
    }
    maxDialogWidth: parent ? parent.width : 800

    ListView {
        objectName: "dialog-list"
        width: parent.width
        height: (dialog.parent ? dialog.parent.height : 600) * 0.34
        clip: true
        model: dialog.controller.items
        topMargin: 8
        leftMargin: 8
        rightMargin: 8
        bottomMargin: 8
        delegate: Item {
            id: row
            required property int index
            required property string modelData
            width: ListView.view.width - 16
            height: 55 + 8
            AbstractButton {
                objectName: "list-item-" + row.index
                width: parent.width
                height: 55
                onClicked: dialog.controller.pressItem(row.index)
                background: Rectangle {
                    radius: 10
                    color: row.index % 2 === 0 ? dialog.controller.color : dialog.controller.secondColor
                }
                contentItem: Text {
                    text: row.modelData
                    color: "white"
                    font: KLTextStyles.font(21, 400)
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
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
