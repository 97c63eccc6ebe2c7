// One stored profile, viewed, edited or cloned.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: page
    objectName: "editFixtureProfilePage"
    required property var pageState
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.purple
    Component.onCompleted: {
        pageState.attachTo(page);
        pageState.start();
    }
    Connections {
        target: page.pageState
        function onScrollRequested(offset) {
            list.scrollToOffset(offset);
        }
    }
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
                    objectName: "pageTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: page.pageState.title
                    font.pixelSize: 20
                    elide: Text.ElideRight
                }
                Item {
                    width: 48
                }
            }
        }
        CustomProfileChannelListTab {
            id: list
            objectName: "channelList"
            visible: page.pageState.hasProfile
            tabState: page.pageState.channelList
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        ProfileBottomBar {
            objectName: "bottomBar"
            visible: !page.pageState.viewOnly
            Layout.fillWidth: true
            showBack: false
            mainText: "Save!"
            busy: page.pageState.saving
            onMainPressed: page.pageState.save()
        }
    }
}
