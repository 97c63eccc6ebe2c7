import QtQuick
import Kelvora 1.0

// The hex colour entry sheet; rules in HexPadBottomDrawerState.
Item {
    id: root
    objectName: "hexPad"
    property var sheet
    required property HexPadBottomDrawerState contentState
    readonly property HexPadBottomDrawerState pad: contentState

    implicitWidth: 460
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
            width: parent.width
            height: 64
            color: KLColors.blackBackground
            Text {
                objectName: "hex-value"
                anchors.centerIn: parent
                width: 150
                horizontalAlignment: Text.AlignHCenter
                text: root.pad.displayText
                color: "white"
                font.family: KLTextStyles.boldWhite.font.family
                font.pixelSize: KLTextStyles.boldWhite.font.pixelSize
                font.weight: KLTextStyles.boldWhite.font.weight
                font.underline: root.pad.untouched
            }
        }
        Item { width: 1; height: 12 }
        // Key rows, each centred: the last row holds "0" and the delete key.
        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Repeater {
                model: [["A", "B", "1", "2", "3"], ["C", "D", "4", "5", "6"], ["E", "F", "7", "8", "9"]]
                Row {
                    required property var modelData
                    x: parent ? (parent.width - width) / 2 : 0
                    spacing: 8
                    Repeater {
                        model: parent.modelData
                        PadKey {
                            required property string modelData
                            objectName: "hex-key-" + modelData
                            label: modelData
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
                    objectName: "hex-key-0"
                    label: "0"
                    keyEnabled: root.pad.canType
                    onPressed: root.pad.calcButton("0")
                }
                PadKey {
                    objectName: "hex-key-delete"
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
                objectName: "hex-clear"
                label: "CLEAR"
                color: KLColors.blackBackground
                onPressed: root.pad.clear()
            }
            PadTextButton {
                objectName: "hex-apply"
                label: root.pad.applyLabel
                color: KLColors.blue
                onPressed: root.pad.apply()
            }
        }
    }
}
