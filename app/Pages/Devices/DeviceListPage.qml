// The device list: the permission banners, the broadcast card, one tile per node (name,
// address, signal, Bluetooth buttons, settings, firmware update, its RDM devices below) and
// the Bluetooth nodes nearby that have not answered yet. Everything comes from the state.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: page
    objectName: "deviceListPage"
    required property DeviceListPageState pageState
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.orange

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: KLColors.orange
        ToolButton {
            objectName: "deviceListBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2190"
            font.pixelSize: 22
            onClicked: page.pageState.back()
        }
        Label {
            objectName: "deviceListTitle"
            anchors.centerIn: parent
            text: page.pageState.rdmDebugMode ? "Devices (RDM diagnostics)" : "Devices"
            color: "white"
            font.pixelSize: 20
            font.bold: true
            TapHandler { onDoubleTapped: page.pageState.toggleDebugMode() }
        }
        RowLayout {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Button {
                objectName: "universeRoutingButton"
                text: "Universe Routing"
                flat: true
                onClicked: page.pageState.openRouting()
            }
            Button {
                objectName: "refreshButton"
                text: page.pageState.refreshing ? "Refreshing\u2026" : "Refresh"
                flat: true
                // A refresh would drop the node that is being updated and restart the engine.
                enabled: !page.pageState.refreshing && !page.pageState.updateRunning
                onClicked: page.pageState.refresh()
            }
        }
    }

    ListView {
        id: list
        objectName: "deviceList"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        anchors.margins: 12
        spacing: 8
        clip: true
        model: page.pageState.rows
        delegate: Loader {
            id: rowLoader
            required property var modelData
            required property int index
            width: ListView.view.width
            sourceComponent: modelData.kind === "banner" ? bannerRow
                             : modelData.kind === "broadcast" ? broadcastRow
                             : modelData.kind === "node" ? nodeRow
                             : modelData.kind === "bleHeader" ? headerRow : unpairedRow
            onLoaded: item.row = modelData
        }
    }

    Component {
        id: bannerRow
        Rectangle {
            property var row: ({})
            height: 64
            radius: 8
            color: Qt.rgba(KLColors.orange.r, KLColors.orange.g, KLColors.orange.b, 0.15)
            border.color: KLColors.orange
            Column {
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                Label { text: parent.parent.row.title || ""; color: "white"; font.bold: true; font.pixelSize: 14 }
                Label { text: parent.parent.row.text || ""; color: "#B3FFFFFF"; font.pixelSize: 12 }
            }
        }
    }

    Component {
        id: broadcastRow
        Rectangle {
            objectName: "broadcastCard"
            property var row: ({})
            height: 100
            radius: 8
            color: KLColors.blackBackground
            border.color: KLColors.darkPurple
            border.width: 2
            Row {
                anchors.centerIn: parent
                spacing: 12
                Label { text: "\u{1F4E1}"; font.pixelSize: 28; color: "white" }
                Label { text: "Broadcast"; color: "white"; font.bold: true; font.pixelSize: 18; anchors.verticalCenter: parent.verticalCenter }
            }
            TapHandler { onTapped: page.pageState.openBroadcast() }
        }
    }

    Component {
        id: headerRow
        Label {
            property var row: ({})
            text: row.title || ""
            color: KLColors.lightGrey
            font.bold: true
            font.pixelSize: 16
            topPadding: 12
        }
    }

    Component {
        id: unpairedRow
        Rectangle {
            property var row: ({})
            objectName: "unpaired-" + (row.mac || "")
            height: 64
            radius: 8
            color: KLColors.greyListItem
            RowLayout {
                anchors.fill: parent
                anchors.margins: 12
                Label { text: "BT"; color: KLColors.lightGrey; font.bold: true }
                Column {
                    Layout.fillWidth: true
                    Label { text: row.name || ""; color: "white"; font.bold: true }
                    Label { text: (row.family || "") + "  ·  " + (row.mac || ""); color: KLColors.lightGrey; font.pixelSize: 12 }
                }
                Button {
                    objectName: "pair-" + (row.mac || "")
                    text: "Pair"
                    onClicked: page.pageState.blePair(row.mac)
                }
            }
        }
    }

    Component {
        id: nodeRow
        Rectangle {
            id: tile
            property var row: ({})
            objectName: "node-" + (row.mac || "")
            height: 100 + (row.rdm ? rdmArea.implicitHeight : 0)
            radius: 8
            color: KLColors.blackBackground
            TapHandler {
                objectName: "nodeTap"
                onTapped: page.pageState.openNode(tile.row.mac)
            }
            RowLayout {
                id: tileRow
                width: parent.width
                height: 100
                spacing: 12
                Rectangle {
                    Layout.leftMargin: 16
                    width: 60; height: 60; radius: 30
                    color: KLColors.darkGrey
                    Label {
                        anchors.centerIn: parent
                        text: (tile.row.family || "?").substring(0, 1)
                        color: "white"; font.pixelSize: 24; font.bold: true
                    }
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: "nodeName"
                        width: parent.width
                        text: tile.row.name || ""
                        color: "white"; font.bold: true; font.pixelSize: 18
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "nodeAddress"
                        text: tile.row.bluetoothOnly ? "Bluetooth"
                              : "LAN  " + tile.row.address + (tile.row.alsoBluetooth ? (tile.row.linkUp ? "  ·  BT connected" : "  ·  BT") : "")
                        color: KLColors.lightGrey; font.pixelSize: 13
                    }
                    Label {
                        text: (tile.row.family || "") + "  ·  v" + (tile.row.version || "")
                        color: "#80FFFFFF"; font.pixelSize: 12
                    }
                }
                Label {
                    text: "\u25AE".repeat(Math.max(0, tile.row.signal || 0))
                    color: KLColors.creatorGreen
                    font.pixelSize: 14
                }
                Button {
                    objectName: "pairButton"
                    visible: tile.row.showPair === true
                    text: tile.row.linkUp ? "Disconnect" : "Pair"
                    onClicked: page.pageState.blePair(tile.row.mac)
                }
                Button {
                    objectName: "blackoutButton"
                    visible: tile.row.showCommands === true
                    text: "Blackout"
                    onClicked: page.pageState.bleCommand(tile.row.mac, "blackout")
                }
                Button {
                    objectName: "whiteoutButton"
                    visible: tile.row.showCommands === true
                    text: "White Out"
                    onClicked: page.pageState.bleCommand(tile.row.mac, "whiteout")
                }
                RoundButton {
                    objectName: "settingsButton"
                    text: "\u2699"
                    font.pixelSize: 20
                    Material.background: KLColors.orange
                    onClicked: page.pageState.openNode(tile.row.mac)
                }
                RoundButton {
                    objectName: "updateButton"
                    visible: tile.row.hasUpdate === true
                    text: "\u2B07"
                    Material.background: KLColors.red
                    onClicked: page.pageState.checkUpdate(tile.row.mac)
                }
                Item { width: 8 }
            }
            ColumnLayout {
                id: rdmArea
                visible: tile.row.rdm === true
                anchors { left: parent.left; right: parent.right; top: tileRow.bottom }
                spacing: 2
                Rectangle {
                    Layout.fillWidth: true
                    height: 34
                    color: KLColors.greyListItem
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 8
                        Label {
                            Layout.fillWidth: true
                            text: tile.row.rdmScanning ? "Scanning for RDM devices\u2026"
                                  : (tile.row.rdmSummary || "No RDM devices")
                            color: "#61FFFFFF"
                            font.bold: true
                        }
                        Button {
                            objectName: "rdmScanButton"
                            flat: true
                            text: "Scan RDM"
                            enabled: !tile.row.rdmScanning
                            onClicked: page.pageState.scanRdm(tile.row.mac)
                        }
                        Button {
                            flat: true
                            text: tile.row.rdmExpanded ? "\u25B2" : "\u25BC"
                            onClicked: page.pageState.setRdmExpanded(tile.row.mac, !tile.row.rdmExpanded)
                        }
                    }
                }
                Repeater {
                    model: tile.row.rdmExpanded ? tile.row.rdmDevices : []
                    Rectangle {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.leftMargin: modelData.proxied ? 48 : 16
                        height: 48
                        color: "transparent"
                        RowLayout {
                            anchors.fill: parent
                            anchors.rightMargin: 8
                            Column {
                                Layout.fillWidth: true
                                Label { text: (tile.row.multiPort ? "Port " + modelData.port + "  " : "") + modelData.label; color: "white" }
                                Label { text: modelData.detail; color: KLColors.lightGrey; font.pixelSize: 12 }
                            }
                            Button {
                                visible: page.pageState.rdmDebugMode
                                text: "Audit"
                                flat: true
                                onClicked: page.pageState.openRdmTools(tile.row.mac, modelData.uid, modelData.label)
                            }
                            RoundButton {
                                objectName: "rdmSettings-" + modelData.uid
                                text: "\u2699"
                                Material.background: KLColors.orange
                                onClicked: page.pageState.openRdmDevice(tile.row.mac, modelData.uid, modelData.label)
                            }
                            Button {
                                objectName: "identify-" + modelData.uid
                                text: modelData.identifyOn ? "Identify on" : "Identify"
                                highlighted: modelData.identifyOn
                                onClicked: page.pageState.identify(tile.row.mac, modelData.uid)
                            }
                        }
                    }
                }
            }
        }
    }

    DeviceDialog {
        objectName: "deviceListDialog"
        request: page.pageState.dialog
        onAccepted: page.pageState.acceptDialog()
        onDismissed: page.pageState.dismissDialog()
    }

    Popup {
        id: progressPopup
        objectName: "firmwareProgress"
        readonly property var p: page.pageState.progress
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: p.visible === true
        anchors.centerIn: parent
        width: 420
        padding: 24
        background: Rectangle { color: KLColors.orange; radius: 12 }
        contentItem: ColumnLayout {
            spacing: 16
            Label { objectName: "progressTitle"; text: progressPopup.p.title || ""; color: "white"; font.bold: true; font.pixelSize: 20 }
            ProgressBar {
                Layout.fillWidth: true
                visible: progressPopup.p.status === 1
                value: progressPopup.p.fraction || 0
            }
            Label {
                objectName: "progressText"
                Layout.fillWidth: true
                text: progressPopup.p.text || ""
                color: "white"
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "progressCancel"
                    visible: progressPopup.p.cancel === true
                    text: "Cancel"
                    onClicked: page.pageState.cancelUpdate()
                }
                Button {
                    objectName: "progressClose"
                    visible: progressPopup.p.close === true
                    text: "Close"
                    onClicked: page.pageState.closeProgress()
                }
            }
        }
    }
}
