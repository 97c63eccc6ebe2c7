// The title bar of an information page: a back button at the left (the menu bubble sits
// beside it) and the centred title.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../Home"

Rectangle {
    id: bar
    property string title: ""
    property color barColor: KLColors.greyListItem
    property bool showBack: true
    signal back
    height: 56
    color: barColor

    ToolButton {
        objectName: "pageBack"
        visible: bar.showBack
        anchors.left: parent.left
        anchors.leftMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        width: 46
        height: 46
        contentItem: HomeIcon {
            name: "back"
            size: 24
        }
        onClicked: bar.back()
    }
    Text {
        anchors.centerIn: parent
        width: parent.width - 240
        horizontalAlignment: Text.AlignHCenter
        text: bar.title
        textFormat: Text.PlainText
        color: "white"
        font: KLTextStyles.header.font
        elide: Text.ElideRight
    }
}
