// One entry of a timeline sheet: a white 24 px icon and a label across the sheet's width, with
// an optional sign at its right end.
import QtQuick
import QtQuick.Controls

Rectangle {
    id: line
    property string icon: ""
    property color iconColor: "white"
    property string label: ""
    property color textColor: "white"
    property string trailing: ""
    signal clicked()

    width: parent ? parent.width : 400
    height: 56
    color: "#0673E0"
    opacity: enabled ? 1 : 0.4
    Text {
        id: glyph
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        width: 28
        text: line.icon
        color: line.iconColor
        font.pixelSize: 22
        horizontalAlignment: Text.AlignHCenter
    }
    Label {
        anchors { left: glyph.right; leftMargin: 16; right: trail.left; verticalCenter: parent.verticalCenter }
        text: line.label
        color: line.textColor
        font.pixelSize: 15
        elide: Text.ElideRight
    }
    Text {
        id: trail
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        text: line.trailing
        color: "white"
        font.pixelSize: 20
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#22000000" }
    MouseArea {
        anchors.fill: parent
        onClicked: line.clicked()
    }
}
