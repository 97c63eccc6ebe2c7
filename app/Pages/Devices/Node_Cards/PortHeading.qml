// The heading above one port's cards: "Port N", with a divider above all but the first.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

ColumnLayout {
    id: heading
    property var cardState
    spacing: 4
    Rectangle {
        visible: heading.cardState && heading.cardState.divider
        Layout.fillWidth: true
        Layout.topMargin: 8
        height: 1
        color: "#4a4f5b"
    }
    Label {
        objectName: "portHeading"
        text: heading.cardState ? heading.cardState.text : ""
        font.pixelSize: 20
        font.bold: true
        color: "white"
        Material.theme: Material.Dark
        Layout.leftMargin: 8
        Layout.topMargin: 6
    }
}
