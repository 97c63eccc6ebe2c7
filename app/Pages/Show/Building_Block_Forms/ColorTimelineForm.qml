// The colour scene editor: the HSL wheel with its lightness and saturation tracks and the
// palette, the "Extended LED mixing" switch for fixtures with extra emitters, and the dimmer
// fader, inside the scene editor frame.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Shapes
import Kelvora 1.0
import "../../../Views"

Item {
    id: page
    objectName: "colorTimelineForm"
    required property ColorTimelineFormState pageState
    readonly property ColorTimelineFormState st: pageState

    Component.onCompleted: Qt.callLater(() => page.st.firstShown())

    TimelineFormWrapper {
        id: wrapper
        anchors.fill: parent
        formState: page.st.frame

        Item {
            id: body
            anchors.fill: parent

            Label {
                objectName: "noColorText"
                anchors.centerIn: parent
                visible: !page.st.colorTools
                text: "We couldn't match any color wheels to your fixture."
                color: "white"
                font.pixelSize: 16
            }

            Row {
                anchors.centerIn: parent
                spacing: 24
                visible: page.st.colorTools

                Column {
                    spacing: 10
                    Row {
                        objectName: "extendedMixingRow"
                        visible: page.st.showExtendedSwitch
                        spacing: 8
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Extended LED mixing"
                            color: page.st.extendedMixing ? "white" : "#777777"
                        }
                        Switch {
                            objectName: "extendedMixingSwitch"
                            checked: page.st.extendedMixing
                            onToggled: page.st.setExtendedMixing(checked)
                        }
                    }
                    // The wheel's side: the smaller of the width less 116 (and the palette's
                    // and the dimmer's columns) and the height left over, at most 500; the
                    // tracks take 100 under it.
                    readonly property real side: Math.max(120, Math.min(page.width - 116 - palette.width - 24 - (page.st.showDimmer ? 124 : 0),
                        body.height - 100 - (page.st.showExtendedSwitch ? 48 : 0) - 28, 500))
                    Item {
                        id: ring
                        objectName: "hueRing"
                        width: parent.side; height: parent.side
                        readonly property real radius: Math.min(width, height) / 2 - 7 - 5
                        Rectangle { anchors.centerIn: parent; width: ring.radius * 2 + 16; height: width; radius: width / 2; color: "#1E1E1E"; border.color: "#424242"; border.width: 1 }
                        Shape {
                            anchors.fill: parent
                            ShapePath {
                                strokeWidth: 14
                                fillColor: "transparent"
                                strokeColor: "transparent"
                                fillGradient: ConicalGradient {
                                    centerX: ring.width / 2; centerY: ring.height / 2; angle: 0
                                    GradientStop { position: 0.0; color: "#FF0000" }
                                    GradientStop { position: 0.1667; color: "#FF00FF" }
                                    GradientStop { position: 0.3333; color: "#0000FF" }
                                    GradientStop { position: 0.5; color: "#00FFFF" }
                                    GradientStop { position: 0.6667; color: "#00FF00" }
                                    GradientStop { position: 0.8333; color: "#FFFF00" }
                                    GradientStop { position: 1.0; color: "#FF0000" }
                                }
                                PathAngleArc {
                                    centerX: ring.width / 2; centerY: ring.height / 2
                                    radiusX: ring.radius + 7; radiusY: radiusX
                                    startAngle: 0; sweepAngle: 360
                                }
                                PathAngleArc {
                                    centerX: ring.width / 2; centerY: ring.height / 2
                                    radiusX: ring.radius - 7; radiusY: radiusX
                                    startAngle: 0; sweepAngle: -360
                                }
                            }
                        }
                        Rectangle {
                            objectName: "colourDisc"
                            anchors.centerIn: parent
                            width: ring.radius * 1.2; height: width; radius: width / 2
                            color: page.st.color
                        }
                        Rectangle {
                            readonly property real a: page.st.hue * Math.PI / 180
                            width: 32; height: 32; radius: 16
                            x: ring.width / 2 + ring.radius * Math.cos(a) - width / 2
                            y: ring.height / 2 + ring.radius * Math.sin(a) - height / 2
                            color: Qt.hsla(page.st.hue / 360, 1, 0.5, 1)
                            border.color: "white"; border.width: 3
                        }
                        DragHandler {
                            target: null
                            onActiveChanged: if (active) page.st.touchRing(centroid.position.x, centroid.position.y, ring.width, ring.height)
                            onCentroidChanged: if (active) page.st.touchRing(centroid.position.x, centroid.position.y, ring.width, ring.height)
                        }
                        TapHandler { onTapped: (p) => page.st.touchRing(p.position.x, p.position.y, ring.width, ring.height) }
                    }

                    component Track: Item {
                        id: track
                        property var stops: []
                        property real value
                        signal touched(real x)
                        width: ring.width; height: 36
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width; height: 14; radius: 7
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0.0; color: track.stops[0] || "black" }
                                GradientStop { position: 0.5; color: track.stops[1] || "grey" }
                                GradientStop { position: 1.0; color: track.stops[2] || "white" }
                            }
                        }
                        Rectangle {
                            width: 28; height: 28; radius: 14
                            anchors.verticalCenter: parent.verticalCenter
                            x: (track.width - width) * track.value
                            color: page.st.color
                            border.color: "white"; border.width: 2
                        }
                        DragHandler {
                            target: null
                            onActiveChanged: if (active) track.touched(centroid.position.x)
                            onCentroidChanged: if (active) track.touched(centroid.position.x)
                        }
                        TapHandler { onTapped: (p) => track.touched(p.position.x) }
                    }

                    Track {
                        objectName: "lightnessTrack"
                        value: page.st.lightness
                        stops: [Qt.hsla(page.st.hue / 360, page.st.saturation, 0, 1),
                                Qt.hsla(page.st.hue / 360, page.st.saturation, 0.5, 1),
                                Qt.hsla(page.st.hue / 360, page.st.saturation, 1, 1)]
                        onTouched: (x) => page.st.touchLightness(x, width)
                    }
                    Track {
                        objectName: "saturationTrack"
                        value: page.st.saturation
                        stops: [Qt.hsla(page.st.hue / 360, 0, page.st.lightness, 1),
                                Qt.hsla(page.st.hue / 360, 0.5, page.st.lightness, 1),
                                Qt.hsla(page.st.hue / 360, 1, page.st.lightness, 1)]
                        onTouched: (x) => page.st.touchSaturation(x, width)
                    }
                }

                // The palette beside the wheel, two to a row as the picker has it when laid
                // out side by side; four on a screen taller than wide.
                ColorPaletteGrid {
                    id: palette
                    objectName: "colorPalette"
                    anchors.verticalCenter: parent.verticalCenter
                    columns: page.width > page.height ? 2 : 4
                    swatches: page.st.palette
                    onSwatchTapped: (index, swatch) => page.st.pickSwatch(index)
                }

                EffectsPanelDMXSlider {
                    objectName: "dimmerFader"
                    visible: page.st.showDimmer
                    width: 100
                    height: Math.min(body.height - 24, 420)
                    anchors.verticalCenter: parent.verticalCenter
                    name: "Dimmer"
                    value: page.st.dimmer
                    isActive: page.st.dimmerIncluded
                    hasToggle: true
                    isPercentage: page.st.percent
                    onChanged: (level) => page.st.dimmerMoved(level)
                    onToggled: (on) => page.st.setDimmerIncluded(on)
                }
            }
        }
    }
}
