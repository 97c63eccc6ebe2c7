// The battery of a node: an outline with its level band filled (five bands, a bolt while it
// charges), pulsing gently while shown. Without a tint it is blue, red at 25 % or less.
import QtQuick
import Kelvora 1.0

Item {
    id: battery
    property int level: 0
    property bool charging: false
    property color tint: "transparent"
    property real size: 25
    readonly property bool tinted: tint.a > 0
    readonly property color shade: tinted ? tint : (!charging && level <= 25 ? "#E53935" : "#2196F3")
    // The level band the glyph shows: 5 full, 4, 3, 2, 1 nearly empty.
    readonly property int band: level > 90 ? 5 : level > 75 ? 4 : level > 50 ? 3 : level > 25 ? 2 : 1
    width: size
    height: size * 0.56
    SequentialAnimation on opacity {
        loops: Animation.Infinite
        NumberAnimation { from: 0.7; to: 1.0; duration: 2000; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1.0; to: 0.7; duration: 2000; easing.type: Easing.InOutQuad }
    }
    Rectangle {
        id: body
        width: parent.width - 3
        height: parent.height
        radius: 2
        color: "transparent"
        border.color: battery.shade
        border.width: 2
        Rectangle {
            visible: !battery.charging
            x: 3; y: 3
            height: parent.height - 6
            width: (parent.width - 6) * battery.band / 5
            color: battery.shade
        }
        Text {
            visible: battery.charging
            anchors.centerIn: parent
            text: "\u26A1"
            color: battery.shade
            font.pixelSize: parent.height
        }
    }
    Rectangle {
        anchors.left: body.right
        anchors.verticalCenter: body.verticalCenter
        width: 3
        height: parent.height / 2
        color: battery.shade
    }
}
