// The title bar every sheet of the timeline begins with: the title at the left, a close button
// at the right.
import QtQuick
import QtQuick.Controls

Rectangle {
    id: header
    property string title: ""
    signal closeClicked()

    width: parent ? parent.width : 400
    height: 50
    color: "#1F8CF9"
    Label {
        objectName: "sheetTitle"
        anchors { left: parent.left; leftMargin: 16; right: close.left; verticalCenter: parent.verticalCenter }
        text: header.title
        elide: Text.ElideRight
        font.bold: true
        font.pixelSize: 16
        color: "white"
    }
    ToolButton {
        id: close
        objectName: "sheetCloseButton"
        anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
        text: "\u2715"
        font.pixelSize: 20
        palette.buttonText: "#192732"
        contentItem: Text {
            text: close.text
            font: close.font
            color: "#192732"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: header.closeClicked()
    }
}
