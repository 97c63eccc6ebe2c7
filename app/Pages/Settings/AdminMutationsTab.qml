// The admin page's Mutations tab: the outbox by status and entity type, with its badges.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

ColumnLayout {
    id: root
    property var tabState
    spacing: 6

    Row {
        Layout.margins: 12
        spacing: 8
        Repeater {
            model: [["Pending", "pending"], ["Failed", "failed"], ["Synced", "synced"], ["All", "all"]]
            // The selected status a white chip with a black label; the others dark, white.
            KLChoiceChip {
                required property var modelData
                objectName: "chip-" + modelData[1]
                height: 32
                horizontalPadding: 12
                radius: 16
                label: modelData[0]
                labelFont: KLTextStyles.font(14, 400)
                selected: root.tabState.statusFilter === modelData[1]
                selectedColor: "white"
                unselectedColor: "#333"
                labelColor: "white"
                selectedLabelColor: "black"
                onTapped: root.tabState.setFilter(modelData[1])
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        ComboBox {
            objectName: "mutationsType"
            Layout.fillWidth: true
            model: ["All entity types"].concat(root.tabState.entityTypes)
            displayText: root.tabState.entityType === "" ? "All entity types" : root.tabState.entityType
            onActivated: index => root.tabState.entityType = index === 0 ? "" : root.tabState.entityTypes[index - 1]
        }
        Label {
            objectName: "mutationsCount"
            text: root.tabState.countText
            color: KLColors.lightGrey
        }
    }
    ProgressBar {
        Layout.fillWidth: true
        visible: root.tabState.loading
        indeterminate: true
    }
    ListView {
        objectName: "mutationRows"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        clip: true
        spacing: 4
        model: root.tabState.rows
        delegate: Rectangle {
            id: card
            required property var modelData
            property bool expanded: false
            width: ListView.view.width
            height: col.implicitHeight + 12
            color: KLColors.greyListItem
            radius: 4
            Column {
                id: col
                x: 8
                y: 6
                width: parent.width - 16
                spacing: 2
                RowLayout {
                    width: parent.width
                    Column {
                        Layout.fillWidth: true
                        Label {
                            text: card.modelData.title
                            color: "white"
                            font.bold: true
                        }
                        Label {
                            text: card.modelData.subtitle
                            color: KLColors.lightGrey
                            font.pixelSize: 12
                        }
                    }
                    Repeater {
                        model: card.modelData.badges
                        Rectangle {
                            required property var modelData
                            width: badgeText.implicitWidth + 10
                            height: 18
                            radius: 4
                            color: Qt.rgba(modelData.color.r, modelData.color.g, modelData.color.b, 0.2)
                            border.width: 0.5
                            border.color: modelData.color
                            Label {
                                id: badgeText
                                anchors.centerIn: parent
                                text: parent.modelData.text
                                color: parent.modelData.color
                                font.pixelSize: 10
                            }
                        }
                    }
                    ToolButton {
                        text: card.expanded ? "\u25B2" : "\u25BC"
                        onClicked: card.expanded = !card.expanded
                    }
                }
                Repeater {
                    model: card.expanded ? card.modelData.details : []
                    Label {
                        required property string modelData
                        text: modelData
                        color: "white"
                        font.pixelSize: 12
                    }
                }
                Label {
                    visible: card.expanded && card.modelData.error !== ""
                    topPadding: 6
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: card.modelData.error
                    color: KLColors.red
                    font.pixelSize: 12
                }
                TextEdit {
                    visible: card.expanded && card.modelData.payload !== ""
                    topPadding: 6
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: card.expanded ? card.modelData.payload : ""
                    color: "white"
                    font.family: "monospace"
                    font.pixelSize: 11
                }
            }
        }
    }
    Button {
        objectName: "clearSynced"
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 8
        text: "Clear Synced"
        onClicked: root.tabState.clearSynced()
    }
}
