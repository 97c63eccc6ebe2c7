// One recording: "Recording Details" (when it was recorded, its length, its frames), its
// notes, and for the user's own recordings the rename and notes edit (the floating button)
// and the delete. PlaybackFileDetailsState decides everything.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: page
    objectName: "playbackFileDetailsPage"
    required property PlaybackFileDetailsState pageState
    color: RecordingStyle.pageColor
    Material.theme: Material.Dark
    Material.accent: RecordingStyle.textColor

    RecordingHeader {
        id: header
        width: parent.width
        title: page.pageState.title
        onBack: page.pageState.back()
        ToolButton {
            objectName: "deleteRecording"
            visible: page.pageState.canEdit
            text: "\u2716"
            font.pixelSize: 20
            onClicked: confirm.ask("Sink this show?",
                                   "Are you sure you want to destroy this show? There is no getting it back.",
                                   () => page.pageState.deleteRecording(), "Delete")
        }
    }
    Flickable {
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        contentHeight: column.implicitHeight + 120
        clip: true
        ColumnLayout {
            id: column
            x: Math.max(24, (parent.width - width) / 2)
            y: 24
            width: Math.min(page.width - 48, 1100)
            spacing: 16
            RecordingCard {
                Layout.fillWidth: true
                title: "Recording Details"
                description: "These are the details on your show. Frames are any changes to the DMX universe, grouped by when you made those changes."
                Repeater {
                    model: [
                        { icon: "\u{1F4C5}", label: "Recorded on", value: page.pageState.recordedOn },
                        { icon: "\u23F1", label: "Recording Length", value: page.pageState.lengthText },
                        { icon: "\u25A6", label: "Frame Count", value: String(page.pageState.frameCount) }
                    ]
                    RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Label { text: modelData.icon; color: RecordingStyle.textColor; Layout.preferredWidth: 28 }
                        Label { text: modelData.label; color: "white"; font.bold: true; Layout.fillWidth: true }
                        Label { objectName: "detail-" + modelData.label; text: modelData.value; color: "white" }
                    }
                }
            }
            RecordingCard {
                objectName: "notesCard"
                visible: !page.pageState.editing
                Layout.fillWidth: true
                title: "Notes"
                description: "Anything that will help you remember this file."
                Label {
                    objectName: "notesText"
                    text: page.pageState.notes
                    color: "white"
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
            }
            RecordingCard {
                visible: page.pageState.editing
                Layout.fillWidth: true
                title: "Notes"
                description: "Anything that will help you remember this file."
                TextArea {
                    objectName: "notesEdit"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 64
                    wrapMode: TextEdit.Wrap
                    text: page.pageState.notesField
                    onTextChanged: if (text !== page.pageState.notesField) page.pageState.notesField = text
                }
            }
            RecordingCard {
                visible: page.pageState.editing
                Layout.fillWidth: true
                title: "Title"
                description: "Didn't get it right the first time? That's ok, you can call it whatever you want."
                TextArea {
                    objectName: "titleEdit"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 64
                    wrapMode: TextEdit.Wrap
                    text: page.pageState.titleField
                    onTextChanged: if (text !== page.pageState.titleField) page.pageState.titleField = text
                }
            }
        }
    }
    RoundButton {
        objectName: "editButton"
        visible: page.pageState.canEdit
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: 64
        height: 64
        text: page.pageState.editing ? "\u2713" : "\u270E"
        font.pixelSize: 26
        Material.background: RecordingStyle.primaryColor
        onClicked: page.pageState.saveOrEdit()
    }
    RecordingConfirm { id: confirm }
}
