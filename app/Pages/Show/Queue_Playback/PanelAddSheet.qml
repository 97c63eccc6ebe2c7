// The "Add to Panel" sheet: new cue, show button, colour wheel, DMX map or a cue from a saved
// preset. A row closes the sheet, then its action goes to the panel page (PanelAddSheetState).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"

Rectangle {
    id: sheet
    objectName: "panelAddSheet"
    required property PanelAddSheetState sheetState

    color: "#1E1E1E"
    radius: 16
    implicitWidth: 560
    implicitHeight: column.implicitHeight + 32
    Material.theme: Material.Dark

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 4
        Label {
            text: "Add to Panel"
            font.pixelSize: 20
            font.bold: true
            color: "white"
            Layout.bottomMargin: 8
        }
        Repeater {
            model: sheet.sheetState.rows
            delegate: ItemDelegate {
                background: KLLineBackground { control: entry }
                id: entry
                required property var modelData
                objectName: modelData.key !== "" ? modelData.key : "add-" + modelData.action
                Layout.fillWidth: true
                contentItem: Column {
                    Label { text: entry.modelData.title; color: "white"; font.pixelSize: 16 }
                    Label { text: entry.modelData.subtitle; color: "#9E9E9E"; font.pixelSize: 12 }
                }
                onClicked: sheet.sheetState.pick(entry.modelData.action)
            }
        }
    }
}
