// The player bar at the foot of the recording list: the loaded recording's title over its
// progress, and repeat, previous scene, play/stop, next scene and upload. Collapsed while
// nothing is loaded. PlaybackFileListState decides everything.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvora 1.0
import QtQuick.Controls.Material
import "../../Views"

Rectangle {
    id: bar
    objectName: "bottomPlayer"
    property PlaybackFileListState listState: null
    readonly property bool shown: listState !== null && listState.barVisible
    height: shown ? 112 : 0
    clip: true
    color: RecordingStyle.secondaryColor
    Behavior on height { NumberAnimation { duration: 200 } }

    Rectangle {
        objectName: "playerProgress"
        anchors.top: parent.top
        height: 3
        width: parent.width * (bar.listState ? bar.listState.progress : 0)
        color: RecordingStyle.textColor
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 2
        Label {
            objectName: "playerTitle"
            text: !bar.listState ? "" : bar.listState.playerError !== "" ? bar.listState.playerError
                                                                          : bar.listState.playerTitle
            color: bar.listState && bar.listState.playerError !== "" ? RecordingStyle.textColor : "white"
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ToolButton {
                id: playerRepeat
                background: KLLineBackground { control: playerRepeat }
                objectName: "playerRepeat"
                Layout.fillWidth: true
                text: RecordingStyle.repeatGlyph
                font.pixelSize: 24
                Material.foreground: bar.listState && bar.listState.isRepeating ? "white" : RecordingStyle.dimmed
                ToolTip.visible: hovered
                ToolTip.text: "Repeat show"
                onClicked: bar.listState.toggleRepeat()
            }
            ToolButton {
                id: playerPrevious
                background: KLLineBackground { control: playerPrevious }
                objectName: "playerPrevious"
                Layout.fillWidth: true
                text: RecordingStyle.previousGlyph
                font.pixelSize: 18
                Material.foreground: bar.listState && bar.listState.progress > 0 ? "white" : RecordingStyle.dimmed
                ToolTip.visible: hovered
                ToolTip.text: "Go to previous scene"
                onClicked: bar.listState.previous()
            }
            RoundButton {
                objectName: "playerPlay"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 60
                Layout.preferredHeight: 60
                text: bar.listState && bar.listState.isPlaying ? RecordingStyle.stopGlyph : RecordingStyle.playGlyph
                font.pixelSize: 22
                Material.background: RecordingStyle.primaryColor
                onClicked: bar.listState.togglePlay()
            }
            ToolButton {
                id: playerNext
                background: KLLineBackground { control: playerNext }
                objectName: "playerNext"
                Layout.fillWidth: true
                text: RecordingStyle.nextGlyph
                font.pixelSize: 18
                ToolTip.visible: hovered
                ToolTip.text: "Go to next scene"
                onClicked: bar.listState.next()
            }
            PlaybackFileSaveToDeviceButton {
                objectName: "playerUpload"
                Layout.fillWidth: true
                upload: bar.listState ? bar.listState.upload : null
                onPressedUpload: bar.listState.uploadCurrent()
            }
        }
    }
}
