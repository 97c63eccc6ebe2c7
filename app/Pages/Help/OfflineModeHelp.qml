// How the user's data is kept online and on the device.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Rectangle {
    id: page
    objectName: "offlineHelpPage"
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark

    PageHeader {
        id: header
        width: parent.width
        title: "Offline Mode"
        onBack: KLNavigation.pop()
    }
    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: card.height + 48
        clip: true
        Rectangle {
            id: card
            objectName: "offlineCard"
            width: Math.min(600, page.width - 32)
            x: (page.width - width) / 2
            y: 24
            height: textColumn.height + 40
            radius: 16
            color: KLColors.blackBackground
            Column {
                id: textColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 10
                Text {
                    text: "Your data"
                    textFormat: Text.PlainText
                    color: "white"
                    font: KLTextStyles.header.font
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: KLColors.greyListItem
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                    text: "All of your Kelvora data is kept both online and on your device.\n\n"
                        + "We store it online in case you get a new phone or have multiple devices that you want to use.\n\n"
                        + "We store it offline so that you're still able to control your fixtures even while you don't have access to the internet.\n\n"
                        + "Your data is stored in files on your device while the app is off. If it has been a while since you've used Kelvora, it is possible that these files are deleted to make room on your device.\n\n"
                        + "When this happens, simply bring your device online and download your data again by either using the app normally, or by syncing the data in the user settings page."
                }
            }
        }
    }
}
