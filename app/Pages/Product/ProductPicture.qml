// A product's round picture. A product without a picture, or one whose picture cannot be
// loaded, shows a light in the circle rather than an empty disc.
import QtQuick
import Kelvora 1.0

Rectangle {
    id: root
    property string source: ""
    readonly property bool pictureShown: picture.status === Image.Ready
    radius: width / 2
    color: KLColors.purple
    clip: true
    Image {
        id: picture
        objectName: "productImage"
        anchors.fill: parent
        visible: root.pictureShown
        source: root.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
    Rectangle {
        objectName: "productPlaceholder"
        visible: !root.pictureShown
        anchors.centerIn: parent
        width: parent.width - 6
        height: width
        radius: width / 2
        color: KLColors.darkPurple
        border.color: KLColors.textPurple
        border.width: Math.max(1, parent.width / 60)
        KLIcon {
            anchors.centerIn: parent
            width: parent.width * 0.55
            height: width
            name: "lightbulb_outline"
            color: "white"
        }
    }
}
