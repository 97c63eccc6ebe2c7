import QtQuick
import QtQuick.Controls
import Kelvora 1.0

// A dialog button: "outlined" (white outline, white label), "filled" (white, label in the
// dialog colour) or "text" (white label only).
AbstractButton {
    id: root
    property string kind: "text"
    property color accent: "white"
    property font labelFont: KLTextStyles.genericButton.font

    implicitHeight: 40
    implicitWidth: Math.max(64, implicitContentWidth + 32)
    hoverEnabled: true

    contentItem: Text {
        text: root.text
        font: root.labelFont
        color: root.kind === "filled" ? root.accent : "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 20
        color: root.kind === "filled" ? "white"
                                      : (root.down ? Qt.rgba(1, 1, 1, 0.18)
                                                   : (root.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"))
        border.width: root.kind === "outlined" ? 1 : 0
        border.color: "white"
        opacity: root.kind === "filled" && root.down ? 0.85 : 1
    }
}
