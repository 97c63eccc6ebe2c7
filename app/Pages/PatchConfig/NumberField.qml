// A read-only number field of the configure pages: a tap opens the number pad (unless it is
// locked to a node port), its icon opens the field's explanation.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvora 1.0

ColumnLayout {
    id: root
    property string label
    property string value
    property string error
    property string icon: "i"
    property bool locked: false
    signal tapped
    signal iconTapped
    spacing: 2
    // Fields side by side share the row equally, whatever their label or error says: a long
    // error wraps under its own field rather than widening it.
    Layout.preferredWidth: 1
    Label {
        text: root.label
        color: "#555"
        font.pixelSize: 13
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 44
        radius: 4
        color: root.locked ? "#e0e0e0" : "#f5f5f5"
        border.color: root.error.length > 0 ? KLColors.red : "#bdbdbd"
        Label {
            objectName: "value"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: root.value
            color: root.locked ? "#757575" : "black"
            font.pixelSize: 17
        }
        MouseArea {
            anchors.fill: parent
            enabled: !root.locked
            onClicked: root.tapped()
        }
        Label {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: root.icon
            color: KLColors.purple
            font.pixelSize: root.icon.length > 1 ? 12 : 16
            font.weight: Font.Bold
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: root.iconTapped()
            }
        }
    }
    Label {
        objectName: "error"
        visible: text.length > 0
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        text: root.error
        color: KLColors.red
        wrapMode: Text.WordWrap
    }
}
