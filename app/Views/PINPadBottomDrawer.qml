import QtQuick
import Kelvora 1.0

// The four-digit PIN entry sheet; rules in PINPadBottomDrawerState. The digits are never shown.
Item {
    id: root
    objectName: "pinPad"
    property var sheet
    required property PINPadBottomDrawerState contentState
    readonly property PINPadBottomDrawerState pad: contentState

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 16

    Rectangle {
        anchors.fill: parent
        color: KLColors.darkerBlackBackground
        radius: 20
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 20; color: parent.color }
    }

    Column {
        id: column
        width: parent.width

        PadHeader {
            width: parent.width
            title: root.pad.title
            accent: root.pad.accentColor
            onCloseClicked: root.pad.dismiss()
        }
        Rectangle {
            objectName: "pin-display"
            width: parent.width
            height: 60
            color: KLColors.blackBackground
            Row {
                anchors.centerIn: parent
                Repeater {
                    model: root.pad.bubbles
                    Item {
                        id: bubble
                        required property bool modelData
                        required property int index
                        width: 35
                        height: 35
                        Rectangle {
                            objectName: "pin-bubble-" + bubble.index
                            anchors.centerIn: parent
                            width: 15
                            height: 15
                            radius: 7.5
                            border.width: 1
                            border.color: "white"
                            color: bubble.modelData ? "white" : "transparent"
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 12 }
        // Key rows, each centred: the last row holds "0" and the delete key.
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Repeater {
                model: [[1, 2, 3], [4, 5, 6], [7, 8, 9]]
                Row {
                    required property var modelData
                    x: parent ? (parent.width - width) / 2 : 0
                    spacing: 8
                    Repeater {
                        model: parent.modelData
                        PadKey {
                            required property int modelData
                            objectName: "pin-key-" + modelData
                            label: String(modelData)
                            keyEnabled: root.pad.canType
                            onPressed: root.pad.calcButton(modelData)
                        }
                    }
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                PadKey {
                    objectName: "pin-key-0"
                    label: "0"
                    keyEnabled: root.pad.canType
                    onPressed: root.pad.calcButton(0)
                }
                PadKey {
                    objectName: "pin-key-delete"
                    isDelete: true
                    keyEnabled: root.pad.canDelete
                    onPressed: root.pad.deleteButton()
                }
            }
        }
        Item { width: 1; height: 12 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            PadTextButton {
                objectName: "pin-clear"
                label: "CLEAR"
                color: KLColors.blackBackground
                onPressed: root.pad.clear()
            }
            PadTextButton {
                objectName: "pin-enter"
                label: "ENTER"
                color: KLColors.blue
                buttonEnabled: root.pad.canEnter
                onPressed: root.pad.enter()
            }
        }
    }
}
