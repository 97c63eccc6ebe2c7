import QtQuick
import Kelvora 1.0

// A tappable chip: blue when selected, greyListItem when not; the objectName is its key.
Rectangle {
    id: root
    property string label
    property bool selected: false
    signal tapped()

    implicitWidth: text.implicitWidth + 20
    implicitHeight: text.implicitHeight + 6
    radius: 12
    color: selected ? KLColors.blue : KLColors.greyListItem
    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        color: KLTextStyles.timeline.color
        font: KLTextStyles.font(12, 400)
    }
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: "white"
        opacity: mouse.pressed ? 0.15 : 0
    }
    MouseArea { id: mouse; anchors.fill: parent; onClicked: root.tapped() }
}
