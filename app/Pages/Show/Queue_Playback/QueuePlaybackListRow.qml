// One cue of the panel's list layout: a wheel or a DMX map as its grid tile, a show button's
// row, a fader row with a horizontal slider, or a press ("Flash") or toggle row filled by the
// cue's live level. The state says what the row shows and decides what a pointer does.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Item {
    id: row
    objectName: "listRow_" + cue.name

    required property var cue
    required property QueuePlaybackState pageState
    readonly property var info: {
        pageState.values
        pageState.showPercentage
        return pageState.listRow(cue.id)
    }
    readonly property string kind: info.kind || ""
    readonly property bool showPlaying: {
        pageState.showProgress
        return kind === "show" && pageState.showPlaying(cue.id)
    }
    readonly property bool on: kind === "show" ? showPlaying : info.on === true
    // A show row turns dark by its own fill, the show's progress.
    readonly property bool dark: kind === "show"
                                 ? showPlaying && cue.dark === true && pageState.showProgress >= 0.5
                                 : info.dark === true
    readonly property color foreground: dark ? "#121212" : "white"
    readonly property color lightGrey: "#B0B0B0"

    height: kind === "tile" ? (cue.type === "ColorWheel" ? 240 : 320) : 70

    // ---- a wheel or a DMX map: the grid's tile, edit button included ----
    Loader {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        active: row.kind === "tile"
        sourceComponent: row.cue.type === "ColorWheel" ? wheelComponent : mapComponent
    }
    Component {
        id: wheelComponent
        ColorWheelTile {
            cue: row.cue
            pageState: row.pageState
        }
    }
    Component {
        id: mapComponent
        DmxMapTile {
            cue: row.cue
            pageState: row.pageState
        }
    }

    // ---- the row frame of every other kind ----
    Rectangle {
        id: frame
        objectName: "listFrame_" + row.cue.name
        visible: row.kind !== "tile"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 3
        anchors.bottomMargin: 3
        radius: 10
        clip: true
        color: "#2C2C2C"
        readonly property real fill: row.kind === "show" ? (row.showPlaying ? row.pageState.showProgress : 0)
                                     : row.kind === "fader" ? 0 : (row.info.fill || 0)
        readonly property bool animate: row.kind === "show" || row.info.animate === true

        Rectangle {
            objectName: "listFill_" + row.cue.name
            width: frame.width * Math.max(0, Math.min(1, frame.fill))
            height: parent.height
            radius: 10
            color: row.cue.color
            Behavior on width {
                enabled: frame.animate
                NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: row.on && row.kind !== "fader" ? row.cue.color : "transparent"
            Behavior on border.color { ColorAnimation { duration: 120 } }
        }

        // The whole row's pointer; the slider, the switch and the edit button sit above it.
        MouseArea {
            objectName: "listPress_" + row.cue.name
            anchors.fill: parent
            enabled: row.kind !== "fader" || row.pageState.midiLearning
            onPressed: row.pageState.listRowDown(row.cue.id)
            onReleased: function(mouse) {
                row.pageState.listRowUp(row.cue.id, mouse.x >= 0 && mouse.y >= 0
                                                    && mouse.x < width && mouse.y < height)
            }
            onCanceled: row.pageState.listRowUp(row.cue.id, false)
        }

        Row {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 0

            Label {
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                horizontalAlignment: Text.AlignHCenter
                text: row.cue.type === "Flash" ? "\u26A1" : row.cue.type === "Fader" ? "\u2261"
                    : row.cue.type === "Show" ? "\u25B7" : "\u25CF"
                font.pixelSize: 20
                color: row.kind === "fader" || !row.on ? row.cue.color : row.foreground
            }
            Item { width: 10; height: 1 }

            // ---- the fader row ----
            Label {
                visible: row.kind === "fader"
                anchors.verticalCenter: parent.verticalCenter
                width: 92
                text: row.cue.name
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "white"
                font.pixelSize: 15
            }
            Slider {
                id: slider
                objectName: "listSlider_" + row.cue.name
                visible: row.kind === "fader"
                enabled: !row.pageState.midiLearning
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - 22 - 10 - 92 - 38 - inhibit.width - editSpace.width)
                from: 0
                to: 255
                value: Math.max(0, Math.min(255, row.info.level || 0))
                onMoved: row.pageState.setFaderLevel(row.cue.id, Math.floor(value))
                background: Rectangle {
                    x: slider.leftPadding
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: slider.availableWidth
                    height: 6
                    radius: 3
                    color: "#121212"
                    Rectangle {
                        width: slider.visualPosition * parent.width
                        height: parent.height
                        radius: 3
                        color: row.cue.color
                    }
                }
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: 18
                    height: 18
                    radius: 9
                    color: row.cue.color
                }
            }
            Label {
                objectName: "listReadout_" + row.cue.name
                visible: row.kind === "fader"
                anchors.verticalCenter: parent.verticalCenter
                width: 38
                horizontalAlignment: Text.AlignRight
                maximumLineCount: 1
                text: row.info.readout || ""
                color: row.lightGrey
                font.pixelSize: 13
            }
            Switch {
                id: inhibit
                objectName: "listInhibit_" + row.cue.name
                visible: row.kind === "fader" && row.cue.inhibitor
                width: visible ? implicitWidth : 0
                height: 30
                anchors.verticalCenter: parent.verticalCenter
                checked: { row.pageState.values; return row.cue.inhibitor && row.pageState.inhibitorArmed(row.cue.id) }
                Material.accent: "#1F8CF9"
                ToolTip.visible: hovered
                ToolTip.text: checked ? "Inhibitor armed \u2014 tap to release"
                                      : "Inhibitor released \u2014 tap to arm"
                // The state decides (arming, or the arm binding while learning); the switch
                // then follows the armed flag again.
                onToggled: {
                    row.pageState.toggleInhibitor(row.cue.id)
                    checked = Qt.binding(function() {
                        row.pageState.values
                        return row.cue.inhibitor && row.pageState.inhibitorArmed(row.cue.id)
                    })
                }
            }

            // ---- the press, toggle and show rows ----
            Label {
                visible: row.kind !== "fader"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - 22 - 10 - inhibitorWord.width - 20 - editSpace.width)
                text: row.cue.name
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                maximumLineCount: 2
                color: row.foreground
                font.pixelSize: 15
            }
            Label {
                id: inhibitorWord
                visible: row.kind !== "fader" && row.kind !== "show" && row.cue.inhibitor
                width: visible ? implicitWidth + 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                text: "INHIBITOR"
                font.pixelSize: 10
                color: row.dark ? "#121212" : row.lightGrey
            }
            Label {
                objectName: "listStateIcon_" + row.cue.name
                visible: row.kind !== "fader"
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                horizontalAlignment: Text.AlignHCenter
                text: row.cue.type === "Flash" ? "\u261B" : row.on ? "\u25A1" : "\u25B7"
                font.pixelSize: 18
                color: row.on ? row.foreground : row.lightGrey
            }

            // ---- the edit button, or its space while locked ----
            Item {
                id: editSpace
                width: 40
                height: parent.height
                ToolButton {
                    objectName: "listEdit_" + row.cue.name
                    visible: !row.pageState.locked
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 32
                    padding: 0
                    text: "\u270E"
                    font.pixelSize: 18
                    Material.foreground: row.lightGrey
                    onClicked: row.cue.type === "Show" ? row.pageState.openShowOptions(row.cue.id)
                                                       : row.pageState.openEditor(row.cue.id)
                }
            }
        }
    }
}
