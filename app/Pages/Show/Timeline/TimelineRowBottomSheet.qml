// The settings gear of a timeline row and its sheet: clear the row's scenes, black out its
// fixtures, delete the row. Clearing and deleting ask first.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

ToolButton {
    id: button
    objectName: "rowSheetButton"
    required property TimelineSheetsState sheets
    required property int rowId

    text: "\u2699"
    font.pixelSize: 20
    contentItem: Text {
        text: button.text
        font: button.font
        color: "#BDBDBD"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    onClicked: KLDialogs.showSafeBottomSheet(button, rowSheet,
                                             { backgroundColor: "#0673E0", isScrollControlled: true,
                                               properties: { opener: button,
                                                             title: button.sheets.rowName(button.rowId) } })

    function askClear() {
        KLDialogs.showActionDialog(button, "Yep", "#1F8CF9",
                                   "Clear out this row's scenes? All your hard work will be lost!",
                                   "Tabula Rasa", { action: () => button.sheets.clearRow(button.rowId) })
    }
    function askDelete() {
        KLDialogs.showActionDialog(button, "DESTROY", "#F44336",
                                   "This is forever. All frames on this row will be gone too.",
                                   "Delete Row", { action: () => button.sheets.deleteRow(button.rowId) })
    }

    Component {
        id: rowSheet
        Item {
            id: content
            objectName: "rowOptionsSheet"
            // The sheet's controller and the gear it opened from.
            property QtObject sheet: null
            property Item opener: null
            property string title: ""
            implicitHeight: lines.implicitHeight
            function close() { if (sheet) sheet.close() }
            Column {
                id: lines
                width: parent.width
                TimelineSheetHeader {
                    title: content.title
                    onCloseClicked: content.close()
                }
                TimelineSheetLine {
                    objectName: "clearRowLine"
                    icon: "\u2610\uFE0E"; label: "Clear Scenes"
                    onClicked: { const o = content.opener; content.close(); o.askClear() }
                }
                TimelineSheetLine {
                    objectName: "blackoutRowLine"
                    icon: "\u25CF"; label: "Blackout Fixture Group"
                    onClicked: { const o = content.opener; content.close(); o.sheets.blackoutRow(o.rowId) }
                }
                TimelineSheetLine {
                    objectName: "deleteRowLine"
                    icon: "\u2716\uFE0E"; label: "Delete"
                    onClicked: { const o = content.opener; content.close(); o.askDelete() }
                }
            }
        }
    }
}
