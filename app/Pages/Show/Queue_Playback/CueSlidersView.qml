// The cue editor's body: a bank of faders per selected fixture, led by "All Channels" when the
// target holds several fixtures. Each fader reports its moves and its on/off switch to the
// cue body, which stores and previews them.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../../../Views"

Item {
    id: view
    objectName: "cueSlidersView"
    required property QueuePlaybackItemFormState body

    Label {
        anchors.centerIn: parent
        visible: view.body.banks.length === 0
        text: "Pick a fixture or a group to set its channels."
        color: "#9E9E9E"
    }

    ListView {
        id: banks
        objectName: "cueBanks"
        anchors.fill: parent
        clip: true
        spacing: 8
        boundsBehavior: Flickable.StopAtBounds
        model: view.body.banks
        delegate: Column {
            id: bank
            required property var modelData
            width: banks.width
            Rectangle {
                width: parent.width
                height: 50
                color: "black"
                Label {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: bank.modelData.title
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 17
                    font.bold: true
                }
            }
            ListView {
                id: faders
                width: parent.width
                height: Math.max(220, banks.height - 58)
                orientation: ListView.Horizontal
                spacing: 6
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentWidth > width
                model: bank.modelData.channels
                delegate: EffectsPanelDMXSlider {
                    required property var modelData
                    required property int index
                    objectName: "cueFader-" + bank.modelData.key + "-" + modelData.name
                    width: 80
                    height: faders.height
                    value: view.body.valueOf(bank.modelData.key, modelData.name, view.body.revision)
                    name: modelData.label
                    isActive: view.body.includedOf(bank.modelData.key, modelData.name, view.body.revision)
                    hasToggle: true
                    isPercentage: view.body.percent
                    onChanged: (level) => view.body.moveChannel(bank.modelData.key, modelData.name, level)
                    onToggled: (on) => view.body.setIncluded(bank.modelData.key, modelData.name, on)
                }
            }
        }
    }
}
