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

    CheckBox {
        id: box
        objectName: row.objectName + "-box"
        anchors.verticalCenter: parent.verticalCenter
        checked: row.checked
        onClicked: {
            row.toggled(box.checked)
            // The box shows what the page holds: a click the page does not take (ticking an
            // empty "Specific" choice) leaves no tick behind.
            box.checked = Qt.binding(() => row.checked)
        }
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
