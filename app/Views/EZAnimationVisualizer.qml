import QtQuick
import Kelvora 1.0

// The configurator's live preview: the level as a grey block with its number, and a red dot
// tracing the curve over five stripes.
Item {
    id: root
    required property EZAnimationVisualizerState visualizer

    Column {
        anchors.fill: parent
        Rectangle {
            objectName: "visualizer-level"
            width: parent.width
            height: parent.height / 3
            color: root.visualizer.levelColor
            Text {
                objectName: "visualizer-level-text"
                anchors.centerIn: parent
                text: root.visualizer.level
                color: root.visualizer.levelTextColor
                font: KLTextStyles.font(34, 400)
            }
        }
        Item {
            id: trace
            width: parent.width
            height: parent.height * 2 / 3
            Column {
                anchors.fill: parent
                Repeater {
                    model: 5
                    Rectangle {
                        required property int index
                        width: trace.width
                        height: trace.height / 5
                        color: index % 2 === 0 ? "white" : "grey"
                    }
                }
            }
            Rectangle {
                objectName: "visualizer-dot"
                width: 10; height: 10
                color: "red"
                x: (root.visualizer.dotX + 1) / 2 * (trace.width - width)
                y: (root.visualizer.dotY + 1) / 2 * (trace.height - height)
            }
        }
    }
}
