// The channel view of the custom scene: "All Channels" with "White Out" and "Black Out", then
// one fader per channel with its include switch and the name of the segment its value is in.
// A body of its own: the override editor shows it in its own frame.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../../../Views"

Item {
    id: view
    objectName: "slidersEditorView"
    required property SlidersEditorBody body
    readonly property bool wide: width >= 900

    Component.onCompleted: Qt.callLater(() => view.body.firstShown())

    Row {
        id: headerRow
        visible: view.body.hasChannels
        anchors { left: parent.left; top: parent.top; margins: 12 }
        height: visible ? 48 : 0
        spacing: 16
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "All Channels"
            color: "white"
            font.pixelSize: 18
            font.bold: true
        }
        Button {
            objectName: "whiteOutButton"
            text: "White Out"
            onClicked: view.body.whiteOut()
        }
        Button {
            objectName: "blackOutButton"
            text: "Black Out"
            onClicked: view.body.blackOut()
        }
    }

    ListView {
        id: faders
        objectName: "channelFaders"
        anchors { left: parent.left; right: parent.right; top: headerRow.bottom; bottom: parent.bottom; margins: 12 }
        orientation: ListView.Horizontal
        spacing: 6
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        model: view.body.channels
        delegate: Item {
            id: cell
            required property int index
            required property string name
            required property real value
            required property bool included
            required property string segmentName
            required property var segments
            width: 80
            height: faders.height
            EffectsPanelDMXSlider {
                objectName: "fader-" + cell.index
                anchors { left: parent.left; right: parent.right; top: parent.top; bottom: segmentLabel.top }
                value: cell.value
                name: cell.name
                isActive: cell.included
                hasToggle: true
                isPercentage: view.body.percent
                segments: cell.segments
                onChanged: (level) => view.body.moveFader(cell.index, level)
                onToggled: (on) => view.body.setIncluded(cell.index, on)
            }
            Label {
                id: segmentLabel
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: view.wide ? 56 : 45
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: cell.segmentName
                color: "#B0B0B0"
                font.pixelSize: 12
            }
        }
    }
}
