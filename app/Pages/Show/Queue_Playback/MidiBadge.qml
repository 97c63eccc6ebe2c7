// A tile's MIDI badge: a piano symbol and one line ("Tap to learn", "Listening...", the bound
// trigger), over the tile's top right corner, or placed by its row (`corner` false). With `arm`
// it shows the tile's arm binding (an inhibitor's toggle, a wheel's power). It takes no touches.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

Rectangle {
    id: badge
    required property int cueId
    required property QueuePlaybackState pageState
    property bool arm: false
    property bool corner: true
    property real maxWidth: parent ? parent.width - 12 : 120
    readonly property var info: {
        pageState.midiLearn.revision
        return pageState.midiLearn.badge(cueId, arm)
    }
    readonly property string tone: info.tone !== undefined ? info.tone : ""
    objectName: (arm ? "midiArmBadge_" : "midiBadge_") + cueId
    visible: info.text !== undefined
    anchors.top: corner ? parent.top : undefined
    anchors.right: corner ? parent.right : undefined
    anchors.margins: 6
    z: 5
    width: Math.min(maxWidth, piano.implicitWidth + line.implicitWidth + 16)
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
            objectName: (badge.arm ? "midiArmBadgeText_" : "midiBadgeText_") + badge.cueId
            width: row.width - piano.width - row.spacing
            text: badge.info.text !== undefined ? badge.info.text : ""
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: "white"
        }
    }
}
