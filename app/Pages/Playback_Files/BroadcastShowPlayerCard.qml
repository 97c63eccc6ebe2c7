// Play or stop the shows of every legacy node on the network at once.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

RecordingCard {
    id: card
    objectName: "broadcastShowPlayerCard"
    required property BroadcastShowPlayerCardState cardState
    title: "Broadcast Dravo Recording Controls"
    description: "This will send out broadcast messages to all Dravos on the network."
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Button {
            objectName: "stopAll"
            Layout.fillWidth: true
            text: "Stop All"
            ToolTip.visible: hovered
            ToolTip.text: "Broadcasts a stop message to all Dravos"
            onClicked: card.cardState.stopAll()
        }
        Button {
            objectName: "playAll"
            Layout.fillWidth: true
            text: "Play All"
            Material.background: RecordingStyle.primaryColor
            ToolTip.visible: hovered
            ToolTip.text: "Broadcasts a play message to all Dravos"
            onClicked: card.cardState.playAll()
        }
    }
}
