import QtQuick
import Kelvora 1.0

// Header of the entry sheets: title on the accent colour and a small round close button.
Rectangle {
    id: root
    property string title
    property color accent: KLColors.blue
    signal closeClicked()

    implicitHeight: Math.max(titleText.implicitHeight, 32) + 20
    color: accent
    radius: 20
    // Square the bottom corners: the rounding is for the top of the sheet only.
    Rectangle {
        id: topLeftRadiusHack
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.radius
        color: parent.color
        visible: true
    }

    Text {
        id: titleText
        objectName: "pad-title"
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: closeButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        color: KLTextStyles.timelineBold.color
        font: KLTextStyles.timelineBold.font
        elide: Text.ElideRight
    }

    Rectangle {
        id: closeButton
        objectName: "pad-close"
        width: 32
        height: 32
        radius: 16
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        color: KLColors.textBlue
        KLIcon {
            anchors.centerIn: parent
            width: 18
            height: 18
            name: "close"
            color: KLColors.blackBackground
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.closeClicked()
        }
    }
}
