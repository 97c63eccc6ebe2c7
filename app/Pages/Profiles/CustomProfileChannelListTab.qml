// The channels of the profile in the form: its name, the test universe and start address, one
// card per channel and "Add Channel".
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Flickable {
    id: root
    required property var tabState
    contentHeight: column.implicitHeight + 50
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    function scrollToOffset(offset) {
        scrollAnim.to = Math.max(0, Math.min(offset, contentHeight - height));
        scrollAnim.restart();
    }
    NumberAnimation {
        id: scrollAnim
        target: root
        property: "contentY"
        duration: 300
        easing.type: Easing.InOutQuad
    }

    ColumnLayout {
        id: column
        width: root.width
        spacing: 12
        FormCard {
            Layout.fillWidth: true
            title: "Profile Info"
            infoText: "Last Step! This is the tough part though, each channel needs a function. Just match them your fixture's profile.\n\nYou can edit the Test Universe and Test Start Address to match your fixture's configuration, then use each channel's slider to control your fixture."
            TextField {
                objectName: "profileName"
                Layout.fillWidth: true
                placeholderText: "Profile Name"
                color: "black"
                enabled: !root.tabState.readOnly
                text: root.tabState.profileName
                onTextEdited: root.tabState.setProfileName(text)
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 20
                ColumnLayout {
                    Label {
                        text: "Test Universe"
                        color: "#616161"
                    }
                    Button {
                        objectName: "testUniverse"
                        Layout.fillWidth: true
                        // The card is white: the light theme keeps the value readable on it.
                        Material.theme: Material.Light
                        text: root.tabState.testUniverse
                        onClicked: root.tabState.openTestUniversePad(root)
                    }
                }
                ColumnLayout {
                    Label {
                        text: "Test Start Address"
                        color: "#616161"
                    }
                    Button {
                        objectName: "testStartAddress"
                        Layout.fillWidth: true
                        // The card is white: the light theme keeps the value readable on it.
                        Material.theme: Material.Light
                        text: root.tabState.testStartAddress
                        onClicked: root.tabState.openTestStartAddressPad(root)
                    }
                }
            }
        }
        Repeater {
            model: root.tabState.cards
            delegate: FixtureProfileChannelWizard {
                required property var modelData
                card: modelData
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                onScrollTo: offset => root.scrollToOffset(offset)
            }
        }
        Button {
            objectName: "addChannel"
            visible: root.tabState.canAddChannel
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.preferredHeight: 80
            text: "Add Channel"
            onClicked: root.tabState.addChannel()
        }
    }
}
