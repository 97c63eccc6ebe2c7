// The DMX profiles of one fixture.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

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
        ListView {
            id: list
            objectName: "profileRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.pageState.entries
            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                width: ListView.view.width
                height: 80
                onClicked: page.pageState.tapEntry(index)
                contentItem: RowLayout {
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: row.modelData.name
                            color: "white"
                            font.pixelSize: 18
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Label {
                            text: row.modelData.subtitle
                            color: "#bdbdbd"
                            elide: Text.ElideRight
                        }
                    }
                    VerifiedBadge {
                        visible: row.modelData.verified
                        Layout.alignment: Qt.AlignVCenter
                        ToolTip.visible: badgeHover.hovered
                        ToolTip.text: "Verified"
                        HoverHandler {
                            id: badgeHover
                        }
                    }
                    Label {
                        visible: row.modelData.current
                        text: "(Current)"
                        color: "white"
                    }
                    RoundButton {
                        visible: row.modelData.canSelect
                        text: "\u2190"
                        onClicked: page.pageState.select(row.index)
                    }
                    ToolButton {
                        visible: row.modelData.canDelete
                        text: "Delete"
                        onClicked: page.pageState.requestDelete(page, row.index)
                    }
                    ToolButton {
                        visible: row.modelData.canEdit
                        text: "Edit"
                        onClicked: page.pageState.edit(row.index)
                    }
                    ToolButton {
                        text: "Clone"
                        onClicked: page.pageState.clone(row.index)
                    }
                    ToolButton {
                        text: "View"
                        onClicked: page.pageState.view(row.index)
                    }
                }
            }
        }
    }
    Label {
        objectName: "emptyText"
        anchors.centerIn: parent
        visible: list.count === 0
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
