// The pan and tilt scene editor: the two-axis pad at the full width (as square as the body
// allows) with its reset button, inside the scene editor frame.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Item {
    id: page
    objectName: "graphTimelineForm"
    required property GraphTimelineFormState pageState
    readonly property GraphTimelineFormState st: pageState

    Component.onCompleted: Qt.callLater(() => page.st.firstShown())

    TimelineFormWrapper {
        anchors.fill: parent
        formState: page.st.frame

        Item {
            id: body
            anchors.fill: parent

            Label {
                objectName: "noPanTiltText"
                anchors.centerIn: parent
                visible: !page.st.showPad
                text: "We couldn't match any pan/tilt channels on your fixture profile."
                color: "white"
                font.pixelSize: 16
            }

            Column {
                anchors.centerIn: parent
                visible: page.st.showPad
                spacing: 8
                readonly property real side: Math.max(100, Math.min(body.width - 48, body.height - 72))
                Item {
                    id: pad
                    objectName: "panTiltPad"
                    width: parent.side; height: parent.side
                    Rectangle {
                        anchors.fill: parent
                        color: "black"
                        border.color: Qt.rgba(1, 1, 1, 0.7); border.width: 1
                        Rectangle { anchors.centerIn: parent; width: 20; height: 20; radius: 10; color: "transparent"; border.color: Qt.rgba(1, 1, 1, 0.7); border.width: 2 }
                        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 1; height: parent.height; color: Qt.rgba(1, 1, 1, 0.7) }
                        Rectangle { anchors.verticalCenter: parent.verticalCenter; height: 1; width: parent.width; color: Qt.rgba(1, 1, 1, 0.7) }
                    }
                    Label { text: "PAN"; color: "white"; anchors { left: parent.left; top: parent.top; margins: 6 } }
                    Label { text: "TILT"; color: "white"; anchors { right: parent.right; bottom: parent.bottom; margins: 6 } }
                    Item {
                        width: 80; height: 40
                        x: (page.st.dotX + 1) / 2 * pad.width - width / 2
                        y: (page.st.dotY + 1) / 2 * pad.height - 5
                        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 10; height: 10; radius: 5; color: "white" }
                        Label {
                            objectName: "panTiltDotText"
                            anchors.bottom: parent.bottom; anchors.horizontalCenter: parent.horizontalCenter
                            text: "(" + page.st.pan + "," + page.st.tilt + ")"
                            color: "white"; font.pixelSize: 11
                        }
                    }
                    TapHandler { onTapped: (p) => page.st.touchPad(p.position.x, p.position.y, pad.width) }
                    DragHandler {
                        target: null
                        onActiveChanged: if (active) page.st.touchPad(centroid.position.x, centroid.position.y, pad.width)
                        onCentroidChanged: if (active) page.st.touchPad(centroid.position.x, centroid.position.y, pad.width)
                    }
                }
                Button {
                    objectName: "panTiltReset"
                    width: pad.width
                    text: "Reset"
                    onClicked: page.st.reset()
                }
            }
        }
    }
}
