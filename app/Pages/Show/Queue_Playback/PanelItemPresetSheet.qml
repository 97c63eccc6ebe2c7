// The panel-item preset sheet: every saved cue look with Play / Stop (a live preview on the
// panel's fixtures), Add, Clone and Delete. It lays out PanelItemPresetSheetState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: sheet
    objectName: "panelItemPresetSheet"
    required property PanelItemPresetSheetState sheetState
    property real deletingId: 0

    color: "#1E1E1E"
    radius: 16
    implicitWidth: 720
    implicitHeight: 432
    Material.theme: Material.Dark

    BusyIndicator {
        anchors.centerIn: parent
        running: sheet.sheetState.loading
        visible: running
    }
    Label {
        anchors.centerIn: parent
        visible: sheet.sheetState.failed
        text: "Error loading presets"
        color: "white"
    }
    Label {
        objectName: "presetSheetEmpty"
        anchors.centerIn: parent
        horizontalAlignment: Text.AlignHCenter
        visible: !sheet.sheetState.loading && !sheet.sheetState.failed && sheet.sheetState.rows.length === 0
        text: "You haven't saved any presets yet.\n\nUse the bookmark button in a cue's editor to save one."
        color: "#BDBDBD"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        visible: sheet.sheetState.rows.length > 0
        spacing: 8
        Label {
            text: "Presets"
            font.pixelSize: 20
            font.bold: true
            color: "white"
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: sheet.sheetState.rows
            delegate: Rectangle {
                id: row
                required property var modelData
                objectName: "preset_" + modelData.id
                width: ListView.view.width
                height: 104
                radius: 10
                color: "#2A2A2A"
                border.width: modelData.previewing ? 1.5 : 0
                border.color: modelData.color
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Rectangle {
                            width: 14
                            height: 14
                            radius: 7
                            color: row.modelData.color
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.name
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: 16
                        }
                        Rectangle {
                            radius: 8
                            color: "#424242"
                            implicitWidth: kind.implicitWidth + 12
                            implicitHeight: 22
                            Label { id: kind; anchors.centerIn: parent; text: row.modelData.kind; color: "#E0E0E0"; font.pixelSize: 11 }
                        }
                        Label {
                            visible: row.modelData.category !== ""
                            Layout.maximumWidth: 80
                            elide: Text.ElideRight
                            text: row.modelData.category
                            color: "#9E9E9E"
                            font.pixelSize: 11
                        }
                        Rectangle {
                            visible: row.modelData.inhibit
                            radius: 8
                            color: "transparent"
                            border.color: "#E6FF00"
                            implicitWidth: inhibit.implicitWidth + 12
                            implicitHeight: 22
                            Label { id: inhibit; anchors.centerIn: parent; text: "INHIBITOR"; color: "#E6FF00"; font.pixelSize: 11 }
                        }
                        ToolButton {
                            objectName: "presetDelete_" + row.modelData.id
                            text: "\u2716"
                            onClicked: {
                                sheet.deletingId = row.modelData.id
                                deleteDialog.open()
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Button {
                            objectName: "presetPlay_" + row.modelData.id
                            Layout.fillWidth: true
                            text: row.modelData.previewing ? "\u25A0 Stop" : "\u25B6 Play"
                            Material.foreground: row.modelData.previewing ? row.modelData.color : "white"
                            onClicked: sheet.sheetState.togglePlay(row.modelData.id)
                        }
                        Button {
                            objectName: "presetAdd_" + row.modelData.id
                            Layout.fillWidth: true
                            text: "+ Add"
                            onClicked: sheet.sheetState.addPreset(row.modelData.id)
                        }
                        Button {
                            objectName: "presetClone_" + row.modelData.id
                            Layout.fillWidth: true
                            text: "Clone"
                            onClicked: sheet.sheetState.clonePreset(row.modelData.id)
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "presetDeleteDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        title: "Delete?"
        width: 460
        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: sheet.sheetState.deleteBody(sheet.deletingId)
            color: "white"
        }
        footer: DialogButtonBox {
            Button {
                text: "Nope"
                flat: true
                onClicked: deleteDialog.close()
            }
            Button {
                objectName: "presetDeleteYep"
                text: "Yep"
                flat: true
                onClicked: {
                    deleteDialog.close()
                    sheet.sheetState.deletePreset(sheet.deletingId)
                }
            }
        }
    }
}
