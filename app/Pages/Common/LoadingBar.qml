// The shared loading indicator: an indeterminate circular progress ring in white on a dark
// grey track, centred in its space with 20 px padding around it.
import QtQuick
import QtQuick.Shapes

Item {
    id: root

    property color trackColor: Qt.rgba(43 / 255, 49 / 255, 54 / 255, 1)
    property color ringColor: "white"
    property real ringSize: 36
    property real strokeWidth: 4
    property bool running: visible

    implicitWidth: ringSize + 40
    implicitHeight: ringSize + 40

    Item {
        id: ring
        anchors.centerIn: parent
        width: root.ringSize
        height: root.ringSize

        Shape {
            anchors.fill: parent

            ShapePath {
                strokeColor: root.trackColor
                strokeWidth: root.strokeWidth
                fillColor: "transparent"
                PathAngleArc {
                    centerX: ring.width / 2
                    centerY: ring.height / 2
                    radiusX: (ring.width - root.strokeWidth) / 2
                    radiusY: (ring.height - root.strokeWidth) / 2
                    startAngle: 0
                    sweepAngle: 360
                }
            }
        }

        Shape {
            id: arc
            anchors.fill: parent

            ShapePath {
                strokeColor: root.ringColor
                strokeWidth: root.strokeWidth
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: ring.width / 2
                    centerY: ring.height / 2
                    radiusX: (ring.width - root.strokeWidth) / 2
                    radiusY: (ring.height - root.strokeWidth) / 2
                    startAngle: -90
                    sweepAngle: 100
                }
            }

            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1200
                loops: Animation.Infinite
                running: root.running
            }
        }
    }
}
