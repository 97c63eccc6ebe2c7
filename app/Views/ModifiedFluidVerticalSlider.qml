import QtQuick
import Kelvora 1.0

// A tall rounded slider whose round thumb carries the value and springs out sideways while
// it is dragged. The owner passes `value` and stores what `changed` reports.
Item {
    id: root
    property real value: 0
    property real min: 0
    property real max: 255
    property Component minLabel
    property Component maxLabel
    property real fallbackHeight: 240
    property color sliderColor: KLColors.greyListItem
    property color thumbColor: KLColors.blackBackground
    property color outlineColor: KLColors.lightGrey
    property bool isPercentage: false
    signal changed(real level)

    readonly property ModifiedFluidVerticalSliderState state: sliderState

    implicitWidth: 60.5
    implicitHeight: sliderState.sliderHeight
    width: 60.5

    ModifiedFluidVerticalSliderState {
        id: sliderState
        value: root.value
        min: root.min
        max: root.max
        isPercentage: root.isPercentage
        fallbackHeight: root.fallbackHeight
        availableHeight: root.parent && root.parent.height > 0 ? root.parent.height : 0
        onChangeRequested: (level) => root.changed(level)
        onPopOutRequested: (out) => {
            popAnimation.stop()
            popAnimation.to = out ? 1 : 0
            popAnimation.duration = 400 * (out ? 1 - sliderState.popOut : sliderState.popOut)
            popAnimation.start()
        }
    }
    NumberAnimation {
        id: popAnimation
        target: sliderState
        property: "popOut"
        easing.type: Easing.Linear
    }

    Rectangle {
        objectName: "fluid-body"
        width: 60.5
        height: sliderState.sliderHeight
        radius: 10
        color: root.sliderColor
        border.width: 1
        border.color: root.outlineColor

        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 15
            sourceComponent: root.minLabel
        }
        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 15
            sourceComponent: root.maxLabel
        }

        MouseArea {
            anchors.fill: parent
            onReleased: (mouse) => sliderState.tapUp(mouse.x, mouse.y)
        }

        Item {
            id: thumbBox
            x: sliderState.thumbShift
            y: sliderState.thumbTop
            width: 60.5
            height: parent.height - sliderState.thumbTop - sliderState.thumbBottom

            ThumbSplashPainter {
                anchors.fill: parent
                animationValue: sliderState.popOut
            }
            Rectangle {
                objectName: "fluid-thumb"
                anchors.centerIn: parent
                width: 60.5; height: 60.5; radius: width / 2
                color: root.outlineColor
                border.width: 1
                border.color: root.outlineColor
                Rectangle {
                    anchors.centerIn: parent
                    width: 45.375; height: 45.375; radius: width / 2
                    color: root.thumbColor
                    border.width: 1
                    border.color: root.outlineColor
                    Text {
                        objectName: "fluid-thumb-text"
                        anchors.centerIn: parent
                        text: sliderState.thumbText
                        color: "white"
                        font: KLTextStyles.font(18, 200)
                    }
                }
                MouseArea {
                    id: thumbArea
                    anchors.fill: parent
                    preventStealing: true
                    property real lastY: 0
                    onPressed: (mouse) => {
                        sliderState.dragDown()
                        const p = mapToItem(thumbBox.parent, mouse.x, mouse.y)
                        sliderState.dragStart(p.x, p.y)
                        lastY = p.y
                    }
                    onPositionChanged: (mouse) => {
                        const p = mapToItem(thumbBox.parent, mouse.x, mouse.y)
                        sliderState.dragUpdate(p.y - lastY)
                        lastY = p.y
                    }
                    onReleased: sliderState.dragEnd()
                    onCanceled: sliderState.dragEnd()
                }
            }
        }
    }
}
