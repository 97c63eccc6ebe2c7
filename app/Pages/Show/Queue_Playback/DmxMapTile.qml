// A DMX map tile: the 512 merged values of its universe, cell n for channel n, lit in the
// tile's colour with the value while above 0. The page refreshes the values every 100 ms.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Item {
    id: tile
    objectName: "dmxMapTile_" + cue.name

    required property var cue
    required property QueuePlaybackState pageState

    QueuePlaybackTileState {
        page: tile.pageState
        cueId: tile.cue.id
        box: cellArea
    }
    readonly property int universe: pageState.dmxMapUniverse(cue.id)
    property var cells: pageState.dmxMapValues(universe)
    // The colours of the patch's fixtures on each channel, as the patch map draws them.
    readonly property var bands: { pageState.cues; return pageState.dmxMapBands(universe) }
    Connections {
        target: tile.pageState
        function onDmxMapChanged() { tile.cells = tile.pageState.dmxMapValues(tile.universe) }
    }
    // A narrow tile puts its "Patch map" button under the title rather than beside it.
    readonly property bool narrow: width < 260
    readonly property int columns: Math.max(8, Math.floor((width - 12) / 36))
    readonly property real cellWidth: (width - 12) / columns - 1
    // One size for every number of the tile, small enough that "512" fits its cell: a size
    // per cell would make the numbers jump between sizes.
    readonly property int numberSize: Math.max(6, Math.min(9, Math.floor((cellWidth - 2) / 1.7)))

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 26
        anchors.margins: 3
        radius: 14
        color: "#1E1E1E"
        border.width: 2
        border.color: "#3A3A3A"
    }
    Label {
        id: title
        x: 10
        y: 6
        width: tile.width - 20 - (tile.narrow || !patchMap.visible ? 0 : patchMap.width + 8)
        elide: Text.ElideRight
        text: tile.cue.name + " \u00B7 Universe " + tile.universe
        color: "white"
        font.pixelSize: 12
        font.bold: true
    }
    ToolButton {
        id: patchMap
        objectName: "dmxMapPatchMap_" + tile.cue.name
        x: tile.narrow ? 4 : tile.width - width - 8
        y: tile.narrow ? 22 : 2
        height: 24
        padding: 0
        leftPadding: 6
        rightPadding: 6
        text: "Patch map"
        font.pixelSize: 11
        font.capitalization: Font.MixedCase
        Material.foreground: "#8AB4F8"
        visible: !tile.pageState.locked
        onClicked: tile.pageState.openPatchMap(tile.universe)
    }
    Flickable {
        id: cellArea
        anchors.fill: parent
        anchors.topMargin: tile.narrow && patchMap.visible ? 48 : 26
        anchors.bottomMargin: 30
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        clip: true
        contentHeight: grid.height
        Grid {
            id: grid
            columns: tile.columns
            spacing: 1
            Repeater {
                model: 512
                delegate: Rectangle {
                    id: cell
                    required property int index
                    readonly property int value: tile.cells[index] || 0
                    readonly property var band: tile.bands[index] || []
                    width: tile.cellWidth
                    height: 22
                    color: value > 0 ? Qt.darker(tile.cue.color, 2.2 - 1.2 * value / 255) : "#262626"
                    border.width: value > 0 ? 2 : 0
                    border.color: "white"
                    // The fixtures on this channel: a strip of their colours along the foot.
                    Row {
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 2
                        anchors.horizontalCenter: parent.horizontalCenter
                        Repeater {
                            model: cell.band
                            delegate: Rectangle {
                                required property color modelData
                                width: (cell.width - 4) / Math.max(1, cell.band.length)
                                height: 3
                                color: modelData
                            }
                        }
                    }
                    Label {
                        anchors.centerIn: parent
                        text: parent.value > 0 ? parent.value : index + 1
                        color: parent.value > 0 ? "white" : "#6A6A6A"
                        font.pixelSize: tile.numberSize
                    }
                }
            }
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
        objectName: "dmxMapEdit_" + tile.cue.name
        visible: !tile.pageState.locked
        // The tile's own options: the cue editor would turn it into a cue.
        onClicked: tile.pageState.showWidgetOptions(tile.cue.id)
    }
}
