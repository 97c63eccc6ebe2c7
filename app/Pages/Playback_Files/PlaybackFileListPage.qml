// "Your Recordings": the device bar, the stored recordings newest first (each row: details,
// upload, play/stop), the add button, and the player bar. PlaybackFileListState decides
// everything.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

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
            BusyIndicator {
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.pageState.loading
                running: visible
            }
            Label {
                objectName: "listMessage"
                anchors.centerIn: parent
                visible: !page.pageState.loading && (page.pageState.hasError || list.count === 0)
                text: page.pageState.hasError ? "Error loading files" : "No Results"
                color: "white"
                font.pixelSize: 18
            }
            ListView {
                id: list
                objectName: "recordingList"
                anchors.fill: parent
                clip: true
                spacing: 8
                model: page.pageState.rows
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "recordingRow-" + index
                    width: ListView.view.width
                    height: 80
                    radius: 10
                    color: RecordingStyle.secondaryColor
                    MouseArea {
                        anchors.fill: parent
                        onClicked: page.pageState.openDetails(row.index)
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: row.modelData.title
                                color: "white"
                                font.pixelSize: 17
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                text: row.modelData.notes
                                color: "#C9B8B9"
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                        ToolButton {
                            objectName: "rowDetails-" + row.index
                            text: RecordingStyle.moreGlyph
                            font.pixelSize: 22
                            onClicked: page.pageState.openDetails(row.index)
                        }
                        PlaybackFileSaveToDeviceButton {
                            objectName: "rowUpload-" + row.index
                            upload: page.pageState.upload
                            onPressedUpload: page.pageState.uploadRow(row.index)
                        }
                        RoundButton {
                            objectName: "rowPlay-" + row.index
                            text: row.modelData.playing ? RecordingStyle.stopGlyph : RecordingStyle.playGlyph
                            Material.background: RecordingStyle.primaryColor
                            onClicked: page.pageState.playRow(row.index)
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
