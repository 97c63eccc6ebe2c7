// The FAQ: fixed questions that expand to their answers; the protocol's attribution below.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../Home"

Rectangle {
    id: page
    objectName: "faqPage"
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark

    readonly property var entries: [
        { question: "What is Kelvora?", answer: "A DMX lighting controller", details: "Kelvora is our application for setting up and controlling lighting fixtures with Art-Net via WiFi.\n\nWith the app, you can create dynamic light shows using an array of tools that can help bring your fixtures to life. These tools range from a basic, virtual console to complex fades and animations.\n\nIt's compatible with tablets and mobile phones, and is available to download at the Google Play Store and the Apple App Store." },
        { question: "What are the minimum requirements to use Kelvora?", answer: "A light, a phone, and a bridge", details: "Kelvora requires a mobile device or tablet on Android or iOS, a DMX lighting fixture, and an Art-Net node.\n\nAll devices will require either a wireless Art-Net converter (like Zazezevu's Tessik, Pellix, or Dravo) that re-transmits the signal to a wired DMX cable, or a fixture with compatible wireless capabilities already built in (like Halvex)." },
        { question: "What is Art-Net?", answer: "A communication protocol for lighting control", details: "Art-Net is a widely used protocol in the entertainment industry for transmitting DMX data over IP networks. It allows for the control of lighting fixtures and other devices using standard network infrastructure, making it easier to manage and scale lighting setups." },
        { question: "Can I control any lighting fixture with Kelvora?", answer: "Not necessarily", details: "If your lighting fixture does not have wireless capabilities, you can still use Kelvora by utilizing a wireless converter (like Zazezevu's Tessik, Pellix, or Dravo). Your fixtures must have DMX capabilities in order to use these devices." },
        { question: "Do I need a Zazezevu device to use this app?", answer: "Nope", details: "A Zazezevu device is not required. However, using one with Kelvora does provide extra functionality which would be otherwise unavailable, such as live-recording shows, and monitoring traffic." },
        { question: "What is a patch?", answer: "A collection of lighting fixtures.", details: "This can include the lights in your living room, or a full concert hall." },
        { question: "Why are my fixtures not reacting to commands once the patch is configured?", answer: "It could be a few things.", details: "If you aren't getting a response from any of your fixtures, chances are there is either a network issue, or the device you are connecting to is preoccupied (e.g. your Dravo is currently playing a recording).\n\nIf only some of your fixtures are responding, double check that your DMX addresses, universes, and devices are properly assigned for each fixture." },
        { question: "Can I connect to multiple universes using Kelvora?", answer: "Absolutely!", details: "Once you have each of your devices configured, there is no limit to how many universes you can control at the same time." },
        { question: "What does broadcast mean?", answer: "Sending a signal to everything", details: "Broadcast is a network term that means sending a signal to all devices on the network. In Kelvora, this means that any command sent while in broadcast mode will be sent to all devices, regardless of their assigned universe (though they might not respond if they are not configured to do so).\n\nBroadcast can be useful for testing purposes, but it's generally not recommended for performance reasons." },
        { question: "What happens if I lose access to the internet?", answer: "Kelvora works offline!", details: "Kelvora will keep track of any changes you make: all your data is stored locally on your device, so you can use the app without an internet connection.\n\nWhen you're online, you can press the \"Save\" button in the menu to back up your data to the cloud." }
    ]

    PageHeader {
        id: header
        width: parent.width
        title: "FAQ"
        onBack: KLNavigation.pop()
    }

    ListView {
        id: list
        objectName: "faqList"
        anchors.top: header.bottom
        anchors.bottom: attribution.top
        width: parent.width
        clip: true
        model: page.entries
        ScrollBar.vertical: ScrollBar {}
        delegate: Column {
            id: row
            required property var modelData
            property bool expanded: false
            width: list.width
            ItemDelegate {
                width: parent.width
                height: 76
                onClicked: row.expanded = !row.expanded
                contentItem: Item {
                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.right: arrow.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text {
                            width: parent.width
                            text: row.modelData.question
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 17
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            text: row.modelData.answer
                            textFormat: Text.PlainText
                            color: "#CCFFFFFF"
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                    }
                    HomeIcon {
                        id: arrow
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        name: "expand"
                        rotation: row.expanded ? 180 : 0
                        opacity: row.expanded ? 1 : 0.5
                    }
                }
            }
            Text {
                visible: row.expanded
                x: 24
                width: parent.width - 48
                text: row.modelData.details
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                wrapMode: Text.Wrap
                bottomPadding: 16
            }
            Rectangle {
                width: parent.width
                height: 1
                color: KLColors.greyListItem
            }
        }
    }

    Text {
        id: attribution
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Art-Net\u2122 is a trademark of its owner; the protocol is used under its published licence."
        textFormat: Text.PlainText
        color: "#88FFFFFF"
        font.pixelSize: 11
        elide: Text.ElideRight
    }
}
