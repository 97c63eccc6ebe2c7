// The clock card's time editor: an hour and a minute wheel. The pick lives in
// RdmTimePickerState; this view lays it out and forwards the wheels' positions.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../../../Views"

FocusScope {
    id: root
    objectName: "timePicker"
    property var sheet
    required property var contentState
    readonly property var picker: contentState

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 16
    focus: true
    Keys.onEscapePressed: root.picker.cancel()
    Keys.onReturnPressed: root.picker.confirm()

    Rectangle {
        anchors.fill: parent
        color: KLColors.darkerBlackBackground
        radius: 20
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 20; color: parent.color }
    }

    component Wheel: Tumbler {
        id: wheel
        width: 80
        height: 180
        visibleItemCount: 5
        // The band of the picked value.
        Rectangle {
            z: -1
            anchors.centerIn: parent
            width: parent.width
            height: parent.height / wheel.visibleItemCount
            radius: 10
            color: KLColors.greyListItem
        }
        delegate: Component {
            Text {
                required property int index
                text: index < 10 ? "0" + index : index
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: "white"
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2)
                font.family: KLTextStyles.listTitle.font.family
                font.pixelSize: 24
            }
        }
    }

    Column {
        id: column
        width: parent.width
        spacing: 8

        PadHeader {
            width: parent.width
            title: "Set Time"
            onCloseClicked: root.picker.cancel()
        }

        Text {
            objectName: "time-selected"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.picker.text
            color: "white"
            font: KLTextStyles.listTitle.font
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Wheel {
                objectName: "hourWheel"
                model: 24
                currentIndex: root.picker.hour
                onCurrentIndexChanged: root.picker.setHour(currentIndex)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: ":"
                color: "white"
                font.pixelSize: 24
            }
            Wheel {
                objectName: "minuteWheel"
                model: 60
                currentIndex: root.picker.minute
                onCurrentIndexChanged: root.picker.setMinute(currentIndex)
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            spacing: 12
            PadTextButton {
                objectName: "picker-cancel"
                label: "CANCEL"
                color: KLColors.blackBackground
                onPressed: root.picker.cancel()
            }
            PadTextButton {
                objectName: "picker-ok"
                label: "OK"
                color: KLColors.blue
                onPressed: root.picker.confirm()
            }
        }
    }
}
