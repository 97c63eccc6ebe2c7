// A titled card of the recording pages: the title, its description, and the card's content
// below them.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: card
    property string title: ""
    property string description: ""
    default property alias content: body.data
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: RecordingStyle.secondaryColor

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8
        Label {
            text: card.title
            color: "white"
            font.pixelSize: 18
            font.bold: true
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        Label {
            visible: card.description !== ""
            text: card.description
            color: "#D8C9CA"
            font.pixelSize: 13
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 8
        }
    }
}
