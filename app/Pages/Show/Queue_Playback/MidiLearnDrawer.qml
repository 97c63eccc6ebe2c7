// The MIDI learn drawer under the panel: the armed (or last learned) tile or panel action, a
// show button's playback, its binding options, a clash warning and the learn status with
// "Learn" / "Relearn". It lays out
// what PanelMidiLearn holds; shown only while learning.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"

Rectangle {
    id: drawer
    objectName: "midiLearnDrawer"
    required property PanelMidiLearn learn
    property real maxHeight: 300
    readonly property var info: learn.drawer
    readonly property var options: info.options !== undefined ? info.options : ({})
    readonly property var show: info.show !== undefined ? info.show : ({})

    visible: info.title !== undefined
    height: visible ? Math.min(maxHeight, content.implicitHeight + 24) : 0
    color: "#1C1C1E"
    border.width: 1
    border.color: "#333333"
    radius: 12
    Material.theme: Material.Dark

    Flickable {
        anchors.fill: parent
        anchors.margins: 12
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: content
            width: parent.width
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Label {
                    text: drawer.info.symbol === "flash-off" ? "\u26A1" : drawer.info.symbol === "timer" ? "\u23F1"
                          : drawer.info.symbol === "power" ? "\u23FB" : "\uD83C\uDFB9"
                    font.pixelSize: 22
                    color: "white"
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        objectName: "midiLearnTitle"
                        text: drawer.info.title !== undefined ? drawer.info.title : ""
                        font.pixelSize: 16
                        font.bold: true
                        color: "white"
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "midiLearnRole"
                        text: drawer.info.role !== undefined ? drawer.info.role : ""
                        color: "#9E9E9E"
                        font.pixelSize: 12
                    }
                }
                ToolButton {
                    objectName: "midiLearnClose"
                    text: "\u2715"
                    ToolTip.visible: hovered
                    ToolTip.text: "Close"
                    onClicked: drawer.learn.closeDrawer()
                }
            }
            // A show button's playback, saved at once.
            ShowPlaybackOptions {
                objectName: "midiLearnShowOptions"
                visible: drawer.info.show !== undefined
                Layout.fillWidth: true
                playMode: drawer.show.playMode !== undefined ? drawer.show.playMode : "once"
                endHold: drawer.show.endHold === true
                stepJump: drawer.show.stepJump !== false
                stepText: drawer.show.stepText !== undefined ? drawer.show.stepText : ""
                frameTimeMs: drawer.show.frameTimeMs !== undefined ? drawer.show.frameTimeMs : 1000
                playbackSubtitle: drawer.show.playbackSubtitle !== undefined ? drawer.show.playbackSubtitle : ""
                endSubtitle: drawer.show.endSubtitle !== undefined ? drawer.show.endSubtitle : ""
                stepSubtitle: drawer.show.stepSubtitle !== undefined ? drawer.show.stepSubtitle : ""
                lengthSubtitle: drawer.show.lengthSubtitle !== undefined ? drawer.show.lengthSubtitle : ""
                onModeChosen: mode => drawer.learn.setShowPlayMode(mode)
                onEndHoldChosen: hold => drawer.learn.setShowEndHold(hold)
                onStepJumpChosen: jump => drawer.learn.setShowStepJump(jump)
                onStepLengthSubmitted: text => drawer.learn.submitShowStepLength(text)
            }
            // The binding options of the key, worded as the mappings sheet words them.
            RowLayout {
                id: optionsLine
                objectName: "midi-learn-drawer-options"
                readonly property string mode: drawer.options.mode !== undefined ? drawer.options.mode : ""
                visible: mode !== ""
                Layout.fillWidth: true
                spacing: 8
                Label {
                    objectName: "midi-learn-drawer-label"
                    visible: optionsLine.mode !== "help"
                    color: "white"
                    text: optionsLine.mode === "behaviour" ? "On press:"
                          : optionsLine.mode === "flash" ? "Flash" : "Velocity sets the level"
                }
                KLChoiceChip {
                    objectName: "midi-learn-drawer-toggle"
                    visible: optionsLine.mode === "behaviour"
                    implicitHeight: 32
                    label: "Toggle"
                    selected: drawer.options.toggle === true
                    onTapped: drawer.learn.setToggle(true)
                }
                KLChoiceChip {
                    objectName: "midi-learn-drawer-momentary"
                    visible: optionsLine.mode === "behaviour"
                    implicitHeight: 32
                    label: "Momentary"
                    selected: drawer.options.toggle === false
                    onTapped: drawer.learn.setToggle(false)
                }
                Switch {
                    objectName: "midi-learn-drawer-flash"
                    visible: optionsLine.mode === "flash"
                    checked: drawer.options.flash === true
                    onToggled: drawer.learn.setFlash(checked)
                }
                Switch {
                    objectName: "midi-learn-drawer-velocity"
                    visible: optionsLine.mode === "velocity"
                    checked: drawer.options.velocity === true
                    onToggled: drawer.learn.setUseVelocity(checked)
                }
                Label {
                    objectName: "midi-learn-drawer-help"
                    visible: optionsLine.mode === "help"
                    text: drawer.options.help !== undefined ? drawer.options.help : ""
                    color: "#9E9E9E"
                    font.pixelSize: 12
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
                Item { Layout.fillWidth: optionsLine.mode !== "help" }
            }
            Label {
                objectName: "midiLearnConflict"
                visible: text !== ""
                text: drawer.info.conflict !== undefined ? drawer.info.conflict : ""
                color: "#FFA726"
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                BusyIndicator {
                    visible: drawer.info.listening === true
                    running: visible
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                }
                Label {
                    visible: drawer.info.listening !== true
                    text: "\u2713"
                    color: "#66BB6A"
                    font.pixelSize: 16
                }
                Label {
                    objectName: "midiLearnStatus"
                    text: drawer.info.status !== undefined ? drawer.info.status : ""
                    color: "white"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }
                Button {
                    objectName: "midiLearnRelearn"
                    visible: drawer.info.listening !== true
                    text: drawer.info.learnButton !== undefined ? drawer.info.learnButton : "Learn"
                    onClicked: drawer.learn.relearn()
                }
            }
        }
    }
}
