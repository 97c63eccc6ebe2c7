import QtQuick
import QtQuick.Controls
import Kelvora 1.0

// The numeric entry sheet. Every rule lives in its state (NumberPadBottomDrawerState); this
// view lays the sheet out and forwards presses and keys.
FocusScope {
    id: root
    objectName: "numberPad"
    property var sheet
    required property NumberPadBottomDrawerState contentState
    readonly property NumberPadBottomDrawerState pad: contentState

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 16
    focus: true

    Keys.onPressed: (event) => { event.accepted = root.pad.handleKey(event.key, event.text) }

    Rectangle {
        anchors.fill: parent
        color: KLColors.darkerBlackBackground
        radius: 20
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 20
            color: parent.color
        }
    }

    Column {
        id: column
        width: parent.width
        spacing: 0

        PadHeader {
            width: parent.width
            title: root.pad.name
            accent: root.pad.accentColor
            onCloseClicked: root.pad.dismiss()
        }

        // The segment carousel: arrows around the active segment's name and range.
        Rectangle {
            width: parent.width
            height: root.pad.hasCarousel ? 64 : 0
            visible: root.pad.hasCarousel
            color: KLColors.blackBackground
            Row {
                anchors.centerIn: parent
                spacing: 12
                Rectangle {
                    objectName: "segment-left"
                    width: 35; height: 35; radius: 20
                    anchors.verticalCenter: parent.verticalCenter
                    color: root.pad.canStepSegmentLeft ? KLColors.greyListItem : KLColors.withAlpha(KLColors.greyListItem, 150)
                    KLIcon { anchors.centerIn: parent; width: 15; height: 15; name: "arrow_back"
                        color: root.pad.canStepSegmentLeft ? KLColors.keyIcon : KLColors.blackBackground }
                    MouseArea { anchors.fill: parent; enabled: root.pad.canStepSegmentLeft; onClicked: root.pad.stepSegment(-1) }
                }
                Column {
                    width: 180
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "segment-name"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.pad.segmentName
                        color: "white"
                        font: KLTextStyles.listTitle.font
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "segment-range"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.pad.segmentRange
                        color: KLColors.lightGrey
                        font: KLTextStyles.timelineLight.font
                    }
                    DragHandler {
                        id: swipe
                        target: null
                        xAxis.enabled: true
                        yAxis.enabled: false
                        onActiveChanged: if (!active) root.pad.swipeSegment(centroid.velocity.x)
                    }
                }
                Rectangle {
                    objectName: "segment-right"
                    width: 35; height: 35; radius: 20
                    anchors.verticalCenter: parent.verticalCenter
                    color: root.pad.canStepSegmentRight ? KLColors.greyListItem : KLColors.withAlpha(KLColors.greyListItem, 150)
                    KLIcon { anchors.centerIn: parent; width: 15; height: 15; name: "arrow_forward"
                        color: root.pad.canStepSegmentRight ? KLColors.keyIcon : KLColors.blackBackground }
                    MouseArea { anchors.fill: parent; enabled: root.pad.canStepSegmentRight; onClicked: root.pad.stepSegment(1) }
                }
            }
        }

        // The value row: previous, "-", the display, "+", next.
        Rectangle {
            width: parent.width
            height: 64
            color: KLColors.blackBackground
            Row {
                anchors.fill: parent
                Item {
                    width: parent.width / 5; height: parent.height
                    Rectangle {
                        objectName: "pad-previous"
                        visible: root.pad.showsPreviousNext
                        anchors.centerIn: parent
                        width: 35; height: 35; radius: 20
                        color: root.pad.hasPrevious ? KLColors.greyListItem : KLColors.withAlpha(KLColors.greyListItem, 150)
                        KLIcon { anchors.centerIn: parent; width: 15; height: 15; name: "arrow_back"
                            color: root.pad.hasPrevious ? KLColors.keyIcon : KLColors.blackBackground }
                        MouseArea { anchors.fill: parent; enabled: root.pad.hasPrevious; onClicked: root.pad.pressPrevious() }
                    }
                }
                Item {
                    width: parent.width / 5; height: parent.height
                    Text {
                        objectName: "nudge-minus"
                        anchors.centerIn: parent
                        text: "-"
                        color: "white"
                        font: KLTextStyles.boldWhite.font
                        MouseArea { anchors.fill: parent; anchors.margins: -14; onClicked: root.pad.nudge(-1) }
                    }
                }
                Item {
                    width: parent.width / 5; height: parent.height
                    Text {
                        objectName: "keypad-value"
                        anchors.centerIn: parent
                        width: 80
                        horizontalAlignment: Text.AlignHCenter
                        text: root.pad.displayText
                        color: "white"
                        font.family: KLTextStyles.boldWhite.font.family
                        font.pixelSize: KLTextStyles.boldWhite.font.pixelSize
                        font.weight: KLTextStyles.boldWhite.font.weight
                        font.underline: root.pad.untouched
                        elide: Text.ElideRight
                    }
                }
                Item {
                    width: parent.width / 5; height: parent.height
                    Text {
                        objectName: "nudge-plus"
                        anchors.centerIn: parent
                        text: "+"
                        color: "white"
                        font: KLTextStyles.boldWhite.font
                        MouseArea { anchors.fill: parent; anchors.margins: -14; onClicked: root.pad.nudge(1) }
                    }
                }
                Item {
                    width: parent.width / 5; height: parent.height
                    Rectangle {
                        objectName: "pad-next"
                        visible: root.pad.showsPreviousNext
                        anchors.centerIn: parent
                        width: 35; height: 35; radius: 20
                        color: root.pad.hasNext ? KLColors.greyListItem : KLColors.withAlpha(KLColors.greyListItem, 150)
                        KLIcon { anchors.centerIn: parent; width: 15; height: 15; name: "arrow_forward"
                            color: root.pad.hasNext ? KLColors.keyIcon : KLColors.blackBackground }
                        MouseArea { anchors.fill: parent; enabled: root.pad.hasNext; onClicked: root.pad.pressNext() }
                    }
                }
            }
        }

        // The segment slider over the active segment.
        Item {
            width: parent.width
            height: root.pad.showsSegmentSlider ? 44 : 0
            visible: root.pad.showsSegmentSlider
            Slider {
                id: segmentSlider
                objectName: "segment-slider"
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                enabled: root.pad.segmentSliderEnabled
                from: root.pad.segmentSliderFrom
                to: root.pad.segmentSliderTo
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: root.pad.segmentSliderValue
                onMoved: root.pad.moveSegmentSlider(value)
                background: Item {
                    x: segmentSlider.leftPadding
                    y: segmentSlider.topPadding + segmentSlider.availableHeight / 2 - 3
                    width: segmentSlider.availableWidth
                    height: 6
                    Rectangle { anchors.fill: parent; radius: 3; color: KLColors.darkerBlackBackground }
                    Rectangle {
                        width: segmentSlider.visualPosition * parent.width
                        height: parent.height
                        radius: 3
                        color: root.pad.accentColor
                    }
                }
                handle: Rectangle {
                    x: segmentSlider.leftPadding + segmentSlider.visualPosition * (segmentSlider.availableWidth - width)
                    y: segmentSlider.topPadding + segmentSlider.availableHeight / 2 - height / 2
                    width: 20; height: 20; radius: 10
                    color: "white"
                    border.width: segmentSlider.pressed ? 8 : 0
                    border.color: KLColors.withAlpha(root.pad.accentColor, 60)
                }
            }
        }

        Item { width: 1; height: 12 }

        // The keypad.
        Grid {
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            spacing: 8
            Repeater {
                model: [1, 2, 3, 4, 5, 6, 7, 8, 9]
                PadKey {
                    required property int modelData
                    objectName: "key-" + modelData
                    label: String(modelData)
                    keyEnabled: root.pad.digitEnabled[modelData]
                    onPressed: root.pad.appendDigit(modelData)
                }
            }
            PadKey {
                objectName: "key-decimal"
                label: "."
                keyEnabled: root.pad.canDecimal
                onPressed: root.pad.appendDecimal()
            }
            PadKey {
                objectName: "key-0"
                label: "0"
                keyEnabled: root.pad.digitEnabled[0]
                onPressed: root.pad.appendDigit(0)
            }
            PadKey {
                objectName: "key-delete"
                isDelete: true
                keyEnabled: root.pad.canDelete
                onPressed: root.pad.backspace()
            }
        }

        Item { width: 1; height: 12 }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            PadTextButton {
                objectName: "preview-toggle"
                visible: root.pad.hasPreview
                label: "LIVE"
                color: root.pad.live ? root.pad.accentColor : KLColors.blackBackground
                textColor: root.pad.live ? "white" : KLColors.lightGrey
                onPressed: root.pad.togglePreview()
            }
            PadTextButton {
                objectName: "pad-clear"
                label: "CLEAR"
                color: KLColors.blackBackground
                onPressed: root.pad.clear()
            }
            PadTextButton {
                objectName: "pad-apply"
                label: root.pad.applyText
                color: KLColors.blue
                onPressed: root.pad.apply()
            }
        }
    }
}
