// The node's remote log: its decoded lines, newest at the bottom, each with its level letter
// and sequence number; lines lost on the way and the node's last state reply in the header;
// the log commands below. Everything comes from its NodeLogCardState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

Pane {
    id: card
    objectName: "nodeLogCard"
    property var cardState
    Material.theme: Material.Dark
    padding: 16

    function levelColor(level) {
        switch (level) {
        case 1: return "#ff5370"
        case 2: return "#ffcb6b"
        case 4: return "#82aaff"
        case 5: return "#9e9e9e"
        default: return "#c3e88d"
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "titleLabel"
                text: qsTr("Remote Logs")
                font.pixelSize: 18
                Layout.fillWidth: true
            }
            Label {
                objectName: "droppedLabel"
                text: qsTr("%1 lines, %2 lost").arg(card.cardState.events.count)
                          .arg(card.cardState.events.dropped)
                opacity: 0.8
            }
        }
        Label {
            objectName: "infoLabel"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            opacity: 0.8
            text: qsTr("Live firmware logs over Art-Net. Enable briefly for debugging; logs are unencrypted and broadcast to the subnet. Controls are hidden from normal users and only visible while the Admin Panel toggle is on.")
        }
        Label {
            objectName: "stateLabel"
            visible: text !== ""
            text: card.cardState.events.lastState
            font.family: "monospace"
            opacity: 0.8
        }

        ListView {
            id: lines
            objectName: "logLines"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: card.cardState.events
            onCountChanged: positionViewAtEnd()
            delegate: RowLayout {
                required property int level
                required property string levelName
                required property int seq
                required property string message
                required property bool truncated
                required property int dropped
                width: ListView.view.width
                spacing: 8
                Label {
                    text: levelName
                    color: card.levelColor(level)
                    font.bold: true
                    font.family: "monospace"
                }
                Label {
                    text: seq
                    opacity: 0.6
                    font.family: "monospace"
                    Layout.preferredWidth: 48
                }
                Label {
                    text: message + (truncated ? " …" : "")
                          + (dropped > 0 ? qsTr("   (%1 lost before)").arg(dropped) : "")
                    font.family: "monospace"
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            Button { text: qsTr("Enable (30 s)"); onClicked: card.cardState.enableFor(30) }
            Button { text: qsTr("Enable ∞"); onClicked: card.cardState.enableFor(0) }
            Button { text: qsTr("Disable"); onClicked: card.cardState.disable() }
            Button { text: qsTr("Query State"); onClicked: card.cardState.queryState() }
            Button {
                objectName: "logTestButton"
                text: qsTr("Log Test")
                onClicked: card.cardState.logTest()
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Label { text: qsTr("Level:"); height: levelBox.height; verticalAlignment: Text.AlignVCenter }
            ComboBox {
                id: levelBox
                objectName: "levelBox"
                model: ["ERROR", "WARN", "INFO", "DEBUG", "VERBOSE"]
                currentIndex: card.cardState.level - 1
                onActivated: index => card.cardState.chooseLevel(index + 1)
            }
            Button { text: qsTr("Net ON"); onClicked: card.cardState.setNetwork(true) }
            Button { text: qsTr("Net OFF"); onClicked: card.cardState.setNetwork(false) }
            Button {
                objectName: "bootWindowButton"
                text: qsTr("Boot Window…")
                onClicked: bootWindow.open()
            }
            Switch {
                objectName: "fanOutSwitch"
                text: qsTr("All Tessiks")
                checked: card.cardState.fanOut
                onToggled: card.cardState.fanOut = checked
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Fan-out: unicast the command to every discovered Tessik instead of just this one.")
            }
        }
        Label {
            objectName: "messageLabel"
            visible: text !== ""
            text: card.cardState.message
            opacity: 0.8
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Button { text: qsTr("Clear"); flat: true; onClicked: card.cardState.clear() }
            Button {
                objectName: "snapshotButton"
                text: qsTr("BLE Snapshot")
                enabled: card.cardState.snapshotAvailable && !card.cardState.readingSnapshot
                onClicked: card.cardState.readSnapshot()
            }
        }
    }

    Dialog {
        id: bootWindow
        objectName: "bootWindowDialog"
        title: qsTr("Boot Window…")
        anchors.centerIn: parent
        modal: true
        TextField {
            id: bootSeconds
            objectName: "bootWindowField"
            inputMethodHints: Qt.ImhDigitsOnly
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Send")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: card.cardState.sendBootWindow(bootSeconds.text)
    }
}
