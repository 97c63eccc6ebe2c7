// The frame around every scene editor's body: the back button, the scene name and hold time,
// the save actions in the header (landscape) or the bottom bar (portrait, and preset mode).
// The body goes in as the frame's children; an extra floating button of the body goes in
// `floatingActionButton`. Every decision is the TimelineFormWrapperState's.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../../../Views"

Item {
    id: frame
    objectName: "timelineFormWrapper"

    required property TimelineFormWrapperState formState
    property Item floatingActionButton: null
    default property alias content: bodyArea.data

    readonly property bool presetMode: formState.mode === "preset"
    readonly property bool landscape: width > height
    readonly property color primaryColor: "#1F8CF9"

    Material.theme: Material.Dark
    Material.accent: primaryColor

    onFloatingActionButtonChanged: {
        if (floatingActionButton) {
            floatingActionButton.parent = fabArea
            floatingActionButton.anchors.right = fabArea.right
            floatingActionButton.anchors.bottom = fabArea.bottom
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // ---- header ----
    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 72
        color: "#081016"

        ToolButton {
            id: backButton
            objectName: "formBackButton"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter; leftMargin: 4 }
            text: "\u2039"
            font.pixelSize: 34
            onClicked: frame.formState.back()
        }

        Row {
            id: actions
            objectName: "headerActions"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: 12 }
            spacing: 8
            visible: !frame.presetMode && frame.landscape
            width: visible ? implicitWidth : 0
            ToolButton {
                objectName: "headerSaveAsPreset"
                opacity: frame.formState.presetsAvailable ? 1 : 0.4
                text: frame.formState.presetGlyph
                font.pixelSize: 24
                ToolTip.visible: hovered
                ToolTip.text: "Save as preset"
                onClicked: frame.formState.saveAsPreset()
            }
            Button {
                objectName: "headerSaveFrame"
                text: "\uD83D\uDCBE  Save Frame"
                highlighted: true
                onClicked: frame.formState.saveFrame()
            }
        }

        Item {
            id: form
            anchors {
                left: backButton.right; right: actions.left; top: parent.top; bottom: parent.bottom
                leftMargin: 56; rightMargin: 16 // the name starts past the floating menu bubble
            }
            TextField {
                id: nameField
                objectName: "sceneNameField"
                width: (form.width - 16) * 2 / 3
                anchors.verticalCenter: parent.verticalCenter
                text: frame.formState.nameText
                inputMethodHints: Qt.ImhNoPredictiveText
                color: "white"
                onTextEdited: frame.formState.nameText = text
                onAccepted: frame.formState.submit()
                onPressed: {
                    frame.formState.nameTapped()
                    selectAll()
                }
                Label {
                    anchors { left: parent.left; bottom: parent.top }
                    text: "Scene Name"
                    color: "#8FA3B3"
                    font.pixelSize: 11
                }
                Label {
                    anchors { left: parent.left; top: parent.bottom }
                    text: frame.formState.nameError
                    color: "#F44336"
                    font.pixelSize: 12
                }
            }
            TextField {
                id: holdField
                objectName: "holdTimeField"
                x: nameField.width + 16
                width: form.width - x
                anchors.verticalCenter: parent.verticalCenter
                readOnly: true
                text: frame.formState.holdText
                color: "white"
                rightPadding: 22
                Label {
                    anchors { left: parent.left; bottom: parent.top }
                    text: "Hold Time"
                    color: "#8FA3B3"
                    font.pixelSize: 11
                }
                Label {
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: 4 }
                    text: "s"
                    color: "#B0B0B0"
                }
                Label {
                    anchors { left: parent.left; top: parent.bottom }
                    text: frame.formState.holdError
                    color: "#F44336"
                    font.pixelSize: 12
                }
                MouseArea {
                    objectName: "holdTimeTap"
                    anchors.fill: parent
                    onClicked: frame.formState.holdTapped()
                }
            }
        }
    }

    // ---- body ----
    Item {
        id: bodyArea
        objectName: "formBody"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: bottomBar.top }
        clip: true
    }
    Item {
        id: fabArea
        anchors { fill: bodyArea; margins: 16 }
    }

    // ---- bottom bar ----
    Rectangle {
        id: bottomBar
        objectName: "formBottomBar"
        readonly property bool shown: frame.presetMode || !frame.landscape
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: shown ? 76 : 0
        visible: shown
        color: "black"

        Button {
            objectName: "updatePresetButton"
            anchors.centerIn: parent
            visible: frame.presetMode
            enabled: !frame.formState.saving
            text: frame.formState.saving ? "Saving\u2026" : "Save Preset"
            highlighted: true
            onClicked: frame.formState.updatePreset()
        }
        Row {
            anchors.centerIn: parent
            spacing: 16
            visible: !frame.presetMode
            Button {
                objectName: "bottomSaveAsPreset"
                opacity: frame.formState.presetsAvailable ? 1 : 0.4
                text: frame.formState.presetGlyph + "  Save Preset"
                onClicked: frame.formState.saveAsPreset()
            }
            Button {
                objectName: "bottomSaveFrame"
                text: "Save Frame"
                highlighted: true
                onClicked: frame.formState.saveFrame()
            }
        }
    }
}
