// The verified badge: a seal with a check mark, purple on the dark rows, white on the purple
// title bar (`light`).
import QtQuick

Item {
    id: badge
    property bool light: false
    property int size: 26
    objectName: "verifiedBadge"
    implicitWidth: size
    implicitHeight: size
    Accessible.name: "Verified"
    Image {
        anchors.fill: parent
        sourceSize.width: badge.size * 2
        sourceSize.height: badge.size * 2
        source: badge.light ? "icons/verified.svg" : "icons/verified_purple.svg"
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
