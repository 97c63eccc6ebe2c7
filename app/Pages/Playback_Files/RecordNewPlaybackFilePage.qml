// The record page: the start prompt (device bar, start buttons, display option), the old
// keypad console while recording (its frames go to the recording), then the finished form
// (what was captured, title, notes, Restart and Save). RecordPlaybackFileState decides
// everything; the confirmations are drawn here.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: page
    objectName: "recordNewPlaybackFilePage"
    required property RecordPlaybackFileState pageState
    // The console while recording (tests give a component of their own).
    property url consoleUrl: "qrc:/Pages/Device_Configuration/MiniconsoleSubPage.qml"
    readonly property string view: pageState.view
    color: RecordingStyle.pageColor
    Material.theme: Material.Dark
    Material.accent: RecordingStyle.textColor
    Component.onCompleted: Qt.callLater(page.pageState.start)

    function goBack() {
        if (page.pageState.canLeaveAtOnce())
            page.pageState.leave();
        else
            confirm.ask("Hold up", "You're about to leave and lose your recording. Are you sure you want to do that?",
                        () => page.pageState.leave());
    }

    RecordingHeader {
        id: header
        width: parent.width
        title: "Recording"
        showBack: page.view !== "recording"
        onBack: page.goBack()
        Button {
            objectName: "stopRecording"
            visible: page.view === "recording"
            text: RecordingStyle.stopGlyph + "  STOP"
            onClicked: page.pageState.stopRecording()
        }
    }

    // ---- start prompt ----
    ColumnLayout {
        objectName: "startPrompt"
        visible: page.view === "prompt"
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        anchors.margins: 24
        spacing: 20
        RecordingDeviceBar {
            Layout.fillWidth: true
            Layout.maximumWidth: 1100
            Layout.alignment: Qt.AlignHCenter
            devices: page.pageState.devices
            deviceIndex: page.pageState.deviceIndex
            signalStrength: page.pageState.signalStrength
            hint: "Select a device"
            onPicked: (index) => page.pageState.selectDevice(index)
            onSettings: page.pageState.openDeviceConfig()
        }
        RoundButton {
            objectName: "startButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 120
            Layout.preferredHeight: 120
            text: "\u25CF"
            font.pixelSize: 48
            Material.background: RecordingStyle.primaryColor
            onClicked: page.pageState.startRecording()
        }
        Button {
            objectName: "startText"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: "Start New Recording Session"
            onClicked: page.pageState.startRecording()
        }
        RecordingCard {
            Layout.fillWidth: true
            Layout.maximumWidth: 1100
            Layout.alignment: Qt.AlignHCenter
            title: "Advanced Options"
            description: "Do you want the console to display in percentages, or in DMX (0-255) values?"
            Switch {
                objectName: "percentSwitch"
                text: "Display DMX values as percentages?"
                checked: page.pageState.showPercentages
                onToggled: page.pageState.showPercentages = checked
            }
        }
    }

    // ---- recording: the console ----
    Loader {
        objectName: "consoleLoader"
        active: page.view === "recording"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        onActiveChanged: if (active) setSource(page.consoleUrl,
                                               { mac: page.pageState.deviceMac,
                                                 showPercent: page.pageState.showPercentages })
    }

    // ---- finished form ----
    Flickable {
        objectName: "finishedForm"
        visible: page.view === "finished"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        contentHeight: form.implicitHeight + 48
        clip: true
        ColumnLayout {
            id: form
            x: Math.max(24, (parent.width - width) / 2)
            y: 24
            width: Math.min(page.width - 48, 1100)
            spacing: 16
            RecordingCard {
                Layout.fillWidth: true
                title: "Show Info"
                description: "The devil is in the details. If something doesn't look right, just re-record it!"
                RowLayout {
                    Label { text: "Scene Count"; color: "white"; font.bold: true; Layout.fillWidth: true }
                    Label { objectName: "sceneCount"; text: page.pageState.frameCount + " Frames"; color: "white" }
                }
                RowLayout {
                    Label { text: "Recording Length"; color: "white"; font.bold: true; Layout.fillWidth: true }
                    Label { objectName: "recordingLength"; text: page.pageState.lengthText; color: "white" }
                }
            }
            RecordingCard {
                Layout.fillWidth: true
                title: "Name Your Show"
                description: "Here you can name your own show file! Go nuts with it! After you're done, we'll add it to your show list. "
                TextField {
                    id: titleField
                    objectName: "titleField"
                    Layout.fillWidth: true
                    maximumLength: 64
                    placeholderText: "Title"
                    text: page.pageState.title
                    onTextEdited: page.pageState.title = text
                    onAccepted: notesField.forceActiveFocus()
                }
                Label {
                    text: titleField.length + "/64"
                    color: "#C9B8B9"
                    Layout.alignment: Qt.AlignRight
                }
            }
            RecordingCard {
                Layout.fillWidth: true
                title: "Notes"
                description: "Anything that will help you remember this magical moment."
                TextArea {
                    id: notesField
                    objectName: "notesField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 72
                    wrapMode: TextEdit.Wrap
                    text: page.pageState.notes
                    onTextChanged: if (text !== page.pageState.notes) page.pageState.notes = text
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                Button {
                    objectName: "restartButton"
                    Layout.fillWidth: true
                    text: "Restart"
                    onClicked: confirm.ask("Destroy it all",
                                           "You're about to destroy your recording. Are you sure you want to do that?",
                                           () => page.pageState.restart())
                }
                Button {
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    text: "Save"
                    enabled: !page.pageState.saving
                    Material.background: RecordingStyle.primaryColor
                    onClicked: page.pageState.saveFromQml()
                }
            }
        }
    }

    // "Saving": stands while the save runs.
    Popup {
        objectName: "savingDialog"
        font.capitalization: Font.MixedCase
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        closePolicy: Popup.NoAutoClose
        visible: page.pageState.saving
        anchors.centerIn: parent
        padding: 24
        background: Rectangle { radius: 14; color: RecordingStyle.primaryColor }
        contentItem: ColumnLayout {
            spacing: 12
            Label { text: "Saving"; color: "white"; font.bold: true; font.pixelSize: 20 }
            BusyIndicator { running: true; Layout.alignment: Qt.AlignHCenter }
            Label { text: "Saving your sweet new show!"; color: "white" }
        }
    }

    RecordingConfirm { id: confirm }
}
