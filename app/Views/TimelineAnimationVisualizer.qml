import QtQuick
import Kelvora 1.0

// The animation scene editor's preview: guide frame, the blue trail and the marker.
Item {
    id: root
    required property TimelineAnimationVisualizerState visualizer

    Component.onCompleted: root.visualizer.firstShown()

    Item {
        id: plot
        anchors.fill: parent
        anchors.margins: 10

        // Guide lines: top and bottom 2 thick, middle 1; left and right 2 thick, middle 1.
        Rectangle { y: 0; width: parent.width; height: 2; color: KLColors.greyListItem }
        Rectangle { y: parent.height / 2; width: parent.width; height: 1; color: KLColors.greyListItem }
        Rectangle { y: parent.height - 2; width: parent.width; height: 2; color: KLColors.greyListItem }
        Rectangle { x: 0; width: 2; height: parent.height; color: KLColors.greyListItem }
        Rectangle { x: parent.width / 2; width: 1; height: parent.height; color: KLColors.greyListItem }
        Rectangle { x: parent.width - 2; width: 2; height: parent.height; color: KLColors.greyListItem }

        LinePainter {
            anchors.fill: parent
            visualizer: root.visualizer
        }

        Rectangle {
            objectName: "timeline-marker"
            width: 10; height: 10; radius: 5
            color: "transparent"
            border.width: 3
            border.color: "white"
            x: (root.visualizer.markerX + 1) / 2 * (plot.width - width)
            y: (root.visualizer.markerY + 1) / 2 * (plot.height - height)
        }
    }
}
