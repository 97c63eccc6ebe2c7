import QtQuick

// A colour palette as the colour pickers show it: round swatches in cells of 50 by 50, four to
// a row (two where the picker lays out side by side). The owner gives the swatches' colours in
// order and turns a tap into hue, saturation and lightness:
//   ColorPaletteGrid { swatches: picker.palette; onSwatchTapped: (i, c) => picker.tapSwatch(i) }
Grid {
    id: root
    property var swatches: []
    // Each swatch is named this followed by its index.
    property string swatchNamePrefix: "swatch-"
    property bool interactive: true
    signal swatchTapped(int index, color swatch)

    columns: 4
    Repeater {
        model: root.swatches
        delegate: Item {
            id: cell
            required property var modelData
            required property int index
            width: 50
            height: 50
            Rectangle {
                objectName: root.swatchNamePrefix + cell.index
                anchors.centerIn: parent
                width: 40
                height: 40
                radius: 20
                color: cell.modelData
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.3)
            }
            TapHandler {
                enabled: root.interactive
                onTapped: root.swatchTapped(cell.index, cell.modelData)
            }
        }
    }
}
