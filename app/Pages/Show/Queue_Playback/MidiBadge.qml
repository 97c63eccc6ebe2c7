// A tile's MIDI badge: a piano symbol and one line ("Tap to learn", "Listening...", the bound
// trigger), over the tile's top right corner. It takes no touches.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

Rectangle {
    id: badge
    required property int cueId
    required property QueuePlaybackState pageState
    readonly property var info: {
        pageState.midiLearn.revision
        return pageState.midiLearn.badge(cueId, false)
    }
    readonly property string tone: info.tone !== undefined ? info.tone : ""
    objectName: "midiBadge_" + cueId
    visible: info.text !== undefined
    anchors.top: parent.top
    anchors.right: parent.right
    anchors.margins: 6
    z: 5
    width: Math.min(parent.width - 12, piano.implicitWidth + line.implicitWidth + 16)
    height: 22
    radius: 11
    color: tone === "listening" ? "#FB8C00" : tone === "learning" ? "#1E88E5"
         : tone === "bound" ? "#616161" : "#212121"
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.25)
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 6
        width: badge.width - 12
        spacing: 4
        Label { id: piano; text: "\uD83C\uDFB9"; font.pixelSize: 11; color: "white" }
        Label {
            id: line
            objectName: "midiBadgeText_" + badge.cueId
            width: row.width - piano.width - row.spacing
            text: badge.info.text !== undefined ? badge.info.text : ""
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: "white"
        }
    }
}
