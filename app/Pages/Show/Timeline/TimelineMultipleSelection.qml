// The bar under the timeline's rows while multiple selection is on: "Edit Selections" opens the
// options sheet for the selected scenes, "Clear" ends the selection. Takes no space otherwise.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: bar
    objectName: "multipleSelectionBar"
    required property TimelineMultipleSelectionState selection

    implicitHeight: selection.shown ? 64 : 0
    visible: selection.shown
    color: "#0673E0"

    function openSheet() {
        if (!bar.selection.openOptions()) return
        const selection = bar.selection
        KLDialogs.showSafeBottomSheet(bar, Qt.resolvedUrl("TimelineMultipleSelectionSheet.qml"),
                                      { backgroundColor: "#0673E0", properties: { selection: selection } },
                                      function() { selection.sheetClosed() })
    }

    RowLayout {
        anchors { fill: parent; margins: 8 }
        spacing: 8
        Button {
            objectName: "editSelectionsButton"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 2
            enabled: bar.selection.count > 0
            text: "Edit Selections"
            font.bold: true
            background: Rectangle { radius: 8; color: parent.enabled ? "#1F8CF9" : "#9E9E9E" }
            contentItem: Label { text: parent.text; color: "white"; font: parent.font
                                 horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            onClicked: bar.openSheet()
        }
        Button {
            objectName: "clearSelectionsButton"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            text: "Clear"
            font.bold: true
            background: Rectangle { radius: 8; color: "#F44336" }
            contentItem: Label { text: parent.text; color: "white"; font: parent.font
                                 horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            onClicked: bar.selection.clear()
        }
    }
}
