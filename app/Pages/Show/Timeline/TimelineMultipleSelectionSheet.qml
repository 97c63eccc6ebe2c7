// The options sheet of a multiple selection: its list of options, the copy page (target row)
// and the hold-time page. Every option goes to the selection state, which asks the sheet to
// close when it is done.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvora 1.0

Item {
    id: root
    objectName: "multipleSelectionSheet"
    property TimelineMultipleSelectionState selection: null
    property QtObject sheet: null
    implicitHeight: column.implicitHeight
    readonly property real spacer: (root.Window.window ? root.Window.window.height : 720) * 0.25

    Connections {
        target: root.selection
        function onCloseRequested() { if (root.sheet) root.sheet.close() }
    }

    Column {
        id: column
        width: parent.width
        TimelineSheetHeader {
            title: root.selection ? root.selection.title : ""
            onCloseClicked: root.selection.closeSheet()
        }
        // ---- the list of options ----
        Column {
            width: parent.width
            visible: root.selection && root.selection.optionsMode === "default"
            TimelineSheetLine {
                objectName: "copyFramesOption"
                visible: root.selection && root.selection.copyAllowed
                icon: "\u2750"; label: "Copy Frames"
                onClicked: root.selection.chooseCopy()
            }
            TimelineSheetLine {
                objectName: "editDurationOption"
                visible: root.selection && root.selection.durationAllowed
                icon: "\u23F1\uFE0E"; label: "Edit Duration"
                onClicked: root.selection.chooseDuration()
            }
            TimelineSheetLine {
                objectName: "groupSequenceOption"
                visible: root.selection && root.selection.sequenceAllowed
                icon: "\u22EF"; label: "Group into Sequence"
                onClicked: root.selection.groupIntoSequence()
            }
            TimelineSheetLine {
                objectName: "deleteFramesOption"
                icon: "\u2716\uFE0E"; label: "Delete"
                onClicked: root.selection.deleteSelected()
            }
        }
        // ---- copy ----
        Column {
            width: parent.width
            visible: root.selection && root.selection.optionsMode === "copy"
            spacing: 12
            topPadding: 16
            ComboBox {
                id: rowPicker
                objectName: "copyRowPicker"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 280
                model: root.selection ? root.selection.rowChoices : []
                textRole: "name"
                valueRole: "id"
                displayText: "Copy to: " + currentText
                currentIndex: {
                    if (!root.selection) return -1
                    const rows = root.selection.rowChoices
                    for (let i = 0; i < rows.length; ++i)
                        if (rows[i].id === root.selection.copyTargetRowId) return i
                    return -1
                }
                onActivated: (i) => root.selection.setCopyTarget(valueAt(i))
            }
            Button {
                objectName: "applyCopyButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Copy Frames"
                background: Rectangle { radius: 8; color: "#1F8CF9" }
                onClicked: root.selection.applyCopy()
            }
            Item { width: 1; height: root.spacer }
        }
        // ---- hold time ----
        Column {
            width: parent.width
            visible: root.selection && root.selection.optionsMode === "duration"
            spacing: 12
            topPadding: 16
            TextField {
                objectName: "holdTimeField"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 150
                readOnly: true
                text: root.selection ? root.selection.durationText : ""
                placeholderText: "Hold Time"
                font.bold: true
                rightPadding: 24
                Label { anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
                        text: "s"; color: "white" }
                MouseArea { anchors.fill: parent; onClicked: root.selection.openNumberPad(root) }
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Hold Time"
                color: "white"
                font.pixelSize: 12
            }
            Button {
                objectName: "saveDurationButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Save"
                background: Rectangle { radius: 8; color: "#1F8CF9" }
                onClicked: root.selection.saveDuration()
            }
            Item { width: 1; height: root.spacer }
        }
    }
}
