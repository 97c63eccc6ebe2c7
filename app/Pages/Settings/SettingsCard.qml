// A titled card of the settings page: the title on one line with an information button at
// the right that shows the description, and the rows in a column below.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../Home"

Rectangle {
    id: card
    property string title: ""
    property string description: ""
    property bool infoOpen: false
    default property alias rows: column.data
    width: parent ? parent.width : 400
    height: column.y + column.height + 12
    radius: 12
    color: KLColors.blackBackground

    Text {
        id: heading
        x: 16
        y: 12
        width: parent.width - 72
        text: card.title
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 20
        font.bold: true
        elide: Text.ElideRight
    }
    ToolButton {
        objectName: card.objectName + "-info"
        anchors.right: parent.right
        anchors.rightMargin: 6
        y: 2
        contentItem: HomeIcon {
            name: "info"
            size: 20
        }
        onClicked: card.infoOpen = !card.infoOpen
    }
    Text {
        id: info
        x: 16
        anchors.top: heading.bottom
        anchors.topMargin: visible ? 8 : 0
        width: parent.width - 32
        visible: card.infoOpen
        height: visible ? implicitHeight : 0
        text: card.description
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: KLColors.lightGrey
        font.pixelSize: 13
    }
    Column {
        id: column
        x: 8
        anchors.top: info.bottom
        anchors.topMargin: 8
        width: parent.width - 16
        spacing: 2
    }
}
