// A signal glyph as four rising bars: `bars` of them lit, the rest dim; -1 draws the dim
// outline of a signal that is not known.
import QtQuick

Row {
    id: signal
    property int bars: 4
    property color tint: "white"
    property real barWidth: 4
    spacing: 2
    Repeater {
        model: 4
        Rectangle {
            required property int index
            anchors.bottom: parent.bottom
            width: signal.barWidth
            height: signal.barWidth * (index + 2)
            radius: 1
            color: index < signal.bars ? signal.tint : "transparent"
            border.width: index < signal.bars ? 0 : 1
            border.color: Qt.rgba(signal.tint.r, signal.tint.g, signal.tint.b, signal.bars < 0 ? 0.8 : 0.3)
        }
    }
}
