import QtQuick
import Kelvora 1.0

// A bottom-row button of the entry pads ("LIVE", "CLEAR", the apply button).
Rectangle {
    id: root
    property string label
    property color textColor: "white"
    property bool buttonEnabled: true
    signal pressed()

    implicitWidth: Math.max(96, labelText.implicitWidth + 32)
    implicitHeight: labelText.implicitHeight + 16
    radius: 10
    opacity: buttonEnabled ? 1 : 0.5

    Text {
        id: labelText
        anchors.centerIn: parent
        text: root.label
        font: KLTextStyles.timeline.font
        color: root.textColor
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.buttonEnabled
        onClicked: root.pressed()
    }
}
