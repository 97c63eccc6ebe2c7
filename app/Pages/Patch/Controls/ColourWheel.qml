// The HSL colour wheel: a hue ring with its thumb around a disc of the current colour, and the
// lightness and saturation sliders under it. It draws and takes touches; its picker holds the
// values and reports every change.
import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Kelvora 1.0

Column {
    id: wheel
    property ColourWheelPicker picker
    property real side: 400
    property real strokeWidth: 7
    property real thumbSize: 32
    spacing: 14

    Item {
        id: ring
        objectName: "hueRing"
        width: wheel.side; height: wheel.side
        readonly property real radius: Math.min(width, height) / 2 - wheel.strokeWidth - 5
        Rectangle { anchors.centerIn: parent; width: ring.radius * 2 + 16; height: width; radius: width / 2; color: "#1E1E1E"; border.color: "#424242"; border.width: 1 }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: wheel.strokeWidth * 2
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
                    radiusX: ring.radius + wheel.strokeWidth; radiusY: radiusX
                    startAngle: 0; sweepAngle: 360
                }
                PathAngleArc {
                    centerX: ring.width / 2; centerY: ring.height / 2
                    radiusX: ring.radius - wheel.strokeWidth; radiusY: radiusX
                    startAngle: 0; sweepAngle: -360
                }
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: ring.radius * 1.2; height: width; radius: width / 2
            color: wheel.picker ? wheel.picker.colour : "black"
        }
        Rectangle {
            readonly property real a: wheel.picker ? wheel.picker.hue * Math.PI / 180 : 0
            width: wheel.thumbSize; height: width; radius: width / 2
            x: ring.width / 2 + ring.radius * Math.cos(a) - width / 2
            y: ring.height / 2 + ring.radius * Math.sin(a) - height / 2
            color: Qt.hsla((wheel.picker ? wheel.picker.hue : 0) / 360, 1, 0.5, 1)
            border.color: "white"; border.width: 3
        }
        // A drag reports where it starts and every move after.
        DragHandler {
            target: null
            onActiveChanged: if (active) wheel.picker.touchRing(centroid.position.x, centroid.position.y, ring.width, ring.height)
            onCentroidChanged: if (active) wheel.picker.touchRing(centroid.position.x, centroid.position.y, ring.width, ring.height)
        }
        TapHandler { onTapped: (p) => wheel.picker.touchRing(p.position.x, p.position.y, ring.width, ring.height) }
    }

    component Track: Item {
        id: track
        property var stops: []
        property real value
        signal touched(real x)
        width: wheel.side; height: 36
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width; height: 14; radius: 7
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: track.stops[0] || "black" }
                GradientStop { position: 0.4; color: track.stops[1] || "grey" }
                GradientStop { position: 1.0; color: track.stops[2] || "white" }
            }
        }
        Rectangle {
            width: 28; height: 28; radius: 14
            anchors.verticalCenter: parent.verticalCenter
            x: (track.width - width) * track.value
            color: wheel.picker ? wheel.picker.colour : "black"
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
        objectName: "lightnessSlider"
        value: wheel.picker ? wheel.picker.lightness : 0
        stops: wheel.picker ? [Qt.hsla(wheel.picker.hue / 360, wheel.picker.saturation, 0, 1),
                               Qt.hsla(wheel.picker.hue / 360, wheel.picker.saturation, 0.5, 1),
                               Qt.hsla(wheel.picker.hue / 360, wheel.picker.saturation, 0.9, 1)] : []
        onTouched: (x) => wheel.picker.touchLightness(x, width)
    }
    Track {
        objectName: "saturationSlider"
        value: wheel.picker ? wheel.picker.saturation : 0
        stops: wheel.picker ? [Qt.hsla(wheel.picker.hue / 360, 0, wheel.picker.lightness, 1),
                               Qt.hsla(wheel.picker.hue / 360, 0.5, wheel.picker.lightness, 1),
                               Qt.hsla(wheel.picker.hue / 360, 0.9, wheel.picker.lightness, 1)] : []
        onTouched: (x) => wheel.picker.touchSaturation(x, width)
    }
}
