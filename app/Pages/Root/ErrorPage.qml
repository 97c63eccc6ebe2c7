// Shown in place of a page that could not be built.
import QtQuick
import Kelvora 1.0

Rectangle {
    objectName: "errorPage"
    property string text: ""
    color: KLColors.darkerBlackBackground
    Text {
        objectName: "errorPageText"
        anchors.fill: parent
        anchors.margins: 8
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        color: "white"
        font.pixelSize: 18
        text: parent.text
    }
}
