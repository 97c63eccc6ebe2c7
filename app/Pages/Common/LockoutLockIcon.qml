// A small padlock drawn from shapes (no font glyph needed): a shackle over a body. `open`
// draws the outline only.
import QtQuick

Item {
    id: icon
    property color color: "white"
    property bool outline: false
    implicitWidth: 18
    implicitHeight: 20
    Rectangle {
        x: icon.width * 0.22
        width: icon.width * 0.56
        height: icon.height * 0.6
        radius: width / 2
        color: "transparent"
        border.color: icon.color
        border.width: Math.max(1.5, icon.width * 0.12)
    }
    Rectangle {
        y: icon.height * 0.42
        width: icon.width
        height: icon.height * 0.58
        radius: 2
        color: icon.outline ? "transparent" : icon.color
        border.color: icon.color
        border.width: icon.outline ? Math.max(1.5, icon.width * 0.1) : 0
    }
}
