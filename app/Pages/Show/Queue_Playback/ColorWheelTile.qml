// A colour wheel tile: the HSL wheel, painted on the tile's targets through the panel's manual
// layer under the tile's own name, and a power button.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Item {
    id: tile
    objectName: "colorWheelTile_" + cue.name

    required property var cue
    required property QueuePlaybackState pageState

    QueuePlaybackTileState {
        page: tile.pageState
        cueId: tile.cue.id
        box: ring
    }
    // The colour painted last.
    readonly property real hue: ring.pickerState.hue
    readonly property real saturation: ring.pickerState.saturation
    readonly property real lightness: ring.pickerState.lightness
    readonly property var info: { pageState.values; return pageState.wheelInfo(cue.id) }
    property bool on: pageState.wheelOn(cue.id)
    Connections {
        target: tile.pageState
        function onWheelsChanged() { tile.on = tile.pageState.wheelOn(tile.cue.id) }
        // A hue from MIDI: the thumb goes there (the page paints it).
        function onWheelHueSet(cueId: int, hue: real) {
            if (cueId === tile.cue.id) ring.pickerState.hueInput = hue
        }
    }
    // The body between the top margin and the name, power and edit rows.
    readonly property real bodyHeight: height - 26 - 70 - 10
    readonly property real side: Math.floor(Math.min(width - 8, bodyHeight) - 4)

    function paint(h, s, l) {
        tile.pageState.wheelPaint(tile.cue.id, h, s, l)
    }

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 26
        anchors.margins: 3
        radius: 14
        color: "#1E1E1E"
        border.width: 2
        border.color: tile.on ? Qt.hsla(tile.hue / 360, tile.saturation, tile.lightness, 1) : "#3A3A3A"
    }
    Label {
        anchors.centerIn: parent
        width: parent.width - 16
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        visible: tile.info.targets === 0 || tile.info.paintable === 0 || tile.side < 60
        color: "#D0D0D0"
        font.pixelSize: 12
        text: tile.info.targets === 0
              ? "Pick a fixture, a group or all fixtures from the edit button below."
              : tile.info.paintable === 0
                ? "We couldn't build a color wheel based on your fixtures.\n\nPlease ensure that your profile contains 'Red', 'Green', and 'Blue' channels."
                : "Tile too small"
    }
    // The HSL wheel: its ring and hue knob, on a tile of any size.
    CircleColorPicker {
        id: ring
        objectName: "colorWheelRing_" + tile.cue.name
        visible: tile.info.paintable > 0 && tile.side >= 60
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        width: Math.max(tile.side, 0)
        size: tile.side
        ringWidth: tile.side < 100 ? 5 : tile.side < 200 ? 8 : 10
        thumbSize: tile.side < 100 ? 12 : tile.side < 200 ? 18 : 26
        // Where the wheel was left (a new tile starts at #1F8CF9).
        initialColor: tile.pageState.wheelColor(tile.cue.id)
        wheelOnly: true
        noPalette: true
        showHex: false
        // While learning, a tap on the wheel arms it for learning and paints nothing.
        interactive: !tile.pageState.midiLearning
        onTapped: tile.pageState.armForMidiLearn(tile.cue.id)
        onColorPicked: (h, s, l) => tile.paint(h, s, l)
    }
    Label {
        anchors.bottom: power.top
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: tile.cue.name + " \u00B7 " + tile.info.label
        color: "#D0D0D0"
        font.pixelSize: 11
    }
    Button {
        id: power
        objectName: "colorWheelPower_" + tile.cue.name
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        text: tile.on ? "On" : "Off"
        enabled: tile.info.paintable > 0 || tile.pageState.midiLearning
        Material.background: tile.on ? "#1F8CF9" : "#2C2C2C"
        onClicked: {
            if (tile.pageState.midiLearning) tile.pageState.armToggleForMidiLearn(tile.cue.id)
            else if (tile.on) tile.pageState.wheelRelease(tile.cue.id)
            else tile.paint(tile.hue, tile.saturation, tile.lightness)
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
        objectName: "colorWheelEdit_" + tile.cue.name
        visible: !tile.pageState.locked
        // The tile's own options: the cue editor would turn it into a cue.
        onClicked: tile.pageState.showWidgetOptions(tile.cue.id)
    }
}
