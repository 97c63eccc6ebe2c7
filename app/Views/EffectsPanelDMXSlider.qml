import QtQuick
import Kelvora 1.0

// The vertical DMX fader. It holds no value: the owner passes `value` and stores what
// `changed` reports. Every rule lives in EffectsPanelDMXSliderState.
Item {
    id: root
    property real value: 0
    property string name: ""
    // The fader colour; none (undefined) picks it from the channel name.
    property var color: undefined
    property bool isActive: true
    property bool isPercentage: false
    // Whether the owner handles `toggled` (no switch without it).
    property bool hasToggle: false
    property bool hideToggle: false
    // [{level, color}] when the channel differs between fixtures, largest level first.
    property var multiValues: []
    // The channel's segments [{name, start, end}] for the number pad.
    property var segments: []

    signal changed(real level)
    signal toggled(bool on)

    readonly property EffectsPanelDMXSliderState state: faderState

    implicitWidth: 70
    implicitHeight: 320

    EffectsPanelDMXSliderState {
        id: faderState
        value: root.value
        name: root.name
        color: root.color
        isActive: root.isActive
        isPercentage: root.isPercentage
        hasToggle: root.hasToggle
        hideToggle: root.hideToggle
        multiValues: root.multiValues
        segments: root.segments
        onChangeRequested: (level) => root.changed(level)
        onToggleRequested: (on) => root.toggled(on)
    }

    Component.onCompleted: {
        faderState.firstShown()
        Qt.callLater(() => faderState.measure(root.height))
    }

    Column {
        anchors.fill: parent

        Item {
            width: parent.width
            height: faderState.showsLabel ? 30 : 0
            visible: faderState.showsLabel
            Text {
                objectName: "fader-label"
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.name
                font: KLTextStyles.timelineLight.font
                color: KLColors.lightGrey
                elide: Text.ElideRight
            }
        }

        Item {
            objectName: "fader-up"
            width: parent.width
            height: 15
            Rectangle {
                anchors.centerIn: parent
                width: 26; height: 20; radius: 10
                color: faderState.upEnabled ? KLColors.withAlpha(KLColors.blue, 30) : "transparent"
            }
            TrianglePainter {
                anchors.centerIn: parent
                width: 20; height: 15
                color: faderState.upEnabled ? KLColors.blue : KLColors.greyListItem
            }
            MouseArea { anchors.fill: parent; enabled: faderState.upEnabled; onClicked: faderState.stepUp() }
        }

        // The rail holds the track with half a thumb of room at either end, so the thumb never
        // hangs over a step button: a press anywhere on the thumb lands on the rail's drag.
        Item {
            id: rail
            objectName: "fader-rail"
            width: parent.width
            height: parent.height - 15 - 15 - 40 - (faderState.showsLabel ? 30 : 0) - (faderState.showsToggle ? 30 : 0)
            readonly property real thumbHalf: 15

            Item {
                id: track
                objectName: "fader-track"
                width: parent.width
                y: rail.thumbHalf
                height: Math.max(0, rail.height - 2 * rail.thumbHalf)
                readonly property real thumbY: (1 - Math.max(0, Math.min(255, root.value)) / 255) * height

                // The bar of several fixtures' levels, behind the track.
                Rectangle {
                    objectName: "fader-multi-bar"
                    visible: root.multiValues.length > 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    width: 50
                    height: Math.min(parent.height, faderState.multiBarLength)
                    radius: 25
                    color: KLColors.withAlpha(faderState.faderColor, 60)
                    Repeater {
                        model: root.multiValues
                        Rectangle {
                            required property var modelData
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            width: 5
                            height: Math.min(parent.height, faderState.stripLength(modelData.level))
                            color: modelData.color
                            Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: "white" }
                        }
                    }
                }
                // Tick marks: 50, 25, 50, 25, 50 long.
                Repeater {
                    model: 5
                    Rectangle {
                        required property int index
                        width: index % 2 === 0 ? 50 : 25
                        height: 1
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: index * (track.height - 1) / 4
                        color: Qt.rgba(1, 1, 1, 0.08)
                    }
                }
                // The line: black above the thumb, the active colour below it.
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 0
                    width: 2; radius: 1
                    height: track.thumbY
                    color: "black"
                }
                Rectangle {
                    objectName: "fader-active-line"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: track.thumbY
                    width: 2; radius: 1
                    height: track.height - track.thumbY
                    color: faderState.activeTrackColor
                }
                SliderThumbImage {
                    objectName: "fader-thumb"
                    width: 60; height: 2 * rail.thumbHalf
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: track.thumbY - height / 2
                    color: faderState.thumbColor
                }
            }
            MouseArea {
                objectName: "fader-drag"
                anchors.fill: parent
                preventStealing: true
                onPressed: (mouse) => faderState.dragTo(faderState.levelAtTrackPosition(mouse.y - track.y, track.height))
                onPositionChanged: (mouse) => faderState.dragTo(faderState.levelAtTrackPosition(mouse.y - track.y, track.height))
            }
        }

        Item {
            objectName: "fader-down"
            width: parent.width
            height: 15
            Rectangle {
                anchors.centerIn: parent
                width: 26; height: 20; radius: 10
                color: faderState.downEnabled ? KLColors.withAlpha(KLColors.blue, 30) : "transparent"
            }
            TrianglePainter {
                anchors.centerIn: parent
                width: 20; height: 15
                pointsDown: true
                color: faderState.downEnabled ? KLColors.blue : KLColors.greyListItem
            }
            MouseArea { anchors.fill: parent; enabled: faderState.downEnabled; onClicked: faderState.stepDown() }
        }

        Item {
            width: parent.width
            height: 40
            Text {
                objectName: "fader-value"
                anchors.centerIn: parent
                text: faderState.displayText
                font: KLTextStyles.font(faderState.valueFontSize, 700)
                color: faderState.valueTextColor
                style: Text.Raised
                styleColor: KLColors.greyListItem
            }
            MouseArea { anchors.fill: parent; onClicked: faderState.showNumberPad(root) }
        }

        Item {
            objectName: "fader-switch"
            width: parent.width
            height: faderState.showsToggle ? 30 : 0
            visible: faderState.showsToggle
            Rectangle {
                anchors.centerIn: parent
                width: 44; height: 22; radius: 11
                color: root.isActive ? KLColors.withAlpha(KLColors.blue, 110) : KLColors.lightGrey
                border.width: root.isActive ? 3 : 0
                border.color: KLColors.withAlpha(KLColors.blue, 30)
                Rectangle {
                    width: 18; height: 18; radius: 9
                    anchors.verticalCenter: parent.verticalCenter
                    x: root.isActive ? parent.width - width - 2 : 2
                    color: root.isActive ? KLColors.blue : KLColors.greyListItem
                }
            }
            MouseArea { anchors.fill: parent; onClicked: faderState.toggle(!root.isActive) }
        }
    }
}
