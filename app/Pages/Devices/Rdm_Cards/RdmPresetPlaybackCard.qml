// Preset playback: "Off", "All" or "Scene", the level and (for a scene) its number.
import QtQuick
import Kelvora 1.0

RdmFieldsCard {
    id: card
    objectName: "rdmPresetPlaybackCard"
    hiddenFields: card.cardState.sceneChosen ? [] : [1]
    headerItems: [
        Row {
            spacing: 10
            bottomPadding: 6
            RdmCardButton { label: "Off"; active: card.cardState.mode === 0; onClicked: card.cardState.chooseOff() }
            RdmCardButton { label: "All"; active: card.cardState.mode === 65535; onClicked: card.cardState.chooseAll() }
            RdmCardButton { label: "Scene"; active: card.cardState.sceneChosen; onClicked: card.cardState.chooseScene() }
        }
    ]
}
