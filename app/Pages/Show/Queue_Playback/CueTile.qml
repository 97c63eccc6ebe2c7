// One cue of the panel: a pad ("Flash" while held, "Button" latched) or a fader, with its
// edit button below. Pointers reach the pad through its own handler, or through the page's
// play surface while glissando drag is on; the tile's state registers it there.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Item {
    id: tile
    objectName: "cueTile_" + cue.name

    required property var cue
    required property QueuePlaybackState pageState
    readonly property int value: pageState.values[String(cue.id)] || 0
    readonly property bool lit: value > 0
    readonly property bool armed: cue.inhibitor && pageState.values !== undefined
                                  && pageState.inhibitorArmed(cue.id)

    QueuePlaybackTileState {
        page: tile.pageState
        cueId: tile.cue.id
        box: tile.cue.fader ? faderBox : pad
    }

    // ---- the pad ----
    Rectangle {
        id: pad
        objectName: "cuePad_" + tile.cue.name
        visible: !tile.cue.fader
        x: 3
        y: 3
        width: parent.width - 6
        height: parent.height - 26 - 6
        radius: 14
        color: tile.lit ? tile.cue.color : "#2C2C2C"
        border.width: 2
        border.color: tile.lit ? Qt.lighter(tile.cue.color, 1.3) : "#3A3A3A"
        // A lit face shrinks as a whole: its name is laid out as when unlit, never cut shorter.
        scale: tile.lit ? 0.96 : 1.0
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Column {
            anchors.centerIn: parent
            width: parent.width - 12
            spacing: 4
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tile.cue.type === "Flash" ? "\u26A1" : "\u25CF"
                font.pixelSize: Math.min(28, pad.height / 4)
                color: tile.lit && tile.cue.dark ? "#121212" : "white"
            }
            Label {
                objectName: "cueName_" + tile.cue.name
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: tile.cue.name
                font.pixelSize: 14
                font.bold: true
                color: tile.lit && tile.cue.dark ? "#121212" : "white"
            }
        }
        TapHandler {
            enabled: !tile.pageState.surfaceActive && !tile.pageState.moveCues
                     && tile.cue.type !== "Flash"
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onPressedChanged: pressed ? tile.pageState.press(tile.cue.id)
                                      : tile.pageState.release(tile.cue.id)
        }
        // A flash follows every finger on it: it stays lit until the last one lifts or
        // slides off, and a finger sliding back on fires it again.
        MultiPointTouchArea {
            objectName: "flashFingers_" + tile.cue.name
            anchors.fill: parent
            enabled: !tile.pageState.surfaceActive && !tile.pageState.moveCues
                     && tile.cue.type === "Flash"
            onPressed: points => {
                for (const p of points)
                    tile.pageState.flashPointerEnter(tile.cue.id, p.pointId);
            }
            onUpdated: points => {
                for (const p of points) {
                    if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height)
                        tile.pageState.flashPointerEnter(tile.cue.id, p.pointId);
                    else
                        tile.pageState.flashPointerLeave(tile.cue.id, p.pointId);
                }
            }
            onReleased: points => {
                for (const p of points)
                    tile.pageState.flashPointerLeave(tile.cue.id, p.pointId);
            }
            onCanceled: points => {
                for (const p of points)
                    tile.pageState.flashPointerLeave(tile.cue.id, p.pointId);
            }
        }
    }

    // ---- the fader ----
    Item {
        id: faderBox
        objectName: "cueFader_" + tile.cue.name
        visible: tile.cue.fader
        anchors.fill: parent
        anchors.bottomMargin: 26
        Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            radius: 14
            color: "#1E1E1E"
            border.width: 2
            border.color: tile.lit ? tile.cue.color : "#3A3A3A"
        }
        Label {
            anchors.top: parent.top
            anchors.topMargin: 8
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: tile.cue.name
            color: "white"
            font.pixelSize: 13
            font.bold: true
        }
        Slider {
            id: slider
            objectName: "cueSlider_" + tile.cue.name
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 30
            anchors.bottom: valueLabel.top
            orientation: Qt.Vertical
            from: 0
            to: 255
            value: tile.value
            Material.accent: tile.cue.color
            onMoved: tile.pageState.setFaderLevel(tile.cue.id, Math.round(value))
        }
        Label {
            id: valueLabel
            anchors.bottom: parent.bottom
            anchors.bottomMargin: tile.cue.inhibitor ? 40 : 8
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.pageState.showPercentage ? Math.round(tile.value * 100 / 255) + "%"
                                                : String(tile.value)
            color: "#D0D0D0"
            font.pixelSize: 12
        }
        Switch {
            objectName: "cueInhibit_" + tile.cue.name
            visible: tile.cue.inhibitor
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            height: 30
            checked: tile.armed
            ToolTip.visible: hovered
            ToolTip.text: checked ? "Inhibitor armed \u2014 tap to release"
                                  : "Inhibitor released \u2014 tap to arm"
            onToggled: tile.pageState.toggleInhibitor(tile.cue.id)
        }
    }

    // ---- the edit button ----
    ToolButton {
        objectName: "cueEdit_" + tile.cue.name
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
