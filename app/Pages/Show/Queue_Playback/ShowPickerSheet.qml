// "Pick a Show": the shows of the panel's patch; a row closes the sheet, then the show becomes a
// show button (or the button being relinked plays it). It lays out what ShowPickerState holds.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"

Rectangle {
    id: sheet
    objectName: "showPickerSheet"
    required property ShowPickerState sheetState
    // At most 60 % of the window's height; the list scrolls inside.
    property real maxHeight: 600

    color: "#1E1E1E"
    radius: 16
    implicitWidth: 560
    implicitHeight: Math.min(sheet.maxHeight, body.implicitHeight + 32)
    Material.theme: Material.Dark

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 16
        spacing: 4

        BusyIndicator {
            objectName: "showPickerLoading"
            visible: sheet.sheetState.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "showPickerError"
            visible: !sheet.sheetState.loading && sheet.sheetState.hasError
            text: "Error loading shows"
            color: "#EF5350"
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 16
        }
        Label {
            objectName: "showPickerEmpty"
            visible: !sheet.sheetState.loading && !sheet.sheetState.hasError
                     && sheet.sheetState.shows.length === 0
            text: "You don't have any shows for this patch yet."
            color: "#BDBDBD"
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Layout.margins: 16
        }
        Label {
            visible: !sheet.sheetState.loading && !sheet.sheetState.hasError
                     && sheet.sheetState.shows.length > 0
            text: "Pick a Show"
            font.pixelSize: 20
            font.bold: true
            color: "white"
            Layout.bottomMargin: 8
        }
        ListView {
            id: rows
            objectName: "showPickerList"
            visible: count > 0 && !sheet.sheetState.loading && !sheet.sheetState.hasError
            model: sheet.sheetState.shows
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                background: KLLineBackground { control: row }
                id: row
                required property var modelData
                objectName: "pickShow_" + modelData.name
                width: rows.width
                contentItem: RowLayout {
                    spacing: 12
                    Label { text: "\uD83C\uDF9E"; font.pixelSize: 18; color: "#90CAF9" }
                    Label {
                        text: row.modelData.name
                        color: "white"
                        font.pixelSize: 16
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                onClicked: sheet.sheetState.pick(row.modelData.id)
            }
        }
    }
}
