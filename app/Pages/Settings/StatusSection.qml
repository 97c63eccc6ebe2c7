// A card of the status pages, with an optional title row that opens and closes what it holds
// (collapsed at first).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: card
    property string title: ""
    property color titleColor: "white"
    property bool expandable: false
    property bool expanded: !expandable
    default property alias content: body.data
    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: "#2B3136"
    ColumnLayout {
        id: column
        x: 16
        y: 12
        width: card.width - 32
        spacing: 8
        ItemDelegate {
            objectName: card.objectName + "Toggle"
            Layout.fillWidth: true
            visible: card.title !== ""
            enabled: card.expandable
            padding: 0
            implicitHeight: 32
            contentItem: RowLayout {
                Label {
                    Layout.fillWidth: true
                    text: card.title
                    color: card.titleColor
                    font.bold: true
                }
                Label {
                    visible: card.expandable
                    text: card.expanded ? "\u25B4" : "\u25BE"
                    color: card.titleColor
                }
            }
            background: Item {}
            onClicked: card.expanded = !card.expanded
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            visible: card.expanded
            spacing: 6
        }
    }
}
