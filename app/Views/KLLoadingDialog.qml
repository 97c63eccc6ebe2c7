import QtQuick
import QtQuick.Controls
import Kelvora 1.0

// The progress dialog: no buttons; its owner closes it when the work ends.
KLDialogFrame {
    id: dialog
    objectName: "klLoadingDialog"
    centeredTitle: true
    titleLineHeight: 1.5

    Column {
        width: parent.width
        spacing: 13
        BusyIndicator {
            id: spinner
            objectName: "dialog-progress"
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
            contentItem: Item {
                implicitWidth: 40
                implicitHeight: 40
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: 4
                    border.color: "white"
                }
                Rectangle {
                    id: arc
                    width: 10
                    height: 10
                    radius: 5
                    x: parent.width / 2 - 5
                    y: -3
                    color: Qt.rgba(dialog.controller.color.r, dialog.controller.color.g,
                                   dialog.controller.color.b, 128 / 255)
                }
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 1200
                    loops: Animation.Infinite
                    running: spinner.running
                }
            }
        }
        Text {
            objectName: "dialog-message"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.controller.message
            textFormat: Text.PlainText
            color: KLTextStyles.whiteButton.color
            font: KLTextStyles.whiteButton.font
            wrapMode: Text.Wrap
        }
    }
}
