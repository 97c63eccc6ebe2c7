// One channel of the profile: its function, its value segments and the "Test" slider that
// drives the fixture. All decisions live in the card's state.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Window
import Kelvora 1.0
import "../../Views"

Rectangle {
    id: root
    required property var card
    signal scrollTo(real offset)

    implicitHeight: Math.max(200, body.implicitHeight + 30)
    radius: 8
    color: KLColors.greyListItem
    border.color: root.card && root.card.errorText.length > 0 ? KLColors.red : "transparent"
    border.width: 2
    // Over the cards below while the name suggestions hang out of it.
    z: nameField.z

    Connections {
        target: root.card
        function onScrollRequested(offset) {
            root.scrollTo(offset);
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 15
        spacing: 15
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "channelTitle"
                    text: root.card.title
                    color: "white"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
                ToolButton {
                    objectName: "deleteChannel"
                    visible: !root.card.readOnly
                    text: "Delete"
                    onClicked: root.card.deleteChannel()
                }
            }
            Label {
                objectName: "channelError"
                visible: text.length > 0
                text: root.card ? root.card.errorText : ""
                color: KLColors.red
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                Layout.fillWidth: true
            }
            Label {
                visible: root.card.readOnly
                text: root.card.name
                color: "white"
                font.pixelSize: 16
            }
            TextField {
                id: nameField
                objectName: "channelName"
                visible: !root.card.readOnly
                Layout.fillWidth: true
                placeholderText: "Channel Name / Function"
                text: root.card.name
                onTextEdited: {
                    picked = false;
                    root.card.setName(text);
                }
                // The last channel's action key ends the editing; the others go to the next field.
                onAccepted: {
                    if (root.card.isLastChannel)
                        focus = false;
                    else
                        nextItemInFocusChain().forceActiveFocus();
                }
                // Drawn over what follows the field (and over the next cards).
                z: suggestions.visible ? 1 : 0
                // A chosen name closes the list until the name is typed at again.
                property bool picked: false
                onActiveFocusChanged: picked = false
                // The names on offer, right under the field, on a dark sheet of their own. It
                // is part of the card, not a popup of the window: it moves with the field when
                // the list scrolls and is cut off where the list is.
                Rectangle {
                    id: suggestions
                    objectName: "channelSuggestions"
                    y: nameField.height
                    width: nameField.width
                    visible: nameField.activeFocus && !nameField.picked && root.card.channelNames.length > 0
                    height: Math.min(200, list.contentHeight + 12)
                    color: KLColors.greyListItem
                    radius: 4
                    border.color: KLColors.darkGrey
                    Material.theme: Material.Dark
                    ListView {
                        id: list
                        anchors.fill: parent
                        anchors.margins: 6
                        clip: true
                        model: root.card.suggestionsFor(nameField.text)
                        delegate: ItemDelegate {
                            id: nameSuggestion
                            background: KLLineBackground { control: nameSuggestion }
                            required property string modelData
                            width: ListView.view.width
                            text: modelData
                            focusPolicy: Qt.NoFocus
                            onClicked: {
                                // Through the card: the field keeps following the card's name.
                                root.card.setName(modelData);
                                nameField.picked = true;
                            }
                        }
                        footer: Label {
                            visible: list.count === 0
                            height: visible ? implicitHeight : 0
                            text: "No suggestions found. Adding as custom channel name."
                            color: "#bdbdbd"
                        }
                    }
                }
            }
            ItemDelegate {
                background: KLLineBackground { control: segmentsBar }
                id: segmentsBar
                objectName: "segmentsBar"
                visible: root.card.segmentCount > 0
                Layout.fillWidth: true
                text: "Segments (" + root.card.segmentCount + ")"
                onClicked: root.card.toggleSegmentList()
                // The label, then the arrow: down while the list is open, right while closed.
                contentItem: RowLayout {
                    spacing: 8
                    Label {
                        text: segmentsBar.text
                        color: "white"
                    }
                    Label {
                        text: root.card.segmentsOpen ? "\u25BE" : "\u25B8"
                        color: "white"
                    }
                }
            }
            Button {
                id: addSegments
                objectName: "addSegments"
                visible: root.card.segmentCount === 0 && !root.card.readOnly
                text: "Add Segments"
                onClicked: root.card.addSegment()
                // A plus sign before the label.
                contentItem: RowLayout {
                    spacing: 8
                    Label {
                        text: "+"
                        font: addSegments.font
                        color: addSegments.Material.foreground
                    }
                    Label {
                        text: addSegments.text
                        font: addSegments.font
                        color: addSegments.Material.foreground
                    }
                }
            }
            ColumnLayout {
                objectName: "segmentList"
                visible: root.card.segmentsOpen && root.card.segmentCount > 0
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: root.card.segments
                    delegate: RowLayout {
                        id: row
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 8
                        TextField {
                            Layout.fillWidth: true
                            placeholderText: "Function"
                            enabled: !root.card.readOnly
                            text: row.modelData.name
                            onTextEdited: root.card.setSegmentName(row.index, text)
                            onPressed: selectAll()
                            onAccepted: nextItemInFocusChain().forceActiveFocus()
                        }
                        ToolButton {
                            visible: !root.card.readOnly
                            text: "\u2715"
                            onClicked: root.card.removeSegment(row.index)
                        }
                        Label {
                            text: "Value\nRange: "
                            color: "white"
                        }
                        Button {
                            objectName: "segmentStart"
                            text: "Start " + row.modelData.start
                            enabled: !root.card.readOnly
                            onClicked: root.card.openStartPad(root, row.index)
                        }
                        Button {
                            objectName: "segmentEnd"
                            text: "End " + row.modelData.end
                            enabled: !root.card.readOnly
                            onClicked: root.card.openEndPad(root, row.index)
                        }
                    }
                }
                Button {
                    visible: !root.card.readOnly
                    text: "+"
                    onClicked: root.card.addSegment()
                }
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            // Taller by 50 px a segment while the list is open, by at most a quarter screen.
            Layout.preferredHeight: 190 + (root.card.segmentsOpen ? Math.min(50 * root.card.segmentCount, root.Window.height / 4) : 0)
            Label {
                text: "Test"
                color: "white"
                Layout.alignment: Qt.AlignHCenter
            }
            Slider {
                objectName: "testSlider"
                orientation: Qt.Vertical
                from: 0
                to: 255
                value: root.card.testValue
                Layout.fillHeight: true
                Layout.alignment: Qt.AlignHCenter
                onMoved: root.card.moveTestSlider(value)
            }
            Label {
                text: Math.floor(root.card.testValue)
                color: "white"
                Layout.alignment: Qt.AlignHCenter
            }
        }
    }
}
