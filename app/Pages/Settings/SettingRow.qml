// One row of a settings card: a label with an optional grey second line, and a control at the
// right (the row's default children).
import QtQuick
import Kelvora 1.0

Item {
    id: row
    property string label: ""
    property string subtitle: ""
    property color subtitleColor: "#9E9E9E"
    property real leftInset: 8
    default property alias control: holder.data
    signal tapped
    signal longPressed
    width: parent ? parent.width : 400
    height: Math.max(48, texts.height + 16, holder.childrenRect.height + 8)

    // Under the control, so the control keeps its own presses.
    MouseArea {
        objectName: row.objectName + "-area"
        anchors.fill: parent
        onClicked: row.tapped()
        onPressAndHold: row.longPressed()
    }

    Column {
        id: texts
        x: row.leftInset
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - row.leftInset - holder.width - 16
        Text {
            width: parent.width
            text: row.label
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            visible: row.subtitle.length > 0
            text: row.subtitle
            textFormat: Text.PlainText
            color: row.subtitleColor
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: holder
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
