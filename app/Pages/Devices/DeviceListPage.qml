// The device list: the permission banners, the broadcast card, one tile per node (name,
// address, signal, Bluetooth buttons, settings, firmware update, its RDM devices below) and
// the Bluetooth nodes nearby that have not answered yet. Everything comes from the state.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../Help"
import "../../Views"

Rectangle {
    id: page
    objectName: "deviceListPage"
    required property DeviceListPageState pageState
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.orange

    // The theme's colour of a pair button's colour name (standard grey while pairing).
    function pairColor(pair) {
        const name = pair ? pair.color : "orange"
        return name === "blue" ? KLColors.blue : name === "grey" ? "#9E9E9E" : KLColors.orange
    }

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
        KLAppBarTitle {
            objectName: "deviceListTitle"
            anchors.centerIn: parent
            // Clear of the back arrow at the left and the buttons at the right.
            width: Math.max(0, parent.width - 2 * 300)
            horizontalAlignment: Text.AlignHCenter
            text: "Kelvora Devices"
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
                // As worded, not in the style's capitals.
                font.capitalization: Font.MixedCase
                flat: true
                onClicked: page.pageState.openRouting()
            }
            ToolButton {
                objectName: "refreshButton"
                // A spinner while the refresh waits for its second half, the refresh glyph
                // otherwise.
                text: page.pageState.refreshing ? "" : "\u21BB"
                font.pixelSize: 22
                // A refresh would drop the node that is being updated and restart the engine.
                enabled: !page.pageState.refreshing
                onClicked: page.pageState.refresh()
                ToolTip.visible: hovered
                ToolTip.text: "Refresh devices"
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    running: page.pageState.refreshing
                    visible: running
                    Material.accent: "white"
                }
            }
            ToolButton {
                objectName: "deviceListHelpButton"
                text: "?"
                font.pixelSize: 20
                // Not a first-time run: the close button shows from the first frame.
                onClicked: help.controller.show("device-list", false, true)
            }
        }
    }

    // The tiles of a rig that aged out leave their bindings' script objects behind until the
    // engine collects them; collected, their memory goes back with the trim after it. The list
    // lets go of the tiles when it next lays itself out, in the window's next frame, and they
    // are destroyed on the turn of the loop after it: a collection before then finds them in
    // use, and what they hold stays until some later collection. So the collection waits for
    // that frame, however long the window takes to draw one (hidden, or the loop busy).
    property bool collectAfterFrame: false
    Connections {
        target: page.pageState
        function onManyRowsGone() {
            page.collectAfterFrame = true
            if (page.Window.window)
                page.Window.window.update()
        }
    }
    Connections {
        target: page.collectAfterFrame ? page.Window.window : null
        function onFrameSwapped() {
            page.collectAfterFrame = false
            Qt.callLater(page.collectScript)
        }
    }
    function collectScript() {
        gc()
        page.pageState.scriptCollected()
    }

    ListView {
        id: list
        objectName: "deviceList"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: consolePanel.visible ? consolePanel.top : parent.bottom }
        anchors.margins: 12
        // Each row keeps its own gap below it: an expanded node's RDM rows follow it closely.
        spacing: 0
        clip: true
        model: page.pageState.itemModel
        // Pulled down past this, a release refreshes (refused while an update runs).
        readonly property real pullDistance: -(contentY - originY)
        readonly property bool pulledFar: pullDistance > 80
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (pulledFar && !page.pageState.refreshing) page.pageState.refresh()
        header: Item {
            width: ListView.view.width
            height: 0
            Label {
                objectName: "pullHint"
                anchors.horizontalCenter: parent.horizontalCenter
                y: -height - 8
                visible: list.pullDistance > 8
                text: list.pulledFar ? "Release to refresh" : "Pull down to refresh"
                color: KLColors.lightGrey
            }
        }
        footer: Column {
            // Placeholders while the nodes answer the first polls of a refresh.
            width: ListView.view.width
            topPadding: 8
            spacing: 8
            visible: page.pageState.refreshing
            Repeater {
                model: page.pageState.refreshing ? 3 : 0
                Rectangle {
                    objectName: "placeholderTile"
                    required property int index
                    width: parent.width
                    height: 100
                    radius: 8
                    color: KLColors.blackBackground
                    clip: true
                    Row {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Rectangle { width: 60; height: 60; radius: 30; color: KLColors.greyListItem }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Rectangle { width: 220; height: 16; radius: 4; color: KLColors.greyListItem }
                            Rectangle { width: 140; height: 12; radius: 4; color: KLColors.greyListItem }
                        }
                    }
                    Rectangle {
                        id: shine
                        width: parent.width / 3
                        height: parent.height
                        opacity: 0.35
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "transparent" }
                            GradientStop { position: 0.5; color: "#40FFFFFF" }
                            GradientStop { position: 1; color: "transparent" }
                        }
                        NumberAnimation on x {
                            from: -shine.width; to: shine.parent.width
                            duration: 1200; loops: Animation.Infinite
                        }
                    }
                }
            }
        }
        delegate: Item {
            id: rowSlot
            required property var modelData
            width: ListView.view.width
            height: rowLoader.item ? rowLoader.item.height + (modelData.gapAfter !== undefined ? modelData.gapAfter : 8) : 0
            Loader {
                id: rowLoader
                width: parent.width
                sourceComponent: rowSlot.modelData.kind === "banner" ? bannerRow
                                 : rowSlot.modelData.kind === "broadcast" ? broadcastRow
                                 : rowSlot.modelData.kind === "node" ? nodeRow
                                 : rowSlot.modelData.kind === "rdmEntry" ? rdmEntryRow
                                 : rowSlot.modelData.kind === "bleHeader" ? headerRow : unpairedRow
                // A changed node updates its tile in place.
                onLoaded: item.row = Qt.binding(() => rowSlot.modelData)
            }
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
            height: 100
            radius: 8
            color: KLColors.blackBackground
            RowLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                Rectangle {
                    width: 60; height: 60; radius: 30
                    color: KLColors.greyListItem
                    Label { anchors.centerIn: parent; text: "BT"; color: KLColors.lightGrey; font.bold: true }
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        width: parent.width
                        text: row.name || ""
                        color: "white"
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Label { text: "Bluetooth"; color: Material.accent; font.pixelSize: 13 }
                    Label { text: (row.family || "") + "  ·  " + (row.mac || ""); color: KLColors.lightGrey; font.pixelSize: 12 }
                }
                Button {
                    objectName: "pair-" + (row.mac || "")
                    implicitWidth: 90
                    implicitHeight: 36
                    text: row.pair ? row.pair.text : "Pair"
                    font.pixelSize: 13
                    font.capitalization: Font.MixedCase
                    Material.foreground: "white"
                    Material.background: page.pairColor(row.pair)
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
            RowLayout {
                id: tileRow
                width: parent.width
                height: 100
                spacing: 12
                // The tile's own row only: the RDM area below holds rows of their own.
                TapHandler {
                    objectName: "nodeTap"
                    onTapped: page.pageState.openNode(tile.row.mac)
                }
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
                Column {
                    objectName: "nodeStatus"
                    Layout.preferredWidth: 36
                    spacing: 2
                    Item {
                        width: 36; height: 36
                        visible: tile.row.battery !== undefined
                        BatteryGlyph {
                            objectName: "nodeBattery"
                            anchors.centerIn: parent
                            level: tile.row.battery ? tile.row.battery.level : 0
                            charging: tile.row.battery ? tile.row.battery.charging : false
                            tint: "white"
                        }
                    }
                    Item {
                        width: 36; height: 36
                        SignalBars {
                            objectName: "nodeSignal"
                            anchors.centerIn: parent
                            visible: !tile.row.bluetoothOnly
                            bars: tile.row.signalBars === undefined ? 4 : tile.row.signalBars
                            tint: "white"
                        }
                        // A Bluetooth-only node's signal, made only for such a node.
                        Loader {
                            anchors.centerIn: parent
                            active: tile.row.bluetoothOnly === true
                            visible: active
                            sourceComponent: Component {
                                Column {
                                    spacing: 2
                                    Label {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        text: "BT"
                                        font.pixelSize: 11; font.bold: true
                                        color: tile.row.linkState === 2 ? "#2196F3" : tile.row.linkState === 1 ? "#FF9800" : "#9E9E9E"
                                    }
                                    SignalBars {
                                        objectName: "nodeBleSignal"
                                        bars: tile.row.bleBars === undefined ? -1 : tile.row.bleBars
                                        tint: tile.row.bleColor || "#9E9E9E"
                                        barWidth: 3
                                        HoverHandler { id: bleHover }
                                        ToolTip.visible: bleHover.hovered
                                        ToolTip.text: tile.row.bleTooltip || ""
                                    }
                                }
                            }
                        }
                    }
                }
                // Made only where shown: a rig's tiles over the network make none of these controls.
                Loader {
                    active: tile.row.showPair === true
                    visible: active
                    sourceComponent: Component {
                        Button {
                            objectName: "pairButton"
                            implicitWidth: 80
                            implicitHeight: 32
                            text: tile.row.pair ? tile.row.pair.text : "Pair"
                            font.pixelSize: 12
                            font.capitalization: Font.MixedCase
                            Material.foreground: "white"
                            Material.background: page.pairColor(tile.row.pair)
                            onClicked: page.pageState.blePair(tile.row.mac)
                        }
                    }
                }
                // The commands of a connected Bluetooth link; each asks before it is sent.
                Loader {
                    active: tile.row.showCommands === true
                    visible: active
                    sourceComponent: Component {
                        ToolButton {
                            objectName: "bleCommandMenuButton"
                            text: "\u22EE"
                            font.pixelSize: 20
                            Material.foreground: "white"
                            onClicked: commandMenu.open()
                            Menu {
                                id: commandMenu
                                objectName: "bleCommandMenu"
                                font.capitalization: Font.MixedCase
                                background: Rectangle {
                                    implicitWidth: 160
                                    color: KLColors.blackBackground
                                }
                                MenuItem {
                                    objectName: "bleCommand_blackout"
                                    contentItem: Text {
                                        text: "Blackout"
                                        color: "white"
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                    onTriggered: page.pageState.bleCommand(tile.row.mac, "blackout")
                                }
                                MenuItem {
                                    objectName: "bleCommand_whiteout"
                                    contentItem: Text {
                                        text: "White Out"
                                        color: "white"
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                    onTriggered: page.pageState.bleCommand(tile.row.mac, "whiteout")
                                }
                                MenuItem {
                                    objectName: "bleCommand_reboot"
                                    contentItem: Text {
                                        text: "Reboot"
                                        color: KLColors.orange
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                    onTriggered: page.pageState.bleCommand(tile.row.mac, "reboot")
                                }
                            }
                        }
                    }
                }
                RoundButton {
                    objectName: "settingsButton"
                    text: "\u2699"
                    font.pixelSize: 20
                    Material.background: KLColors.orange
                    onClicked: page.pageState.openNode(tile.row.mac)
                }
                Loader {
                    active: tile.row.hasUpdate === true
                    visible: active
                    sourceComponent: Component {
                        RoundButton {
                            objectName: "updateButton"
                            text: "\u2B07"
                            Material.background: KLColors.red
                            onClicked: page.pageState.checkUpdate(tile.row.mac)
                        }
                    }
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
                    Layout.preferredHeight: 34
                    color: KLColors.greyListItem
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 8
                        Label {
                            Layout.fillWidth: true
                            text: tile.row.rdmScanning ? "Scanning" : (tile.row.rdmSummary || "")
                            color: "#61FFFFFF"
                            font.bold: true
                        }
                        Button {
                            objectName: "rdmScanButton"
                            Layout.preferredHeight: 34
                            topInset: 0; bottomInset: 0
                            flat: true
                            text: "Scan RDM"
                            enabled: !tile.row.rdmScanning
                            onClicked: page.pageState.scanRdm(tile.row.mac)
                        }
                        Button {
                            Layout.preferredHeight: 34
                            topInset: 0; bottomInset: 0
                            flat: true
                            text: tile.row.rdmExpanded ? "\u25B2" : "\u25BC"
                            onClicked: page.pageState.setRdmExpanded(tile.row.mac, !tile.row.rdmExpanded)
                        }
                    }
                }
            }
            // Squares the tile off where its RDM rows follow it.
            Rectangle {
                visible: tile.row.gapAfter === 0
                anchors.bottom: parent.bottom
                width: parent.width
                height: 8
                color: tile.color
            }
        }
    }

    // An RDM row under its node: a port or proxy heading, or a responder.
    Component {
        id: rdmEntryRow
        Rectangle {
            id: rdmBackground
            property var row: ({})
            readonly property bool isDevice: row.entryKind === "device"
            height: (isDevice ? 48 : heading.implicitHeight + (row.entryKind === "portHeading" ? 14 : 10)) + 2
            color: KLColors.blackBackground
            radius: row.gapAfter > 0 ? 8 : 0
            // The rounding only at the foot of the node's last row.
            Rectangle {
                visible: rdmBackground.radius > 0
                width: parent.width
                height: 8
                color: parent.color
            }
            Item {
                id: entry
                readonly property var row: rdmBackground.row
                readonly property bool isDevice: rdmBackground.isDevice
                objectName: isDevice ? "rdmRow-" + row.uid : "rdmHeading-" + row.entryIndex
                x: (isDevice ? 16 : 14) + 24 * (row.depth || 0)
                y: 2
                width: parent.width - x
                height: parent.height - 2
                // Port and proxy headings: small, semi-bold, white at 38 %.
                Label {
                    id: heading
                    visible: !entry.isDevice
                    anchors { left: parent.left; right: parent.right; rightMargin: 14; bottom: parent.bottom; bottomMargin: 4 }
                    text: entry.isDevice ? "" : (entry.row.text || "")
                    color: "#61FFFFFF"
                    font.pixelSize: entry.row.entryKind === "portHeading" ? 12 : 11.5
                    font.weight: Font.DemiBold
                    font.letterSpacing: entry.row.entryKind === "proxyHeading" && entry.row.text.startsWith("RDM proxy") ? 0.1 : 0.5
                    wrapMode: Text.Wrap
                }
                TapHandler {
                    enabled: entry.isDevice
                    onTapped: page.pageState.openRdmDevice(entry.row.mac, entry.row.uid, entry.row.label)
                }
                RowLayout {
                    visible: entry.isDevice
                    anchors.fill: parent
                    anchors.rightMargin: 8
                    Column {
                        Layout.fillWidth: true
                        Label { text: entry.row.label || ""; color: "white" }
                        Row {
                            spacing: 5
                            PendingIndicator {
                                objectName: "pending-" + entry.row.uid
                                visible: entry.row.pending === true
                                fill: entry.row.pending === true
                                      ? page.pageState.pendingProgress(entry.row.pendingSinceMs, entry.row.pendingDelayMs, page.pageState.nowMs)
                                      : 0
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Label {
                                visible: entry.row.pending === true
                                text: entry.row.pendingName || ""
                                color: KLColors.lightGrey; font.pixelSize: 12
                            }
                            Label { text: entry.row.detail || ""; color: KLColors.lightGrey; font.pixelSize: 12 }
                        }
                    }
                    // Made only in debug mode: a list of hundreds of responders makes each row
                    // as it scrolls into view, and a hidden button costs as much as a shown one.
                    Loader {
                        active: page.pageState.rdmDebugMode
                        visible: active
                        sourceComponent: Button {
                            objectName: "rdmAudit-" + entry.row.uid
                            text: "Audit"
                            flat: true
                            onClicked: page.pageState.openRdmTools(entry.row.mac, entry.row.uid, entry.row.label)
                        }
                    }
                    RoundButton {
                        objectName: "rdmSettings-" + entry.row.uid
                        text: "\u2699"
                        Material.background: KLColors.orange
                        onClicked: page.pageState.openRdmDevice(entry.row.mac, entry.row.uid, entry.row.label)
                    }
                    Button {
                        objectName: "identify-" + entry.row.uid
                        text: entry.row.identifyOn ? "Identify on" : "Identify"
                        highlighted: entry.row.identifyOn === true
                        onClicked: page.pageState.identify(entry.row.mac, entry.row.uid)
                    }
                }
            }
        }
    }

    Rectangle {
        id: consolePanel
        objectName: "rdmConsole"
        visible: page.pageState.rdmDebugMode
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: visible ? 220 : 0
        color: "black"
        readonly property var lines: page.pageState.consoleLines
        Rectangle {
            id: consoleHeader
            width: parent.width
            height: 28
            color: "#1A1A1A"
            Label {
                objectName: "rdmConsoleCount"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "RDM traffic (" + consolePanel.lines.length + ")"
                color: "#B3FFFFFF"
                font.pixelSize: 12
            }
            Button {
                objectName: "rdmConsoleClear"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: "Clear"
                font.pixelSize: 12
                Material.foreground: "#8AFFFFFF"
                onClicked: page.pageState.clearConsole()
            }
        }
        ListView {
            objectName: "rdmConsoleLines"
            anchors { left: parent.left; right: parent.right; top: consoleHeader.bottom; bottom: parent.bottom }
            anchors.leftMargin: 8; anchors.rightMargin: 8; anchors.topMargin: 4; anchors.bottomMargin: 4
            clip: true
            // Laid out from the bottom up: it opens on the newest line and keeps it in view.
            verticalLayoutDirection: ListView.BottomToTop
            model: consolePanel.lines.length
            delegate: TextEdit {
                required property int index
                readonly property var entry: consolePanel.lines[consolePanel.lines.length - 1 - index]
                width: ListView.view.width
                readOnly: true
                selectByMouse: true
                text: entry ? entry.text : ""
                font.family: "monospace"
                font.pixelSize: 11
                color: !entry ? "white" : entry.kind === "ok" ? "#7EE787" : entry.kind === "fail" ? "#FF7B72" : "#9FB6C9"
                wrapMode: TextEdit.Wrap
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
        font.capitalization: Font.MixedCase
        readonly property var p: page.pageState.progress
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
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
                    objectName: "progressFinish"
                    visible: progressPopup.p.finish === true
                    text: "Finish Update!"
                    onClicked: page.pageState.finishUpdate()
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

    // The help walkthrough above the whole page, title bar included.
    HelpWalkthrough {
        id: help
        objectName: "deviceListHelp"
        parent: page
        z: 100
    }
}
