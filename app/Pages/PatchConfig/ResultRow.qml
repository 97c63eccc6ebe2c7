// One discovered device of the RDM auto-patch list: a mark, its title and detail lines, and
// a tick box for the recognised ones.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: root
    property string mark
    property color markColor
    property string title
    property var lines: []
    property bool checkable: false
    property bool checked: false
    signal toggled
    implicitHeight: 28 + 18 * lines.length
    color: "transparent"
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 14
        Label {
            Layout.preferredWidth: 24
            text: root.mark
            color: root.markColor
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Label {
                Layout.fillWidth: true
                text: root.title
                color: "white"
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            Repeater {
                model: root.lines
                delegate: Label {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    color: "#bdbdbd"
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
        }
        CheckBox {
            visible: root.checkable
            checked: root.checked
            onClicked: root.toggled()
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        x: 16
        width: parent.width - 32
        height: 1
        color: "#222"
    }
}
