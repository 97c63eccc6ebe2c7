// The button look of the RDM cards: rounded, a 3-wide border, the active colours while it
// shows the current value.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

Rectangle {
    id: button
    property string label
    property bool active: false
    property bool pending: false
    signal clicked()

    implicitWidth: Math.max(110, labelText.implicitWidth + 28)
    implicitHeight: 55
    radius: 10
    border.width: 3
    color: active ? KLColors.blue : (pending ? KLColors.darkGrey : KLColors.greyListItem)
    border.color: active ? KLColors.textBlue : (pending ? KLColors.blue : KLColors.darkGrey)
    opacity: enabled ? 1 : 0.5

    Text {
        id: labelText
        anchors.centerIn: parent
        text: button.label
        color: "white"
        font.family: KLTextStyles.listTitle.font.family
        font.pixelSize: 15
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    ToolTip.visible: area.containsMouse && button.label.length > 0
    ToolTip.text: button.label
}
