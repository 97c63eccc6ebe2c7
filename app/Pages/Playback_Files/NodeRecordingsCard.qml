// The legacy node's recordings card on its Tools tab: "View Recordings" opens the node's list.
import QtQuick
import Kelvora 1.0

DravoRecordingsCard {
    id: card
    objectName: "nodeRecordingsCard"
    required property RecordingNodeCardsState cardState
    onViewRecordings: card.cardState.viewRecordings()
}
