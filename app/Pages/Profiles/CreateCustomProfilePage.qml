// A new profile for a fixture: a template or a blank profile, then its channels.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Rectangle {
    id: page
    objectName: "createCustomProfilePage"
    required property var pageState
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.purple
    Component.onCompleted: pageState.attachTo(page)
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
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                RowLayout {
                    ToolButton {
                        text: "\u2190"
                        font.pixelSize: 24
                        onClicked: page.pageState.leave()
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "New Profile"
                        font.pixelSize: 20
                    }
                    Item {
                        width: 48
                    }
                }
                TabBar {
                    Layout.fillWidth: true
                    currentIndex: page.pageState.step
                    // The chosen tab stands out in white on the purple bar.
                    Material.accent: "white"
                    background: Rectangle {
                        color: KLColors.purple
                    }
                    onCurrentIndexChanged: page.pageState.setStep(currentIndex)
                    TabButton {
                        id: templatesTab
                        background: KLLineBackground { control: templatesTab }
                        text: "\u2630  Templates"
                    }
                    TabButton {
                        id: channelsTab
                        background: KLLineBackground { control: channelsTab }
                        text: "\u2699  Channels"
                    }
                }
            }
        }
        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: page.pageState.step
            CustomProfileTemplatesTab {
                templatesState: page.pageState.templatesTab
            }
            CustomProfileChannelListTab {
                id: list
                tabState: page.pageState.channelList
            }
        }
        ProfileBottomBar {
            Layout.fillWidth: true
            backEnabled: page.pageState.step >= 1
            mainText: page.pageState.step === 1 ? "Save!" : "Next"
            busy: page.pageState.saving
            onBackPressed: page.pageState.back()
            onMainPressed: page.pageState.step === 1 ? page.pageState.save() : page.pageState.next()
        }
    }
}
