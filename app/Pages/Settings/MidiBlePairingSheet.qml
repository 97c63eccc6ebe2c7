// The Bluetooth MIDI pairing sheet: the adapter's status, "Scan again", the engine's error,
// one row per Bluetooth MIDI device with "Connect", and a hint. Its state (made here, owned by
// this sheet) scans while the sheet exists.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Rectangle {
    id: sheet
    objectName: "midiBlePairingSheet"
    required property UserSettingsState settings
    property MidiBlePairingState sheetState: null
    signal closeRequested
    color: "black"
    radius: 16
    implicitHeight: column.height + 40
    clip: true
    Material.theme: Material.Dark

    Component.onCompleted: {
        sheet.sheetState = sheet.settings.makePairingState(sheet)
        Qt.callLater(() => { if (sheet.sheetState) sheet.sheetState.start() })
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 40
        clip: true
        Column {
            id: column
            x: 20
            y: 20
            width: sheet.width - 40
            spacing: 12

            Item {
                width: parent.width
                height: 40
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Pair Bluetooth MIDI"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 20
                    font.bold: true
                }
                ToolButton {
                    objectName: "midi-ble-close"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2715"
                    Material.foreground: "white"
                    ToolTip.text: "Close"
                    ToolTip.visible: hovered
                    onClicked: sheet.closeRequested()
                }
            }
            Row {
                spacing: 8
                BusyIndicator {
                    visible: sheet.sheetState && sheet.sheetState.spinning
                    running: visible
                    width: 14
                    height: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "midi-ble-status"
                    text: sheet.sheetState ? sheet.sheetState.statusText : ""
                    textFormat: Text.PlainText
                    color: KLColors.lightGrey
                    font.pixelSize: 14
                }
            }
            Button {
                objectName: "midi-ble-scan-again"
                visible: sheet.sheetState && sheet.sheetState.scanAgainShown
                flat: true
                text: "\u21BB  Scan again"
                Material.foreground: KLColors.blue
                onClicked: sheet.sheetState.scanAgain()
            }
            Text {
                objectName: "midi-ble-error"
                visible: text.length > 0
                width: parent.width
                text: sheet.sheetState ? sheet.sheetState.error : ""
                textFormat: Text.PlainText
                color: KLColors.red
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Text {
                visible: sheet.sheetState && sheet.sheetState.devices.length === 0
                text: "No Bluetooth MIDI devices found yet."
                textFormat: Text.PlainText
                color: KLColors.lightGrey
            }
            Repeater {
                model: sheet.sheetState ? sheet.sheetState.devices : []
                delegate: Item {
                    required property var modelData
                    objectName: "midi-ble-device-" + modelData.id
                    width: column.width
                    height: 48
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.name
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 16
                    }
                    Text {
                        visible: modelData.connected
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Connected"
                        textFormat: Text.PlainText
                        color: "#4CAF50"
                    }
                    BusyIndicator {
                        visible: !modelData.connected && modelData.connecting
                        running: visible
                        width: 20
                        height: 20
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Button {
                        objectName: "midi-ble-connect-" + modelData.id
                        visible: !modelData.connected && !modelData.connecting
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Connect"
                        Material.background: KLColors.blue
                        Material.foreground: "white"
                        onClicked: sheet.sheetState.connectDevice(modelData.id)
                    }
                }
            }
            Text {
                width: parent.width
                text: "Put the pedal in pairing mode. Pairing happens here, not in the Settings app."
                textFormat: Text.PlainText
                color: KLColors.lightGrey
                wrapMode: Text.Wrap
            }
        }
    }
}
