// The DMX profiles of one fixture.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Rectangle {
    id: page
    objectName: "profileListPage"
    required property var pageState
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.purple
    Component.onCompleted: pageState.attachTo(page)
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        ToolBar {
            Layout.fillWidth: true
            // Tall enough to hold the floating menu bubble beside the back arrow, so it covers
            // none of the page below.
            Layout.preferredHeight: 66
            background: Rectangle {
                color: KLColors.purple
            }
            RowLayout {
                anchors.fill: parent
                ToolButton {
                    objectName: "backArrow"
                    text: "\u2190"
                    font.pixelSize: 24
                    onClicked: page.pageState.back()
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: page.pageState.title
                    font.pixelSize: 20
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 14
                    elide: Text.ElideRight
                }
                ToolButton {
                    objectName: "verifiedFilter"
                    opacity: page.pageState.verifiedOnly ? 1 : 0.4
                    contentItem: Item {
                        implicitWidth: 28
                        implicitHeight: 28
                        VerifiedBadge {
                            anchors.centerIn: parent
                            objectName: "verifiedFilterBadge"
                            light: true
                            size: 24
                        }
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: page.pageState.filterTooltip
                    onClicked: page.pageState.toggleVerifiedOnly()
                }
            }
        }
        // The rows in the shared list; its own "No Results" never shows, the page's text
        // below says why nothing is listed.
        ModifiedList {
            id: list
            objectName: "profileRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            visible: page.pageState.entries.length > 0
            items: page.pageState.entries
            listItemColor: KLColors.darkerBlackBackground
            titleOf: function(entry) { return entry.name }
            subtitleOf: function(entry) { return entry.subtitle }
            onItemTapped: (entry, index) => page.pageState.tapEntry(index)
            trailingOf: Component {
                RowLayout {
                    id: actions
                    readonly property var entry: parent ? parent.rowItem : ({})
                    readonly property int row: parent ? parent.rowIndex : -1
                    spacing: 8
                    VerifiedBadge {
                        visible: actions.entry.verified === true
                        Layout.alignment: Qt.AlignVCenter
                        ToolTip.visible: badgeHover.hovered
                        ToolTip.text: "Verified"
                        HoverHandler {
                            id: badgeHover
                        }
                    }
                    Label {
                        visible: actions.entry.current === true
                        text: "(Current)"
                        color: "white"
                    }
                    RoundButton {
                        visible: actions.entry.canSelect === true
                        text: "\u2190"
                        onClicked: page.pageState.select(actions.row)
                    }
                    ToolButton {
                        visible: actions.entry.canDelete === true
                        text: "Delete"
                        onClicked: page.pageState.requestDelete(page, actions.row)
                    }
                    ToolButton {
                        visible: actions.entry.canEdit === true
                        text: "Edit"
                        onClicked: page.pageState.edit(actions.row)
                    }
                    ToolButton {
                        text: "Clone"
                        onClicked: page.pageState.clone(actions.row)
                    }
                    ToolButton {
                        text: "View"
                        onClicked: page.pageState.view(actions.row)
                    }
                }
            }
        }
    }
    Label {
        objectName: "emptyText"
        anchors.centerIn: parent
        visible: page.pageState.entries.length === 0
        text: page.pageState.emptyText
        color: "white"
        font.pixelSize: 18
    }
    RoundButton {
        objectName: "addProfile"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: 64
        height: 64
        text: "+"
        font.pixelSize: 28
        highlighted: true
        onClicked: page.pageState.add()
    }
}
