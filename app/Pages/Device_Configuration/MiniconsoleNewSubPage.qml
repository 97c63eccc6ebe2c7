// The new keypad console under the route "new-miniconsole" (property `mac`; none: every node):
// the channel map of the node's universe with its port chips and terminal line, the keypad
// with the master fader, or the sliders view. The keyboard drives the keypad too: digits,
// A AND, T THRU, E EXCEPT, U UNI, S SLIDERS, @, C or Backspace CLEAR, F FULL, Enter SEND,
// Left and Right PREV CH and NEXT CH. Everything comes from the host's NewMiniconsole.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Item {
    id: page
    objectName: "newMiniconsolePage"
    focus: true

    property string mac: ""
    property NewMiniconsoleHost host: NewMiniconsoleHost { mac: page.mac }
    readonly property NewMiniconsole mc: host ? host.console : null
    readonly property bool wide: width >= 900
    readonly property bool sideBySide: width >= height

    Material.theme: Material.Dark
    Material.accent: "#1F8CF9"

    Keys.onPressed: (event) => {
        const key = page.mc ? page.mc.keyForKeyboard(event.key, event.text) : "";
        if (key !== "") {
            page.mc.press(key);
            event.accepted = true;
        }
    }

    Rectangle { anchors.fill: parent; color: "black" }

    // ---- header: back, then the title and the port chips past the floating menu bubble ----
    RowLayout {
        id: header
        objectName: "header"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 72 // what lies below starts past the bubble's lower edge (y 66)
        spacing: 4
        ToolButton {
            objectName: "backButton"
            Layout.preferredWidth: 46
            text: "\u2190"
            font.pixelSize: 24
            focusPolicy: Qt.NoFocus
            onClicked: page.host.back()
        }
        Label {
            objectName: "title"
            Layout.leftMargin: 56 // past the floating menu bubble
            text: "Miniconsole"
            font.pixelSize: 20
            color: "white"
        }
        Repeater {
            model: page.mc ? page.mc.ports : []
            // A chip takes no keyboard focus: the keyboard stays with the keypad.
            KLChoiceChip {
                objectName: "portChip-" + modelData.port
                label: modelData.label
                selected: modelData.selected
                onTapped: page.mc.choosePort(modelData.port)
            }
        }
        Item { Layout.fillWidth: true }
        Label {
            objectName: "keepAlive"
            Layout.rightMargin: 8
            visible: page.mc && page.mc.keepAliveRunning
            text: "\u25CF KEEP-ALIVE"
            color: "#4CAF50"
        }
    }

    GridLayout {
        id: body
        // The display and the controls share the length by parts (4:2 wide, 2:3 narrow);
        // across it each takes the whole.
        function share(parts, length) {
            const total = page.wide ? 6 : 5;
            return page.sideBySide === (length === width) ? (length - 8) * parts / total : length;
        }
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        anchors.margins: 8
        columns: page.sideBySide ? 2 : 1
        columnSpacing: 8
        rowSpacing: 8
        visible: page.mc !== null

        // ---- display: port chips, channel map, terminal line ----
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: body.share(page.wide ? 4 : 2, body.width)
            Layout.preferredHeight: body.share(page.wide ? 4 : 2, body.height)
            spacing: 4
            Label {
                objectName: "reachBanner"
                Layout.fillWidth: true
                visible: page.mc && !page.mc.reaching
                text: page.mc ? page.mc.reachText : ""
                color: "white"
                padding: 6
                background: Rectangle { color: "#B71C1C"; radius: 4 }
            }
            GridView {
                id: map
                objectName: "channelMap"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                readonly property int perRow: !page.wide ? 8 : width >= 1100 ? 32 : width >= 600 ? 16 : 8
                readonly property real rowHeight: Math.max(34, height / (512 / perRow))
                cellWidth: width / perRow
                cellHeight: rowHeight
                model: 512
                delegate: Item {
                    width: map.cellWidth; height: map.cellHeight
                    readonly property bool on: page.mc ? page.mc.selection[index] : false
                    Rectangle {
                        anchors.fill: parent; anchors.margins: 1
                        color: "#1A1A1A"; radius: 3
                        Rectangle {
                            width: parent.width; height: parent.height / 2; radius: 3
                            color: parent.parent.on ? "#2E7D32" : "#424242"
                            Label { anchors.centerIn: parent; text: index + 1; font.pixelSize: 9; color: "white" }
                        }
                        Label {
                            anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                            text: page.mc ? page.mc.slotValues[index] : 0
                            font.pixelSize: 9; color: "#CCCCCC"
                        }
                    }
                    TapHandler { onTapped: page.mc.tapChannel(index + 1) }
                }
            }
            Label {
                objectName: "terminal"
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                visible: page.mc && !page.mc.showSliders
                text: page.mc ? page.mc.terminalText : ""
                color: "#4CAF50"
                font.family: "monospace"
                fontSizeMode: Text.Fit
                minimumPixelSize: 8
                maximumLineCount: 2
                wrapMode: Text.WordWrap
                background: Rectangle { color: "black" }
            }
        }

        // ---- controls: keypad and master fader, or the sliders view ----
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: body.share(page.wide ? 2 : 3, body.width)
            Layout.preferredHeight: body.share(page.wide ? 2 : 3, body.height)
            visible: page.mc && !page.mc.showSliders
            GridLayout {
                objectName: "keypad"
                Layout.fillWidth: true
                Layout.fillHeight: true
                columns: 4
                rowSpacing: 4
                columnSpacing: 4
                Repeater {
                    model: {
                        const out = [];
                        const rows = page.mc ? page.mc.keys : [];
                        for (const row of rows) for (const k of row) out.push(k);
                        return out;
                    }
                    Button {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.columnSpan: modelData.span
                        Layout.preferredHeight: 44
                        text: modelData.label
                        enabled: modelData.active
                        focusPolicy: Qt.NoFocus
                        contentItem: Label {
                            text: parent.text
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            fontSizeMode: Text.HorizontalFit
                            color: modelData.highlight ? "black" : modelData.active ? "white" : "#757575"
                        }
                        background: Rectangle {
                            radius: 6
                            color: modelData.highlight ? "white" : modelData.active ? "#263238" : "#1A1A1A"
                            border.width: modelData.key === "AND" || modelData.key === "EXCEPT" ? 2 : 0
                            border.color: modelData.key === "AND" ? "#4CAF50" : "#F44336"
                        }
                        onClicked: page.mc.press(modelData.key)
                    }
                }
            }
            // The shared DMX fader: drag, steps, and its value opens the number pad.
            EffectsPanelDMXSlider {
                objectName: "masterFader"
                Layout.fillHeight: true
                Layout.preferredWidth: 70
                value: page.mc ? page.mc.level : 0
                name: ""
                isActive: page.mc !== null && page.mc.hasSelection
                isPercentage: page.mc !== null && page.mc.showPercent
                onChanged: (level) => page.mc.moveMasterFader(level)
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: body.share(page.wide ? 2 : 3, body.width)
            Layout.preferredHeight: body.share(page.wide ? 2 : 3, body.height)
            visible: page.mc && page.mc.showSliders
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button { focusPolicy: Qt.NoFocus; text: "\u2716 Clear"; onClicked: page.mc.slidersClearSelection() }
                Button { focusPolicy: Qt.NoFocus; text: "\u25CF Blackout"; onClicked: page.mc.slidersBlackout() }
                Button { focusPolicy: Qt.NoFocus; text: "\u25CB Full"; onClicked: page.mc.slidersFull() }
                Button { focusPolicy: Qt.NoFocus; text: "Close"; onClicked: page.mc.closeSliders() }
            }
            Label {
                visible: page.mc && !page.mc.hasSelection
                text: "No Channels Selected"
                color: "white"
            }
            ListView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                orientation: ListView.Horizontal
                clip: true
                objectName: "channelFaders"
                // Rows only for another list of channels: a fader lives on while its value
                // moves, so a drag keeps reaching it.
                model: ChannelFaderRows {
                    channels: page.mc ? page.mc.selectedChannels : []
                }
                spacing: 8
                delegate: EffectsPanelDMXSlider {
                    required property int channel
                    objectName: "channelFader-" + channel
                    width: 70
                    height: ListView.view.height
                    value: page.mc ? page.mc.slotValues[channel - 1] : 0
                    name: "Ch: " + channel
                    isActive: page.mc !== null && page.mc.hasSelection
                    isPercentage: page.mc !== null && page.mc.showPercent
                    onChanged: (level) => page.mc.moveChannelFader(channel, level)
                }
            }
        }
    }
}
