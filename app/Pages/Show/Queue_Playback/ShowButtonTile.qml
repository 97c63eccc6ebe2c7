// A show button: plays the linked show on the queue show player, or stops it. While it plays
// it shows a stop icon, the button's colour as glow and a fill rising with the show's progress.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Item {
    id: tile
    objectName: "showTile_" + cue.name

    required property var cue
    required property QueuePlaybackState pageState
    readonly property bool playing: { pageState.showProgress; return pageState.showPlaying(cue.id) }
    // A light colour's fill past half way makes white text unreadable: the face turns dark.
    readonly property bool dark: playing && cue.dark && pageState.showProgress >= 0.5

    QueuePlaybackTileState {
        page: tile.pageState
        cueId: tile.cue.id
        box: pad
    }

    Rectangle {
        id: pad
        objectName: "showPad_" + tile.cue.name
        x: 3
        y: 3
        width: parent.width - 6
        height: parent.height - 26 - 6
        radius: 14
        clip: true
        color: "#2C2C2C"
        border.width: 2
        border.color: tile.playing ? tile.cue.color : "#3A3A3A"
        // Inside the border and rounded as the pad is: clip cuts only to the pad's box, not
        // to its corners.
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: pad.border.width
            x: pad.border.width
            width: parent.width - 2 * pad.border.width
            height: tile.playing ? (parent.height - 2 * pad.border.width) * tile.pageState.showProgress : 0
            radius: Math.min(pad.radius - pad.border.width, height / 2)
            color: tile.cue.color
            opacity: 0.55
        }
        Column {
            anchors.centerIn: parent
            width: parent.width - 12
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tile.playing ? "\u25A0" : "\u25B6"
                font.pixelSize: 26
                color: tile.dark ? "#121212" : "white"
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: tile.cue.name
                font.pixelSize: tile.cue.size === "small" ? 12 : 14
                font.bold: true
                color: tile.dark ? "#121212" : "white"
            }
        }
        TapHandler {
            onTapped: tile.pageState.playShowItem(tile.cue.id)
            onLongPressed: if (!tile.pageState.locked) tile.pageState.openShowOptions(tile.cue.id)
        }
    }
    ToolButton {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        height: 26
        width: 44
        padding: 0
        text: "\u270E"
        font.pixelSize: 16
        Material.foreground: "#8A8A8A"
        visible: !tile.pageState.locked
        objectName: "showEdit_" + tile.cue.name
        onClicked: tile.pageState.openShowOptions(tile.cue.id)
    }
}
