// Shown in place of a page that could not be built.
import QtQuick

Rectangle {
    objectName: "errorPage"
    property string text: ""
    color: "#0d0f12"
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
