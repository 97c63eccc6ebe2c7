// The admin page's SQL tab: a read statement, its presets, and the result as a table.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

ColumnLayout {
    id: root
    property var tabState
    spacing: 6

    ScrollView {
        Layout.fillWidth: true
        Layout.margins: 12
        Layout.preferredHeight: 4 * 20 + 16
        TextArea {
            objectName: "sqlQuery"
            text: root.tabState.query
            onTextChanged: root.tabState.query = text
            placeholderText: "SELECT * FROM drift_brands LIMIT 10"
            placeholderTextColor: "grey"
            color: "white"
            font.family: "monospace"
            font.pixelSize: 13
            wrapMode: TextEdit.Wrap
            background: Rectangle {
                color: "#111"
                radius: 4
            }
        }
    }
    RowLayout {
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Button {
            objectName: "sqlRun"
            text: "Run Query"
            onClicked: root.tabState.runQuery()
        }
        Button {
            objectName: "sqlPresets"
            text: "Presets"
            onClicked: presetMenu.open()
            Menu {
                id: presetMenu
                font.capitalization: Font.MixedCase
                Repeater {
                    model: root.tabState.presetLabels
                    MenuItem {
                        required property string modelData
                        required property int index
                        text: modelData
                        font.pixelSize: 13
                        onTriggered: root.tabState.choosePreset(index)
                    }
                }
            }
        }
        Label {
            objectName: "sqlTiming"
            Layout.fillWidth: true
            text: root.tabState.timingText
            color: KLColors.lightGrey
        }
        ToolButton {
            objectName: "sqlCopy"
            visible: root.tabState.rows.length > 0
            text: "Copy"
            ToolTip.visible: hovered
            ToolTip.text: "Copy results as JSON"
            onClicked: root.tabState.copyResults()
        }
    }
    ProgressBar {
        Layout.fillWidth: true
        visible: root.tabState.running
        indeterminate: true
    }
    Label {
        objectName: "sqlError"
        Layout.leftMargin: 12
        Layout.fillWidth: true
        visible: root.tabState.error !== ""
        wrapMode: Text.Wrap
        text: root.tabState.error
        color: KLColors.red
        font.pixelSize: 13
    }
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Label {
            anchors.centerIn: parent
            visible: root.tabState.noResults
            text: "No results"
            color: "grey"
        }
        Flickable {
            id: table
            objectName: "sqlTable"
            anchors.fill: parent
            anchors.margins: 12
            visible: root.tabState.rows.length > 0
            clip: true
            contentWidth: grid.implicitWidth
            contentHeight: grid.implicitHeight
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}
            Column {
                id: grid
                Row {
                    Repeater {
                        model: root.tabState.columns
                        Label {
                            required property string modelData
                            width: 160
                            padding: 4
                            elide: Text.ElideRight
                            text: modelData
                            color: "white"
                            font.bold: true
                            font.pixelSize: 12
                        }
                    }
                }
                Repeater {
                    model: root.tabState.rows
                    Row {
                        id: resultRow
                        required property var modelData
                        Repeater {
                            model: resultRow.modelData
                            Label {
                                required property string modelData
                                width: 160
                                padding: 4
                                elide: Text.ElideRight
                                text: modelData
                                color: "white"
                                font.family: "monospace"
                                font.pixelSize: 11
                            }
                        }
                    }
                }
            }
        }
    }
}
