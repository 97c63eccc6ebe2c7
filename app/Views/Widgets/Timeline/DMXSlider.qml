// The plain DMX fader 0..255 of the animation editor and the channel wizard: a box in the
// channel's colour, the track (active part in the colour, the rest black) and a black thumb
// outlined in the darkened colour with the value on it. It holds no value of its own.
import QtQuick
import Kelvora 1.0

Item {
    id: slider
    objectName: "dmxSlider"
    property real value: 0
    property string label: ""
    signal changed(real value)

    implicitWidth: 70
    implicitHeight: 300

    DMXSliderState {
        id: sliderState
        label: slider.label
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: sliderState.color
        border.color: sliderState.color
        border.width: 1
    }
    Item {
        id: track
        objectName: "dmxSliderTrack"
        anchors { fill: parent; topMargin: 20; bottomMargin: 20 }
        readonly property real position: Math.max(0, Math.min(1, slider.value / 255))
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(50, parent.width - 8)
            height: parent.height
            radius: 8
            gradient: Gradient {
                GradientStop { position: 0.0; color: "black" }
                GradientStop { position: 0.4; color: "black" }
                GradientStop { position: 0.6; color: sliderState.color }
                GradientStop { position: 1.0; color: sliderState.color }
            }
        }
        Rectangle {
            // The active part below the thumb, in the channel's colour.
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom }
            width: Math.min(50, parent.width - 8)
            height: parent.height * track.position
            color: sliderState.color
        }
        Rectangle {
            // The inactive part above the thumb.
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(50, parent.width - 8)
            height: parent.height * (1 - track.position)
            color: "black"
        }
        Rectangle {
            objectName: "dmxSliderThumb"
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * (1 - track.position) - height / 2
            width: 55
            height: 30
            radius: 8
            color: "black"
            border.color: sliderState.thumbColor
            border.width: 5
            Text {
                objectName: "dmxSliderText"
                anchors.centerIn: parent
                text: sliderState.text(slider.value)
                color: "white"
                font.pixelSize: 20
            }
        }
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            onPressed: (m) => slider.changed(sliderState.valueAt(m.y, height))
            onPositionChanged: (m) => { if (pressed) slider.changed(sliderState.valueAt(m.y, height)) }
        }
    }
}
