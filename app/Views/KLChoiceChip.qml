import QtQuick
import Kelvora 1.0

// A tappable chip: blue when selected, greyListItem when not; the objectName is its key.
// A page whose chips have their own look sets the colours, font, radius and border here
// rather than drawing a chip of its own; an optional count follows the label:
//   KLChoiceChip { label: "Washes"; count: "4"; selected: true; onTapped: choose("Washes") }
Rectangle {
    id: root
    property string label
    property bool selected: false
    property color selectedColor: KLColors.blue
    property color unselectedColor: KLColors.greyListItem
    property color labelColor: KLTextStyles.timeline.color
    property color selectedLabelColor: labelColor
    property font labelFont: KLTextStyles.font(12, 400)
    // The label is cut with an ellipsis beyond this width; 0: never cut.
    property real labelMaxWidth: 0
    // Text after the label (a number of items), in its own colours; empty: none.
    property string count: ""
    property color countColor: labelColor
    property color selectedCountColor: countColor
    property real horizontalPadding: 10
    property real verticalPadding: 3
    signal tapped()

    implicitWidth: content.implicitWidth + 2 * horizontalPadding
    implicitHeight: content.implicitHeight + 2 * verticalPadding
    radius: 12
    color: selected ? selectedColor : unselectedColor
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Text {
            id: text
            objectName: "chipLabel"
            text: root.label
            color: root.selected ? root.selectedLabelColor : root.labelColor
            font: root.labelFont
            elide: Text.ElideRight
            width: root.labelMaxWidth > 0 ? Math.min(implicitWidth, root.labelMaxWidth)
                                          : implicitWidth
        }
        Text {
            objectName: "chipCount"
            visible: root.count !== ""
            text: root.count
            color: root.selected ? root.selectedCountColor : root.countColor
            font.family: root.labelFont.family
            font.pixelSize: root.labelFont.pixelSize
            font.bold: true
        }
    }
    // The ripple, on the chip's own corners.
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: "white"
        opacity: mouse.pressed ? 0.15 : 0
    }
    MouseArea { id: mouse; anchors.fill: parent; onClicked: root.tapped() }
}
