import QtQuick
import Kelvora 1.0

// Edits one animation: preview, curve, duration and start delay, min and max, loop and
// inverse. Five bands: the preview takes two shares of the height, the others one each.
Item {
    id: root
    objectName: "animationConfigurator"
    required property EZAnimationConfiguratorState configurator
    readonly property real share: height / 6

    implicitWidth: 600
    implicitHeight: 480

    Column {
        anchors.fill: parent

        EZAnimationVisualizer {
            width: parent.width
            height: root.share * 2
            visualizer: root.configurator.preview
        }

        Rectangle {
            objectName: "curve-button"
            width: parent.width
            height: root.share
            color: KLColors.blue
            Row {
                anchors.fill: parent
                Text {
                    objectName: "curve-name"
                    width: parent.width * 3 / 4
                    height: parent.height
                    text: root.configurator.curveName
                    color: "white"
                    font: KLTextStyles.font(34, 400)
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 12
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    maximumLineCount: 1
                }
                KLIcon {
                    width: 34; height: 34
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow_drop_down"
                    color: "white"
                }
            }
            MouseArea { anchors.fill: parent; onClicked: root.configurator.openCurvePicker(root) }
        }

        Rectangle {
            width: parent.width
            height: root.share
            color: KLColors.darkBlue
            Column {
                anchors.fill: parent
                Row {
                    width: parent.width
                    height: parent.height / 5
                    Text { width: parent.width / 2; text: "Duration"; color: "white"; font: KLTextStyles.font(21, 400)
                        horizontalAlignment: Text.AlignHCenter; fontSizeMode: Text.VerticalFit; height: parent.height; maximumLineCount: 1 }
                    Text { width: parent.width / 2; text: "Start Delay"; color: "white"; font: KLTextStyles.font(21, 400)
                        horizontalAlignment: Text.AlignHCenter; fontSizeMode: Text.VerticalFit; height: parent.height; maximumLineCount: 1 }
                }
                Row {
                    width: parent.width
                    height: parent.height * 4 / 5
                    Text { objectName: "duration-button"; width: parent.width / 2; height: parent.height
                        text: root.configurator.durationText; color: "white"; font: KLTextStyles.font(28, 400)
                        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        MouseArea { anchors.fill: parent; onClicked: root.configurator.openDurationPad(root) } }
                    Text { objectName: "delay-button"; width: parent.width / 2; height: parent.height
                        text: root.configurator.startDelayText; color: "white"; font: KLTextStyles.font(28, 400)
                        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        MouseArea { anchors.fill: parent; onClicked: root.configurator.openStartDelayPad(root) } }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: root.share
            color: KLColors.blue
            Column {
                anchors.fill: parent
                Row {
                    width: parent.width
                    height: parent.height / 5
                    Text { width: parent.width / 2; text: "Min"; color: "white"; font: KLTextStyles.font(21, 400)
                        horizontalAlignment: Text.AlignHCenter; fontSizeMode: Text.VerticalFit; height: parent.height }
                    Text { width: parent.width / 2; text: "Max"; color: "white"; font: KLTextStyles.font(21, 400)
                        horizontalAlignment: Text.AlignHCenter; fontSizeMode: Text.VerticalFit; height: parent.height }
                }
                Row {
                    width: parent.width
                    height: parent.height * 4 / 5
                    Text { objectName: "min-button"; width: parent.width / 2; height: parent.height
                        text: root.configurator.minValue; color: "white"; font: KLTextStyles.font(28, 400)
                        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        MouseArea { anchors.fill: parent; onClicked: root.configurator.openMinPad(root) } }
                    Text { objectName: "max-button"; width: parent.width / 2; height: parent.height
                        text: root.configurator.maxValue; color: "white"; font: KLTextStyles.font(28, 400)
                        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        MouseArea { anchors.fill: parent; onClicked: root.configurator.openMaxPad(root) } }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: root.share
            color: KLColors.darkBlue
            Row {
                anchors.centerIn: parent
                spacing: 12
                Repeater {
                    model: [
                        { key: "loop", label: "Loop", hint: "Keep Playing" },
                        { key: "inverse", label: "Inverse", hint: "Inverse-Inverse! 🙃" }
                    ]
                    Rectangle {
                        id: toggle
                        required property var modelData
                        readonly property bool on: modelData.key === "loop" ? root.configurator.loop
                                                                            : root.configurator.inverse
                        objectName: modelData.key + "-button"
                        property string hint: modelData.hint
                        width: (root.width - 36) / 2
                        height: 55
                        radius: 10
                        color: on ? "white" : KLColors.darkBlue
                        border.width: 1
                        border.color: "white"
                        Text {
                            anchors.centerIn: parent
                            text: toggle.modelData.label
                            color: toggle.on ? "black" : "white"
                            font: KLTextStyles.font(21, 400)
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: toggle.modelData.key === "loop" ? root.configurator.toggleLoop()
                                                                       : root.configurator.toggleInverse()
                        }
                    }
                }
            }
        }
    }
}
