// The show player inside the legacy node: what it holds, how far it has played, and its
// controls. ShowPlayerCardState decides everything.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

RecordingCard {
    id: card
    objectName: "showPlayerCard"
    required property ShowPlayerCardState cardState
    title: "Current Show Playback File"
    description: "It's showtime! This is the current show recording file that is on this device. You are able to use it much like an audio player. The button on the far right toggles whether or not the show file should autoplay when the device starts up! "
    Component.onCompleted: Qt.callLater(card.cardState.start)

    Label {
        objectName: "showPlayerMessage"
        text: card.cardState.message
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
    RoundButton {
        objectName: "showPlayerAdd"
        visible: !card.cardState.hasShow
        Layout.alignment: Qt.AlignHCenter
        text: "+"
        font.pixelSize: 26
        Material.background: RecordingStyle.primaryColor
        onClicked: card.cardState.openList()
    }
    RowLayout {
        visible: card.cardState.hasShow
        Layout.fillWidth: true
        ToolButton {
            objectName: "showRepeat"
            text: RecordingStyle.repeatGlyph
            font.pixelSize: 22
            Material.foreground: card.cardState.repeat ? "white" : RecordingStyle.dimmed
            ToolTip.visible: hovered
            ToolTip.text: "Repeat"
            onClicked: card.cardState.pressRepeat()
        }
        ToolButton {
            objectName: "showStop"
            text: RecordingStyle.stopGlyph
            Material.foreground: card.cardState.started ? "white" : RecordingStyle.dimmed
            ToolTip.visible: hovered
            ToolTip.text: "Stop"
            onClicked: card.cardState.pressStop()
        }
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "showPrevious"
            text: RecordingStyle.previousGlyph
            ToolTip.visible: hovered
            ToolTip.text: "Go to previous scene"
            onClicked: card.cardState.pressPrevious()
        }
        RoundButton {
            objectName: "showPlay"
            text: card.cardState.playing ? RecordingStyle.stopGlyph : RecordingStyle.playGlyph
            Material.background: RecordingStyle.primaryColor
            onClicked: card.cardState.pressPlay()
        }
        ToolButton {
            objectName: "showNext"
            text: RecordingStyle.nextGlyph
            ToolTip.visible: hovered
            ToolTip.text: "Go to next scene"
            onClicked: card.cardState.pressNext()
        }
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "showList"
            text: "\u2630"
            ToolTip.visible: hovered
            ToolTip.text: "Add new show"
            onClicked: card.cardState.openList()
        }
        ToolButton {
            objectName: "showAutoPlay"
            text: "auto"
            font.pixelSize: 12
            Material.foreground: card.cardState.playOnStart ? "white" : RecordingStyle.dimmed
            ToolTip.visible: hovered
            ToolTip.text: "Play when Dravo boots up"
            onClicked: card.cardState.pressAutoPlay()
        }
    }
    ProgressBar {
        objectName: "showProgress"
        visible: card.cardState.hasShow
        Layout.fillWidth: true
        value: card.cardState.progress
    }
}
