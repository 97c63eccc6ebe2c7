// The MIDI mappings sheet of a panel: the panel actions, the cues with their arm rows, Learn /
// Relearn / Clear per row, the options of each binding and "Clear all" with its confirmation.
// It lays out what MidiMappingsSheetState reads from the panel's MIDI mapper.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"

Rectangle {
    id: sheet
    objectName: "midiMappingsSheet"
    required property MidiMappingsSheetState sheetState
    signal closeRequested()

    color: "#1E1E1E"
    radius: 16
    implicitWidth: 720
    implicitHeight: Math.min(content.implicitHeight + 96, 640)
    Material.theme: Material.Dark

    Component.onDestruction: sheet.sheetState.closed()

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        anchors.bottomMargin: clearAllButton.visible ? clearAllButton.height + 16 : 16
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: "MIDI Mappings"
                    font.pixelSize: 20
                    font.bold: true
                    color: "white"
                }
                ToolButton {
                    objectName: "midi-mappings-close"
                    text: "\u2715"
                    ToolTip.text: "Close"
                    ToolTip.visible: hovered
                    onClicked: sheet.closeRequested()
                }
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: "#BDBDBD"
                text: "Learn binds the next pedal press or key to a row. Notes and CCs trigger cues; CCs also drive faders; Program Change toggles (it has no release)."
            }
            Rectangle {
                objectName: "midi-learn-conflict"
                visible: sheet.sheetState.conflictText !== ""
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? conflict.implicitHeight + 16 : 0
                color: "transparent"
                border.color: "#FF9800"
                radius: 8
                Label {
                    id: conflict
                    anchors.fill: parent
                    anchors.margins: 8
                    wrapMode: Text.WordWrap
                    color: "#FFB74D"
                    text: "\u26A0 " + sheet.sheetState.conflictText
                }
            }

            Repeater {
                model: sheet.sheetState.rows
                delegate: ColumnLayout {
                    id: rowItem
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        visible: rowItem.index === 0 || (rowItem.index === 2)
                        Layout.topMargin: 8
                        text: rowItem.index === 0 ? "PANEL ACTIONS" : "CUES"
                        color: "#90CAF9"
                        font.pixelSize: 12
                        font.bold: true
                    }
                    Rectangle {
                        objectName: rowItem.modelData.id
                        Layout.fillWidth: true
                        Layout.leftMargin: rowItem.modelData.kind === "arm" ? 32 : 0
                        Layout.preferredHeight: 56
                        radius: 8
                        color: "#2A2A2A"
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 8
                            Label {
                                visible: rowItem.modelData.kind === "action"
                                text: rowItem.modelData.id === "midi-action-blackout" ? "\u26A1" : "\u23F1"
                                color: "white"
                                font.pixelSize: 18
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    text: rowItem.modelData.title
                                    color: "white"
                                    font.pixelSize: 15
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Label {
                                    text: rowItem.modelData.subtitle
                                    color: "#9E9E9E"
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                            }
                            Label {
                                visible: rowItem.modelData.armed
                                text: "Press a control..."
                                color: "#FF9800"
                            }
                            Button {
                                objectName: rowItem.modelData.id + "-learn"
                                visible: !rowItem.modelData.armed
                                flat: true
                                text: rowItem.modelData.bound ? "Relearn" : "Learn"
                                onClicked: sheet.sheetState.learn(rowItem.modelData.id)
                            }
                            ToolButton {
                                objectName: rowItem.modelData.id + "-clear"
                                visible: rowItem.modelData.bound
                                text: "\u2715"
                                ToolTip.text: "Clear binding"
                                ToolTip.visible: hovered
                                onClicked: sheet.sheetState.clear(rowItem.modelData.id)
                            }
                        }
                    }
                    // The binding's options line.
                    RowLayout {
                        id: optionsLine
                        readonly property var o: rowItem.modelData.options ? rowItem.modelData.options : ({})
                        readonly property string mode: o.mode ? o.mode : ""
                        readonly property string prefix: o.prefix ? o.prefix : ""
                        visible: mode !== ""
                        Layout.leftMargin: rowItem.modelData.kind === "arm" ? 44 : 12
                        spacing: 8
                        Label {
                            visible: optionsLine.mode !== "help"
                            color: "white"
                            text: optionsLine.mode === "behaviour" ? "On press:"
                                  : optionsLine.mode === "flash" ? "Flash" : "Velocity sets the level"
                        }
                        KLChoiceChip {
                            objectName: optionsLine.prefix + "-toggle"
                            visible: optionsLine.mode === "behaviour"
                            implicitHeight: 32
                            label: "Toggle"
                            selected: optionsLine.o.toggle === true
                            onTapped: sheet.sheetState.setBehaviour(optionsLine.o.key, true)
                        }
                        KLChoiceChip {
                            objectName: optionsLine.prefix + "-momentary"
                            visible: optionsLine.mode === "behaviour"
                            implicitHeight: 32
                            label: "Momentary"
                            selected: optionsLine.o.toggle === false
                            onTapped: sheet.sheetState.setBehaviour(optionsLine.o.key, false)
                        }
                        Switch {
                            objectName: optionsLine.prefix + "-flash"
                            visible: optionsLine.mode === "flash"
                            checked: optionsLine.o.flash === true
                            onToggled: sheet.sheetState.setFlash(optionsLine.o.cueId, checked)
                        }
                        Switch {
                            objectName: optionsLine.prefix + "-velocity"
                            visible: optionsLine.mode === "velocity"
                            checked: optionsLine.o.velocity === true
                            onToggled: sheet.sheetState.setUseVelocity(optionsLine.o.key, checked)
                        }
                        Label {
                            visible: optionsLine.mode === "help"
                            text: optionsLine.o.help ? optionsLine.o.help : ""
                            color: "#9E9E9E"
                            font.pixelSize: 12
                            wrapMode: Text.WordWrap
                            Layout.maximumWidth: 560
                        }
                    }
                }
            }
            Label {
                visible: !sheet.sheetState.hasCues
                text: "This panel has no cues yet."
                color: "#9E9E9E"
            }
        }
    }

    // Pinned under the list, so it stays in reach however long the list grows.
    Button {
        id: clearAllButton
        objectName: "midi-mappings-clear-all"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 8
        visible: sheet.sheetState.canClearAll
        flat: true
        text: "\u2716 Clear all"
        Material.foreground: "#EF5350"
        onClicked: sheet.sheetState.askClearAll(clearAllButton)
    }
}
