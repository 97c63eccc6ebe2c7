// "Your Recordings": the device bar, the stored recordings newest first (each row: details,
// upload, play/stop), the add button, and the player bar. PlaybackFileListState decides
// everything.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Rectangle {
    id: page
    objectName: "playbackFileListPage"
    required property PlaybackFileListState pageState
    color: RecordingStyle.pageColor
    Material.theme: Material.Dark
    Material.accent: RecordingStyle.textColor
    Component.onCompleted: Qt.callLater(page.pageState.start)

    RecordingHeader {
        id: header
        width: parent.width
        title: "Your Recordings"
        onBack: page.pageState.back()
    }
    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: player.top }
        anchors.margins: 16
        spacing: 12
        RecordingDeviceBar {
            Layout.fillWidth: true
            Layout.maximumWidth: 1100
            Layout.alignment: Qt.AlignHCenter
            devices: page.pageState.devices
            deviceIndex: page.pageState.deviceIndex
            signalStrength: page.pageState.signalStrength
            emptyText: "No devices"
            onPicked: (index) => page.pageState.selectDevice(index)
            onSettings: page.pageState.openDeviceConfig()
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 1100
            Layout.alignment: Qt.AlignHCenter
            Label {
                objectName: "listMessage"
                anchors.centerIn: parent
                visible: !page.pageState.loading && page.pageState.hasError
                text: "Error loading files"
                color: "white"
                font.pixelSize: 18
            }
            // The recordings in the shared list: its spinner while they load, "No Results"
            // when there are none.
            ModifiedList {
                id: list
                objectName: "recordingList"
                anchors.fill: parent
                clip: true
                visible: !page.pageState.hasError
                isLoading: page.pageState.loading
                items: page.pageState.rows
                listItemColor: RecordingStyle.secondaryColor
                titleOf: function(row) { return row.title }
                subtitleOf: function(row) { return row.notes }
                onItemTapped: (row, index) => page.pageState.openDetails(index)
                trailingOf: Component {
                    RowLayout {
                        id: actions
                        readonly property var recording: parent ? parent.rowItem : ({})
                        readonly property int row: parent ? parent.rowIndex : -1
                        ToolButton {
                            objectName: "rowDetails-" + actions.row
                            text: RecordingStyle.moreGlyph
                            font.pixelSize: 22
                            onClicked: page.pageState.openDetails(actions.row)
                        }
                        PlaybackFileSaveToDeviceButton {
                            objectName: "rowUpload-" + actions.row
                            upload: page.pageState.upload
                            onPressedUpload: page.pageState.uploadRow(actions.row)
                        }
                        RoundButton {
                            objectName: "rowPlay-" + actions.row
                            text: actions.recording.playing ? RecordingStyle.stopGlyph : RecordingStyle.playGlyph
                            Material.background: RecordingStyle.primaryColor
                            onClicked: page.pageState.playRow(actions.row)
                        }
                    }
                }
            }
            RoundButton {
                objectName: "addRecording"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 64
                height: 64
                text: "+"
                font.pixelSize: 30
                Material.background: RecordingStyle.primaryColor
                onClicked: page.pageState.addRecording()
            }
        }
    }
    PlaybackFileBottomPlayer {
        id: player
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        listState: page.pageState
    }
    PlaybackFileUploadDialog {
        upload: page.pageState.upload
    }
}
