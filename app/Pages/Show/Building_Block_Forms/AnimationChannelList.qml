// The body of the animation editor: one expandable panel per channel name. A panel's header
// names the channel and what it does (its curve, "Set to" its fixed value, or "None"); the open
// panel edits the curve, loop speed, mirror, minimum and maximum, or, without a curve, holds a
// fixed value on a DMX slider. Everything goes to the page's AnimationTimelineFormState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views/Widgets/Timeline"

ListView {
    id: list
    objectName: "animationChannelList"

    required property AnimationTimelineFormState pageState

    clip: true
    spacing: 6
    // Rows stay while their number does, so the slider under a finger keeps its drag.
    model: pageState.channelRows
    delegate: Rectangle {
        id: panel
        required property int index
        required property string name
        required property string subtitle
        required property bool expanded
        required property bool hasCurve
        required property string curveName
        required property string loopText
        required property bool mirror
        required property int min
        required property int max
        required property bool canClear
        required property real sliderValue
        objectName: "channel-" + panel.name
        width: ListView.view.width
        height: headerRow.height + (panel.expanded ? bodyRow.implicitHeight + 16 : 0)
        radius: 8
        color: "#2B3136"

        Item {
            id: headerRow
            objectName: "channelHeader"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 56
            Column {
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                Label { text: panel.name; color: "white"; font.pixelSize: 16; font.bold: true }
                Label { objectName: "channelSubtitle"; text: panel.subtitle; color: "#B3FFFFFF"; font.pixelSize: 12 }
            }
            Label {
                id: arrow
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                text: panel.expanded ? "\u25B2" : "\u25BC"
                color: "white"
            }
            MouseArea {
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: clearButton.left }
                onClicked: list.pageState.toggleExpanded(panel.name)
            }
            ToolButton {
                id: clearButton
                objectName: "clearChannel"
                anchors { right: arrow.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: "\u2716"
                enabled: panel.canClear
                onClicked: list.pageState.clearChannel(panel.name)
            }
        }

        RowLayout {
            id: bodyRow
            visible: panel.expanded
            anchors { left: parent.left; right: parent.right; top: headerRow.bottom; margins: 16 }
            spacing: 24
            ColumnLayout {
                Layout.preferredWidth: 420
                Layout.maximumWidth: 420
                spacing: 8
                ComboBox {
                    objectName: "curveSelector"
                    Layout.fillWidth: true
                    model: list.pageState.curveNames
                    displayText: panel.hasCurve ? panel.curveName : "- Select Curve -"
                    onActivated: (i) => list.pageState.selectCurve(panel.name, model[i])
                }
                TextField {
                    objectName: "loopSpeed"
                    Layout.fillWidth: true
                    readOnly: true
                    placeholderText: "Loop Speed"
                    text: panel.loopText
                    TapHandler { onTapped: list.pageState.openLoopPad(panel, panel.name) }
                }
                RowLayout {
                    CheckBox {
                        objectName: "mirrorBox"
                        checked: panel.mirror
                        onToggled: list.pageState.setMirror(panel.name, checked)
                    }
                    Label {
                        text: "Mirror"
                        color: "white"
                        TapHandler { onTapped: list.pageState.toggleMirror(panel.name) }
                    }
                }
                RowLayout {
                    TextField {
                        objectName: "minField"
                        Layout.preferredWidth: 120
                        readOnly: true
                        placeholderText: "Min"
                        text: panel.min
                        TapHandler { onTapped: list.pageState.openMinPad(panel, panel.name) }
                    }
                    Label { text: "\u2192"; color: "white"; font.pixelSize: 20 }
                    TextField {
                        objectName: "maxField"
                        Layout.preferredWidth: 120
                        readOnly: true
                        placeholderText: "Max"
                        text: panel.max
                        TapHandler { onTapped: list.pageState.openMaxPad(panel, panel.name) }
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                // Without a curve: the fixed value on a slider.
                DMXSlider {
                    objectName: "valueSlider"
                    visible: !panel.hasCurve
                    Layout.preferredWidth: 70
                    Layout.preferredHeight: 240
                    label: panel.name
                    value: panel.sliderValue
                    onChanged: (v) => list.pageState.sliderMoved(panel.name, v)
                }
                // With a curve: the live level of the channel while the test runs.
                Rectangle {
                    objectName: "visualiser"
                    visible: panel.hasCurve
                    Layout.fillWidth: true
                    Layout.preferredHeight: 160
                    radius: 8
                    readonly property int level: list.pageState.levels[panel.name] || 0
                    color: Qt.rgba(level / 255, level / 255, level / 255, 1)
                    Label {
                        anchors.centerIn: parent
                        text: parent.level
                        color: parent.level > 127 ? "black" : "white"
                        font.pixelSize: 28
                    }
                }
            }
        }
    }
}
