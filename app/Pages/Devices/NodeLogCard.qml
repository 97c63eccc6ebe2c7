// The node's remote log on a node card: the title bar with the information button, the log
// commands, the node's last state reply and its dropped count, the list of its lines (oldest
// at the top, a separator where packets were lost) and the footer (pause, clear, Bluetooth
// snapshot). Everything comes from its NodeLogCardState; the boot window entry is drawn here.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

Pane {
    id: card
    objectName: "nodeLogCard"
    property var cardState
    readonly property color secondaryColor: "#2b2f3a"
    readonly property color subtitleColor: "#9aa0ac"
    readonly property color amber: "#ffc107"

    Material.theme: Material.Dark
    // The labels as they are worded, not in capitals.
    font.capitalization: Font.MixedCase
    implicitHeight: column.implicitHeight + topPadding + bottomPadding
    padding: 0
    background: Rectangle { color: card.secondaryColor; radius: 6 }

    function built() {
        if (card.cardState) Qt.callLater(() => card.cardState.viewBuilt())
    }
    onCardStateChanged: built()
    Component.onCompleted: built()

    Connections {
        target: card.cardState
        function onFollowNewest() { Qt.callLater(() => lines.positionViewAtEnd()) }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        // Title bar
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 4
            Label {
                objectName: "cardTitle"
                text: qsTr("Remote Logs")
                color: "white"
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "infoButton"
                onClicked: infoDialog.open()
                contentItem: Item {
                    implicitWidth: 21
                    implicitHeight: 21
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: "transparent"
                        border.color: "white"
                        border.width: 2
                    }
                    Label {
                        anchors.centerIn: parent
                        text: "i"
                        color: "white"
                        font.bold: true
                        font.pixelSize: 14
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8

            Flow {
                objectName: "commandRow"
                Layout.fillWidth: true
                spacing: 8
                Button {
                    objectName: "enable30Button"
                    text: qsTr("Enable (30 s)")
                    onClicked: card.cardState.enableFor(30)
                }
                Button {
                    objectName: "enableForeverButton"
                    text: qsTr("Enable ∞")
                    onClicked: card.cardState.enableFor(0)
                }
                Button {
                    objectName: "disableButton"
                    text: qsTr("Disable")
                    onClicked: card.cardState.disable()
                }
                Button {
                    objectName: "queryStateButton"
                    text: qsTr("Query State")
                    onClicked: card.cardState.queryState()
                }
                Button {
                    objectName: "logTestButton"
                    text: qsTr("Log Test")
                    onClicked: card.cardState.logTest()
                }
            }

            Flow {
                objectName: "settingsRow"
                Layout.fillWidth: true
                spacing: 8
                Label {
                    text: qsTr("Level:")
                    height: levelBox.height
                    verticalAlignment: Text.AlignVCenter
                }
                ComboBox {
                    id: levelBox
                    objectName: "levelBox"
                    width: 150
                    model: card.cardState ? card.cardState.levels : []
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: card.cardState ? card.cardState.level - 1 : -1
                    onActivated: index => card.cardState.chooseLevel(valueAt(index))
                    contentItem: Label {
                        leftPadding: 12
                        text: levelBox.displayText
                        color: levelBox.currentIndex >= 0
                               ? levelBox.model[levelBox.currentIndex].color : "white"
                        font.bold: true
                        verticalAlignment: Text.AlignVCenter
                    }
                    delegate: ItemDelegate {
                        required property var modelData
                        required property int index
                        objectName: "level_" + modelData.label
                        width: levelBox.width
                        highlighted: levelBox.highlightedIndex === index
                        contentItem: Label {
                            text: modelData.label
                            color: modelData.color
                            font.bold: true
                        }
                    }
                }
                Button {
                    objectName: "netOnButton"
                    text: qsTr("Net ON")
                    onClicked: card.cardState.setNetwork(true)
                }
                Button {
                    objectName: "netOffButton"
                    text: qsTr("Net OFF")
                    onClicked: card.cardState.setNetwork(false)
                }
                Button {
                    objectName: "bootWindowButton"
                    text: qsTr("Boot Window…")
                    onClicked: bootWindow.open()
                }
                Switch {
                    objectName: "fanOutSwitch"
                    text: qsTr("All Tessiks")
                    checked: card.cardState ? card.cardState.fanOut : false
                    onToggled: card.cardState.fanOut = checked
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Fan-out: unicast the command to every discovered Tessik instead of just this one.")
                }
            }

            Label {
                objectName: "stateLabel"
                visible: text !== ""
                text: card.cardState ? card.cardState.events.lastState : ""
                font.family: "monospace"
                color: card.subtitleColor
                Layout.fillWidth: true
                wrapMode: Text.WrapAnywhere
            }

            Label {
                objectName: "droppedLabel"
                visible: text !== ""
                text: card.cardState ? card.cardState.events.droppedText : ""
                color: card.amber
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 320
                color: "#1d2029"
                radius: 4

                ListView {
                    id: lines
                    objectName: "logLines"
                    anchors.fill: parent
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: card.cardState ? card.cardState.events : null
                    ScrollBar.vertical: ScrollBar { }
                    delegate: Column {
                        id: entry
                        required property string seqText
                        required property string levelText
                        required property string levelColor
                        required property string text
                        required property bool truncated
                        required property string separator
                        width: ListView.view.width
                        spacing: 0

                        RowLayout {
                            objectName: "dropSeparator"
                            visible: entry.separator !== ""
                            x: 8
                            width: parent.width - 8
                            spacing: 6
                            Label { text: "⚠"; color: card.amber }
                            Label {
                                text: entry.separator
                                color: card.amber
                                font.family: "monospace"
                                Layout.fillWidth: true
                            }
                        }

                        Item {
                            width: parent.width
                            height: lineRow.implicitHeight + 4
                            Rectangle {
                                anchors.fill: parent
                                color: entry.levelColor
                                opacity: 0.08
                            }
                            Rectangle {
                                width: 3
                                height: parent.height
                                color: entry.levelColor
                            }
                            RowLayout {
                                id: lineRow
                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 0
                                Label {
                                    id: seqLabel
                                    text: entry.seqText
                                    color: card.subtitleColor
                                    font.family: "monospace"
                                    Layout.alignment: Qt.AlignTop
                                }
                                Label {
                                    id: levelLabel
                                    text: entry.levelText
                                    color: entry.levelColor
                                    font.family: "monospace"
                                    font.bold: true
                                    Layout.alignment: Qt.AlignTop
                                }
                                Label {
                                    objectName: "lineText"
                                    text: entry.text
                                    font.family: "monospace"
                                    wrapMode: Text.WrapAnywhere
                                    // As long as the text, so the mark of a cut line follows it.
                                    Layout.maximumWidth: lineRow.width - seqLabel.implicitWidth
                                                         - levelLabel.implicitWidth
                                                         - cutMark.implicitWidth
                                }
                                Label {
                                    id: cutMark
                                    visible: entry.truncated
                                    text: " …"
                                    color: card.amber
                                    font.family: "monospace"
                                    Layout.alignment: Qt.AlignBottom
                                }
                                Item { Layout.fillWidth: true }
                            }
                        }
                    }

                    Label {
                        objectName: "emptyHint"
                        anchors.centerIn: parent
                        visible: card.cardState ? card.cardState.events.count === 0 : false
                        text: qsTr("No log lines captured yet. Press \"Enable\" to start streaming.")
                        color: card.subtitleColor
                    }
                }
            }

            RowLayout {
                objectName: "footerRow"
                Layout.fillWidth: true
                spacing: 8
                Button {
                    objectName: "pauseButton"
                    text: card.cardState && card.cardState.paused ? qsTr("Resume") : qsTr("Pause")
                    onClicked: card.cardState.togglePause()
                }
                Button {
                    objectName: "clearButton"
                    text: qsTr("Clear")
                    onClicked: card.cardState.clear()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "snapshotButton"
                    text: qsTr("BLE Snapshot")
                    enabled: card.cardState ? card.cardState.snapshotAvailable
                                              && !card.cardState.readingSnapshot : false
                    onClicked: card.cardState.readSnapshot()
                }
            }

            Rectangle {
                objectName: "snackBar"
                visible: messageLabel.text !== ""
                Layout.fillWidth: true
                implicitHeight: messageLabel.implicitHeight + 20
                radius: 4
                color: "#3a3f4b"
                Label {
                    id: messageLabel
                    objectName: "messageLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    text: card.cardState ? card.cardState.message : ""
                }
            }
        }
    }

    Dialog {
        id: infoDialog
        objectName: "infoDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: "#99000000" }
        closePolicy: Popup.NoAutoClose
        title: qsTr("Remote Logs")
        Material.theme: Material.Dark
        Material.background: card.secondaryColor
        font.capitalization: Font.MixedCase
        Label {
            width: 500
            text: qsTr("Live firmware logs over Art-Net. Enable briefly for debugging; logs are unencrypted and broadcast to the subnet. Controls are hidden from normal users and only visible while the Admin Panel toggle is on.")
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button { text: qsTr("Continue"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
    }

    Dialog {
        id: bootWindow
        objectName: "bootWindowDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: "#99000000" }
        title: qsTr("Set Boot Window")
        Material.theme: Material.Dark
        Material.background: card.secondaryColor
        font.capitalization: Font.MixedCase
        onAboutToShow: bootSeconds.text = card.cardState.bootWindowStart
        onAccepted: card.cardState.sendBootWindow(bootSeconds.text)
        ColumnLayout {
            spacing: 12
            Label {
                Layout.preferredWidth: 420
                text: qsTr("Seconds to auto-enable logging at boot (0 clears). Writes NVS; max 65535.")
                wrapMode: Text.Wrap
            }
            TextField {
                id: bootSeconds
                objectName: "bootWindowField"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhDigitsOnly
            }
        }
        footer: DialogButtonBox {
            Button {
                objectName: "bootWindowCancel"
                text: qsTr("Cancel")
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "bootWindowSend"
                text: qsTr("Send")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }
}
