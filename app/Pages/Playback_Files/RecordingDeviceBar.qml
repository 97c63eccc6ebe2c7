// The device bar of the recording pages: the chosen node's signal, the node picker, and the
// button to the node's settings. Picking reports the index of the chosen entry.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Rectangle {
    id: bar
    property var devices: []
    property int deviceIndex: -1
    property int signalStrength: 0
    property string hint: "Select device"
    property string emptyText: ""
    signal picked(int index)
    signal settings
    implicitHeight: 64
    radius: 12
    color: RecordingStyle.secondaryColor

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12
        Row {
            objectName: "signalBars"
            spacing: 3
            Layout.alignment: Qt.AlignVCenter
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    width: 6
                    height: 8 + index * 7
                    anchors.bottom: parent ? parent.bottom : undefined
                    radius: 2
                    color: bar.signalStrength > index * 2 ? "white" : "#55FFFFFF"
                }
            }
        }
        Label {
            objectName: "noDevicesText"
            visible: bar.emptyText !== "" && bar.devices.length === 0
            text: bar.emptyText
            color: "white"
            Layout.fillWidth: true
        }
        ComboBox {
            id: picker
            objectName: "devicePicker"
            visible: !(bar.emptyText !== "" && bar.devices.length === 0)
            Layout.fillWidth: true
            model: bar.devices
            textRole: "name"
            currentIndex: bar.deviceIndex
            displayText: currentIndex < 0 ? bar.hint : currentText
            onActivated: (index) => bar.picked(index)
        }
        ToolButton {
            objectName: "deviceSettings"
            text: "\u2699"
            font.pixelSize: 22
            onClicked: bar.settings()
        }
    }
}
