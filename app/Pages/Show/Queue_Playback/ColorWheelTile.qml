// A colour wheel tile: a hue ring with a saturation and a lightness, painted on the tile's
// targets through the panel's manual layer under the tile's own name, and a power button.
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
    property real hue: 210
    property real saturation: 0.95
    property real lightness: 0.55
    readonly property var info: { pageState.values; return pageState.wheelInfo(cue.id) }
    property bool on: false
    Connections {
        target: tile.pageState
        function onWheelsChanged() { tile.on = tile.pageState.wheelOn(tile.cue.id) }
    }
    readonly property real ringSize: Math.min(width, height - 26 - 70)

    function paint(h) {
        tile.hue = h
        tile.pageState.wheelPaint(tile.cue.id, tile.hue, tile.saturation, tile.lightness)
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
        visible: tile.info.targets === 0 || tile.info.paintable === 0 || tile.ringSize < 60
        color: "#D0D0D0"
        font.pixelSize: 12
        text: tile.info.targets === 0
              ? "Pick a fixture, a group or all fixtures from the edit button below."
              : tile.info.paintable === 0
                ? "We couldn't build a color wheel based on your fixtures.\n\nPlease ensure that your profile contains 'Red', 'Green', and 'Blue' channels."
                : "Tile too small"
    }
    Item {
        id: ring
        objectName: "colorWheelRing_" + tile.cue.name
        visible: tile.info.paintable > 0 && tile.ringSize >= 60
        width: tile.ringSize - 12
        height: width
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        Repeater {
            model: 36
            delegate: Rectangle {
                required property int index
                width: ring.width * 0.16
                height: width
                radius: width / 2
                color: Qt.hsla(index * 10 / 360, 1, 0.5, 1)
                x: ring.width / 2 + (ring.width / 2 - width / 2) * Math.cos(index * 10 * Math.PI / 180) - width / 2
                y: ring.height / 2 - (ring.height / 2 - width / 2) * Math.sin(index * 10 * Math.PI / 180) - width / 2
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: parent.width * 0.5
            height: width
            radius: width / 2
            color: Qt.hsla(tile.hue / 360, tile.saturation, tile.lightness, 1)
            opacity: tile.on ? 1 : 0.35
        }
        MouseArea {
            anchors.fill: parent
            function hueAt(x, y) {
                const a = Math.atan2(ring.height / 2 - y, x - ring.width / 2) * 180 / Math.PI
                return (a + 360) % 360
            }
            onPressed: function(m) { tile.paint(hueAt(m.x, m.y)) }
            onPositionChanged: function(m) { if (pressed) tile.paint(hueAt(m.x, m.y)) }
        }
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
        enabled: tile.info.paintable > 0
        Material.background: tile.on ? "#1F8CF9" : "#2C2C2C"
        onClicked: tile.on ? tile.pageState.wheelRelease(tile.cue.id) : tile.paint(tile.hue)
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
        onClicked: tile.pageState.openEditor(tile.cue.id)
    }
}
