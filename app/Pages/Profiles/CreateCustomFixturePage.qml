// A fixture that is not in the library: general data, the profile's start, its channels.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Rectangle {
    id: page
    objectName: "createCustomFixturePage"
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
                        text: "Custom Fixture"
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
                        id: generalTab
                        background: KLLineBackground { control: generalTab }
                        text: "\u270E  General"
                    }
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
            Flickable {
                contentHeight: general.implicitHeight + 40
                clip: true
                ColumnLayout {
                    id: general
                    width: parent.width
                    Label {
                        text: "General Configuration"
                        color: "white"
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                        Layout.margins: 20
                    }
                    FormCard {
                        Layout.fillWidth: true
                        title: "Product Info"
                        infoText: "What IS it?!? We'll save this info for you separately, so adding more of these fixtures in the future is easier."
                        TextField {
                            objectName: "fixtureName"
                            Layout.fillWidth: true
                            placeholderText: "Fixture Name"
                            color: "black"
                            text: page.pageState.fixtureName
                            onTextEdited: page.pageState.fixtureName = text
                            onEditingFinished: page.pageState.validateGeneral()
                        }
                        Label {
                            objectName: "fixtureNameError"
                            visible: text.length > 0
                            text: page.pageState.nameError
                            color: KLColors.red
                        }
                        TextField {
                            id: brandField
                            objectName: "manufacturer"
                            Layout.fillWidth: true
                            placeholderText: "Manufacturer"
                            color: "black"
                            text: page.pageState.manufacturer
                            onTextEdited: page.pageState.manufacturer = text
                        }
                        Repeater {
                            model: brandField.activeFocus ? page.pageState.brandSuggestions(brandField.text) : []
                            delegate: ItemDelegate {
                                id: brandLine
                                background: KLLineBackground { control: brandLine; onLight: true }
                                required property string modelData
                                Layout.fillWidth: true
                                text: modelData
                                Material.foreground: "black"
                                onClicked: page.pageState.manufacturer = modelData
                            }
                        }
                        CheckBox {
                            objectName: "makePrivate"
                            text: "Make this fixture private?"
                            Material.foreground: "black"
                            checked: page.pageState.isPrivate
                            onToggled: page.pageState.isPrivate = checked
                        }
                    }
                }
            }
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
            mainText: page.pageState.step === 2 ? "Patch!" : "Next"
            busy: page.pageState.saving
            onBackPressed: page.pageState.back()
            onMainPressed: page.pageState.step === 2 ? page.pageState.patch() : page.pageState.next()
        }
    }
}
