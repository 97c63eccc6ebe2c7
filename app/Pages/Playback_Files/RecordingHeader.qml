// The title bar of a recording page: a back button (when shown), the centred title, and the
// page's actions at the right.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../../Views"

Rectangle {
    id: bar
    property string title: ""
    property bool showBack: true
    default property alias actions: actionRow.data
    signal back
    height: 56
    color: RecordingStyle.secondaryColor

    ToolButton {
        objectName: "recordingBack"
        visible: bar.showBack
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: "\u2190"
        font.pixelSize: 22
        onClicked: bar.back()
    }
    KLAppBarTitle {
        anchors.centerIn: parent
        width: Math.max(0, parent.width - 320)
        horizontalAlignment: Text.AlignHCenter
        text: bar.title
    }
    RowLayout {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
}
