// The animation player: the bar with back and help, the device tile (tap: cast to another
// node), the 512 cells four a row (tap: configure, or toggle in multi-select mode; hold:
// multi-select on or off) and the utility bar. Drawn from its EzAnimationPlayerState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Page {
    id: page
    property var pageState
    signal closed()
    Material.theme: Material.Dark
    background: Rectangle { color: "#0b1016" }

    header: ToolBar {
        Material.background: "#192732"
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                text: "←"
                onClicked: page.closed()
            }
            Label {
                text: qsTr("EZ Animation Player")
                font.pixelSize: 20
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "helpButton"
                text: "?"
                onClicked: KLDialogs.showInfo(page, qsTr("Tap the device tile at the top of the screen to select the device to stream to. Tap a DMX block to add an animation effect. Hold a DMX block to start multi-selecting, then tap the gear icon to add an animation effect. For more functionality, check out the animation frame inside of the Show feature. With that you'll be able to save and re-use your animations on your patches."), qsTr("Help"))
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        // The device tile.
        ItemDelegate {
            id: deviceTile
            objectName: "deviceTile"
            Layout.fillWidth: true
            Layout.maximumWidth: 1100
            Layout.alignment: Qt.AlignHCenter
            implicitHeight: 86
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Change the device this controller casts to!")
            background: Rectangle { color: "#192732"; radius: 8; border.color: "#1f8cf9" }
            onClicked: page.pageState.chooseDevice(page)
            contentItem: Column {
                spacing: 2
                Label {
                    objectName: "deviceName"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 20
                    font.bold: true
                    text: page.pageState && page.pageState.hasDevice ? page.pageState.deviceName : qsTr("No Device")
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    color: "#9aa0ac"
                    text: page.pageState && page.pageState.hasDevice ? page.pageState.deviceMac : qsTr("Tap to select")
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    color: "#9aa0ac"
                    text: page.pageState && page.pageState.hasDevice ? page.pageState.deviceIp : ""
                }
            }
        }

        GridView {
            id: grid
            objectName: "dmxGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 1100
            Layout.alignment: Qt.AlignHCenter
            clip: true
            cellWidth: width / 4
            cellHeight: 78
            model: 512
            boundsBehavior: Flickable.StopAtBounds
            delegate: Item {
                id: cell
                required property int index
                readonly property int revision: page.pageState ? page.pageState.revision : 0
                readonly property int value: revision, page.pageState ? page.pageState.dmxValueAt(index) : 0
                readonly property bool linked: revision, page.pageState ? page.pageState.hasAnimation(index) : false
                readonly property bool chosen: revision, page.pageState ? page.pageState.selected(index) : false
                objectName: "cell_" + index
                width: grid.cellWidth
                height: grid.cellHeight
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: 6
                    color: "transparent"
                    border.width: 2
                    border.color: Qt.rgba(1, 1, 1, cell.chosen ? 1.0 : 0.15)
                    clip: true
                    Column {
                        anchors.fill: parent
                        anchors.margins: 2
                        Rectangle {
                            width: parent.width
                            height: 26
                            radius: 4
                            color: cell.chosen ? "white" : "#1f8cf9"
                            Label {
                                anchors.centerIn: parent
                                text: (cell.index + 1) + (cell.linked ? "  🔗" : "")
                                color: cell.chosen ? "#0b1016" : "white"
                                font.bold: true
                            }
                        }
                        Rectangle {
                            width: parent.width
                            height: parent.height - 26
                            color: Qt.rgba(cell.value / 255, cell.value / 255, cell.value / 255, 1)
                            Label {
                                anchors.centerIn: parent
                                text: cell.value
                                font.pixelSize: 18
                                color: Qt.rgba(1 - cell.value / 255, 1 - cell.value / 255, 1 - cell.value / 255, 1)
                            }
                        }
                    }
                }
                TapHandler {
                    onTapped: page.pageState.tapCell(page, cell.index)
                    onLongPressed: page.pageState.longPressCell(cell.index)
                }
            }
        }

        // The utility bar: normal mode trash and play or pause; multi-select mode cancel,
        // select all or clear, and the gear.
        RowLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 1100
            Layout.alignment: Qt.AlignHCenter
            readonly property bool multi: page.pageState ? page.pageState.multiSelectMode : false
            spacing: 10
            Button {
                objectName: parent.multi ? "cancelMultiSelect" : "trashButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: parent.multi ? "✕" : "🗑"
                font.pixelSize: 20
                ToolTip.visible: hovered
                ToolTip.text: parent.multi ? qsTr("Leave multi select mode") : qsTr("Trash this masterpiece!")
                onClicked: parent.multi ? page.pageState.leaveMultiSelect() : page.pageState.askTrash(page)
            }
            Button {
                objectName: parent.multi ? "selectAllButton" : "playButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                highlighted: !parent.multi
                font.pixelSize: 20
                text: parent.multi ? (page.pageState.allSelected ? qsTr("Clear") : qsTr("All"))
                                   : (page.pageState && page.pageState.isPlaying ? "⏸" : "▶")
                ToolTip.visible: hovered
                ToolTip.text: parent.multi ? (page.pageState.allSelected ? qsTr("Clear all selected") : qsTr("Select all"))
                                           : (page.pageState && page.pageState.isPlaying ? qsTr("STOP THE BOAT!") : qsTr("Party On!"))
                onClicked: {
                    if (parent.multi)
                        page.pageState.allSelected ? page.pageState.clearSelected() : page.pageState.selectAll()
                    else
                        page.pageState.isPlaying ? page.pageState.pause() : page.pageState.play()
                }
            }
            Button {
                objectName: "configureSelected"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                opacity: parent.multi ? 1 : 0
                enabled: parent.multi
                text: "⚙"
                font.pixelSize: 20
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Configure all selected")
                onClicked: page.pageState.configureSelected(page)
            }
        }
    }
}
