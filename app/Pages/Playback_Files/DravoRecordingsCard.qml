// The legacy node's recordings card: opens "Your Recordings" for the node.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

RecordingCard {
    id: card
    objectName: "dravoRecordingsCard"
    signal viewRecordings
    title: "Dravo Recordings"
    description: "Manage your Dravo recording files. Record live DMX sessions using the built-in mini-console and save them to your Dravo device."
    Button {
        objectName: "viewRecordings"
        text: "View Recordings"
        Material.background: RecordingStyle.primaryColor
        onClicked: card.viewRecordings()
    }
}
