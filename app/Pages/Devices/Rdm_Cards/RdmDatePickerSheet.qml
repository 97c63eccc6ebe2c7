// The clock card's date editor: a month grid stepped by month and year. The range and the
// pick live in RdmDatePickerState; this view lays them out and forwards taps.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../../../Views"

FocusScope {
    id: root
    objectName: "datePicker"
    property var sheet
    required property var contentState
    readonly property var picker: contentState
    readonly property var usLocale: Qt.locale("en_US")

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 16
    focus: true
    Keys.onEscapePressed: root.picker.cancel()
    Keys.onReturnPressed: root.picker.confirm()

    Rectangle {
        anchors.fill: parent
        color: KLColors.darkerBlackBackground
        radius: 20
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 20; color: parent.color }
    }

    component StepButton: Rectangle {
        id: step
        property string icon
        property bool stepEnabled: true
        signal stepped()
        width: 35; height: 35; radius: 18
        color: stepEnabled ? KLColors.greyListItem : KLColors.withAlpha(KLColors.greyListItem, 150)
        KLIcon { anchors.centerIn: parent; width: 15; height: 15; name: step.icon
            color: step.stepEnabled ? KLColors.keyIcon : KLColors.blackBackground }
        MouseArea { anchors.fill: parent; enabled: step.stepEnabled; onClicked: step.stepped() }
    }

    Column {
        id: column
        width: Math.min(parent.width, 460)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        PadHeader {
            width: root.width
            anchors.horizontalCenter: parent.horizontalCenter
            title: "Set Date"
            onCloseClicked: root.picker.cancel()
        }

        Text {
            objectName: "date-selected"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.picker.selectedText
            color: "white"
            font: KLTextStyles.listTitle.font
        }

        // Month and year, each with its own pair of steps.
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            Row {
                spacing: 6
                StepButton { objectName: "month-back"; icon: "arrow_back"; stepEnabled: root.picker.canStepBack; onStepped: root.picker.stepMonth(-1) }
                Text {
                    objectName: "month-title"
                    width: 150
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: root.picker.monthTitle
                    color: "white"
                    font: KLTextStyles.timelineBold.font
                }
                StepButton { objectName: "month-forward"; icon: "arrow_forward"; stepEnabled: root.picker.canStepForward; onStepped: root.picker.stepMonth(1) }
            }
            Row {
                spacing: 6
                StepButton { objectName: "year-back"; icon: "arrow_back"; stepEnabled: root.picker.canStepBack; onStepped: root.picker.stepYear(-1) }
                Text {
                    width: 60
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: root.picker.year
                    color: "white"
                    font: KLTextStyles.timelineBold.font
                }
                StepButton { objectName: "year-forward"; icon: "arrow_forward"; stepEnabled: root.picker.canStepForward; onStepped: root.picker.stepYear(1) }
            }
        }

        DayOfWeekRow {
            width: parent.width - 32
            anchors.horizontalCenter: parent.horizontalCenter
            locale: root.usLocale
            delegate: Text {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                color: KLColors.lightGrey
                font.pixelSize: 12
            }
        }

        MonthGrid {
            id: grid
            objectName: "monthGrid"
            width: parent.width - 32
            height: 6 * 40
            anchors.horizontalCenter: parent.horizontalCenter
            locale: root.usLocale
            year: root.picker.year
            month: root.picker.month - 1
            delegate: Item {
                id: dayCell
                required property int day
                required property int month
                required property int year
                readonly property bool allowed: root.picker.allows(year, month + 1, day)
                // selectedText only ties the binding to the pick's changes.
                readonly property bool chosen: root.picker.selectedText.length > 0
                                               && root.picker.isSelected(year, month + 1, day)
                objectName: month + 1 === root.picker.month ? "day-" + day : "other-day-" + day
                implicitHeight: 36
                Rectangle {
                    anchors.centerIn: parent
                    width: 36; height: 36; radius: 18
                    color: dayCell.chosen ? KLColors.blue : "transparent"
                }
                Text {
                    anchors.centerIn: parent
                    text: dayCell.day
                    color: dayCell.chosen ? "white"
                         : (dayCell.month + 1 === root.picker.month ? "white" : KLColors.lightGrey)
                    opacity: dayCell.allowed ? 1 : 0.3
                    font: KLTextStyles.timeline.font
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: dayCell.allowed
                    onClicked: root.picker.select(dayCell.year, dayCell.month + 1, dayCell.day)
                }
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            spacing: 12
            PadTextButton {
                objectName: "picker-cancel"
                label: "CANCEL"
                color: KLColors.blackBackground
                onPressed: root.picker.cancel()
            }
            PadTextButton {
                objectName: "picker-ok"
                label: "OK"
                color: KLColors.blue
                onPressed: root.picker.confirm()
            }
        }
    }
}
