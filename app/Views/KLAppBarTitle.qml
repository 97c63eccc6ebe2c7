import QtQuick
import Kelvora 1.0

// An app-bar title in the header style that shrinks to fit (down to 14 points) before it is
// cut with an ellipsis.
Item {
    id: root
    property string text
    // A centred title keeps its middle where it was as it shrinks.
    property alias horizontalAlignment: label.horizontalAlignment
    implicitHeight: label.implicitHeight
    clip: true
    TextMetrics { id: metrics; font: KLTextStyles.header.font; text: root.text }
    Text {
        id: label
        objectName: "app-bar-title"
        readonly property real titleScale: KLTextStyles.appBarTitleScale(metrics.advanceWidth, root.width)
        width: root.width / titleScale
        anchors.verticalCenter: parent.verticalCenter
        transformOrigin: Item.Left
        scale: titleScale
        text: root.text
        color: KLTextStyles.header.color
        font: KLTextStyles.header.font
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
