// The patch pages' button: a filled, rounded background of its own, so it reads as a button on
// every renderer.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

Button {
    id: control
    property color fill: "#7B1FA2"
    property real corner: 6
    flat: true
    topInset: 0
    bottomInset: 0
    Material.foreground: "white"
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: control.corner
        color: !control.enabled ? "#3A3340" : control.down ? Qt.darker(control.fill, 1.3) : control.fill
    }
}
