// The admin page's Browse tab: one table's rows as expandable JSON cards.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

ColumnLayout {
    id: root
    property var tabState
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 12
        ComboBox {
            objectName: "browseTable"
            Layout.fillWidth: true
            model: root.tabState.tables
            currentIndex: root.tabState.tables.indexOf(root.tabState.selectedTable)
            displayText: currentIndex < 0 ? "Select a table" : currentText
            onActivated: index => root.tabState.selectedTable = root.tabState.tables[index]
        }
        Button {
            objectName: "browseLoad"
            text: "Load"
            enabled: root.tabState.selectedTable !== ""
            onClicked: root.tabState.loadTable()
        }
    }
    Switch {
        objectName: "browseMine"
        Layout.leftMargin: 12
        visible: root.tabState.hasUser
        text: "My rows only"
        checked: root.tabState.myRowsOnly
        onToggled: root.tabState.myRowsOnly = checked
    }
    ProgressBar {
        Layout.fillWidth: true
        visible: root.tabState.loading
        indeterminate: true
    }
    Label {
        objectName: "browseCount"
        Layout.leftMargin: 12
        visible: text !== ""
        text: root.tabState.countText
        color: KLColors.lightGrey
    }
    ListView {
        objectName: "browseRows"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.margins: 12
        clip: true
        spacing: 4
        model: root.tabState.rows
        delegate: Rectangle {
            id: card
            required property var modelData
            required property int index
            property bool expanded: false
            width: ListView.view.width
            height: col.implicitHeight + 12
            color: KLColors.greyListItem
            radius: 4
            Column {
                id: col
                x: 8
                y: 6
                width: parent.width - 16
                RowLayout {
                    width: parent.width
                    Label {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        text: card.modelData.summary
                        color: "white"
                    }
                    ToolButton {
                        text: "Copy"
                        onClicked: root.tabState.copyRow(card.index)
                    }
                    ToolButton {
                        text: card.expanded ? "\u25B2" : "\u25BC"
                        onClicked: card.expanded = !card.expanded
                    }
                }
                TextEdit {
                    visible: card.expanded
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: card.expanded ? card.modelData.json : ""
                    color: "white"
                    font.family: "monospace"
                    font.pixelSize: 12
                }
            }
        }
    }
}
