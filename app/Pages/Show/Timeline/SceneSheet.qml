// The scene sheet: a modal sheet at the bottom of the timeline page with a title bar (the
// scene's name, or what is being added, and a close button) and one row per entry. Entries
// whose editor this build lacks are dimmed; a tap on one says so. A tap outside closes it.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

Item {
    id: sheet
    objectName: "sceneSheet"
    required property SceneSheetState sheetState
    property color primaryColor: "#1F8CF9"
    property color secondaryColor: "#0673E0"
    signal dismissed()

    Rectangle {
        objectName: "sceneSheetBarrier"
        anchors.fill: parent
        color: "#80000000"
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.dismissed()
        }
    }

    Rectangle {
        id: panel
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        anchors.leftMargin: Math.max(0, (parent.width - 640) / 2)
        anchors.rightMargin: anchors.leftMargin
        height: Math.min(parent.height * 0.8, 50 + list.contentHeight)
        color: sheet.secondaryColor
        // Taps on the panel stay on it.
        MouseArea { anchors.fill: parent }

        Rectangle {
            id: titleBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 50
            color: sheet.primaryColor
            Label {
                objectName: "sceneSheetTitle"
                anchors { left: parent.left; right: closeButton.left; verticalCenter: parent.verticalCenter; leftMargin: 16 }
                text: sheet.sheetState.title
                elide: Text.ElideRight
                font.bold: true
                font.pixelSize: 16
                color: "white"
            }
            ToolButton {
                id: closeButton
                objectName: "sceneSheetClose"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                text: "\u2715"
                font.pixelSize: 20
                palette.buttonText: "#081016"
                onClicked: sheet.sheetState.close()
            }
        }

        ListView {
            id: list
            objectName: "sceneSheetEntries"
            anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
            clip: true
            interactive: contentHeight > height
            model: sheet.sheetState.entries
            delegate: Rectangle {
                id: entry
                required property int index
                required property var modelData
                objectName: "sceneSheetEntry-" + index
                width: list.width
                height: 52
                color: tap.pressed ? Qt.darker(sheet.secondaryColor, 1.2) : sheet.secondaryColor
                opacity: entry.modelData.available ? 1 : 0.45
                Text {
                    id: icon
                    anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                    width: 24
                    horizontalAlignment: Text.AlignHCenter
                    text: entry.modelData.icon
                    rotation: entry.modelData.turned ? 90 : 0
                    color: "white"
                    font.pixelSize: 22
                }
                Label {
                    anchors { left: icon.right; leftMargin: 16; right: parent.right; verticalCenter: parent.verticalCenter }
                    text: entry.modelData.label
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 16
                }
                MouseArea {
                    id: tap
                    anchors.fill: parent
                    onClicked: sheet.sheetState.tap(entry.index)
                }
            }
        }
    }
}
