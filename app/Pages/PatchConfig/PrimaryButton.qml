// The filled purple button of the configure pages' bottom bars; a busy circle in place of its
// text while work runs.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

Button {
    id: root
    property bool busy: false
    property color fill: KLColors.purple
    font.pixelSize: 18
    contentItem: Label {
        text: root.busy ? "" : root.text
        font: root.font
        color: root.enabled ? "white" : "#9e9e9e"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 48
        radius: 6
        color: root.enabled ? (root.down ? Qt.darker(root.fill, 1.2) : root.fill) : "#3a3a3a"
    }
    BusyIndicator {
        anchors.centerIn: parent
        height: parent.height - 12
        width: height
        visible: root.busy
        running: visible
    }
}
