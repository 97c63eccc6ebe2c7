// A check box at the left of its label, with an optional grey second line.
import QtQuick
import QtQuick.Controls

Item {
    id: row
    property string label: ""
    property string subtitle: ""
    property bool checked: false
    signal toggled(bool value)
    width: parent ? parent.width : 400
    height: Math.max(48, texts.height + 12)

    // The box shows what the page holds: a click the page does not take (ticking an empty
    // "Specific" choice) leaves no tick behind.
    function take(value) {
        row.toggled(value)
        box.checked = Qt.binding(() => row.checked)
    }

    // A click on the label or its second line counts as one on the box; under the box, so the
    // box keeps its own presses.
    MouseArea {
        objectName: row.objectName + "-area"
        anchors.fill: parent
        onClicked: row.take(!row.checked)
    }
    CheckBox {
        id: box
        objectName: row.objectName + "-box"
        anchors.verticalCenter: parent.verticalCenter
        checked: row.checked
        onClicked: row.take(box.checked)
    }
    Column {
        id: texts
        anchors.left: box.right
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - box.width - 8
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
            color: "#9E9E9E"
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
