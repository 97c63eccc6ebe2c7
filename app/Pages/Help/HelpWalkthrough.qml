// A help walkthrough's dialog: one frame at a time with arrows and dots (HelpController).
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../Home"

Item {
    id: help
    objectName: "helpWalkthrough"
    anchors.fill: parent
    property HelpController controller: HelpController {}
    visible: controller.open

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, help.controller.backgroundOpacity)
        MouseArea {
            anchors.fill: parent
        }
    }
    Rectangle {
        id: dialog
        width: Math.min(help.width - 32, 560)
        height: column.height + 32
        anchors.centerIn: parent
        // A frame's offset moves the dialog away from what it points at.
        anchors.horizontalCenterOffset: help.controller.dialogShift.x
        anchors.verticalCenterOffset: help.controller.dialogShift.y
        radius: 16
        color: help.controller.dialogColor
        Column {
            id: column
            x: 20
            y: 16
            width: parent.width - 40
            spacing: 12
            Row {
                width: parent.width
                Text {
                    objectName: "helpTitle"
                    width: parent.width - 36
                    text: help.controller.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 24
                    font.weight: Font.Bold
                    font.underline: true
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 12
                }
                ToolButton {
                    objectName: "helpClose"
                    visible: help.controller.showClose
                    width: 36
                    height: 36
                    contentItem: Image {
                        source: "qrc:/Views/assets/icons/close.svg"
                        sourceSize: Qt.size(36, 36)
                    }
                    onClicked: help.controller.closeHelp()
                }
            }
            Text {
                width: parent.width
                text: help.controller.body
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 16
                wrapMode: Text.Wrap
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                ToolButton {
                    enabled: !help.controller.isFirst
                    opacity: enabled ? 1 : 0.35
                    contentItem: HomeIcon { name: "back" }
                    onClicked: help.controller.goBack()
                }
                Repeater {
                    model: help.controller.frameCount
                    delegate: Rectangle {
                        required property int index
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        radius: 5
                        color: index <= help.controller.currentFrameIndex ? "white" : "transparent"
                        border.color: "white"
                        opacity: index === help.controller.currentFrameIndex ? 1 : 0.5
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -6
                            onClicked: help.controller.jumpTo(index)
                        }
                    }
                }
                ToolButton {
                    objectName: "helpForward"
                    enabled: !help.controller.isLast
                    opacity: enabled ? 1 : 0.35
                    contentItem: HomeIcon { name: "chevron_right" }
                    onClicked: help.controller.goForward()
                }
            }
            Button {
                visible: help.controller.isLast
                anchors.right: parent.right
                text: "Got it!"
                flat: true
                onClicked: help.controller.gotIt()
            }
        }
    }

    // The mini-console's highlighted key: a transparent target exactly over it, above the
    // dialog; its tap presses the real key and moves the walkthrough on.
    MouseArea {
        id: keyTarget
        objectName: "helpKeyTarget"
        readonly property Item keyItem: help.controller.keyHighlight ? help.controller.keyHighlight.keyItem : null
        readonly property point origin: keyItem ? keyItem.mapToItem(help, 0, 0) : Qt.point(0, 0)
        visible: help.controller.open && keyItem !== null
        x: origin.x
        y: origin.y
        width: keyItem ? keyItem.width : 0
        height: keyItem ? keyItem.height : 0
        onClicked: help.controller.tapHighlightedKey()
    }
}
