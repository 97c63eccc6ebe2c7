// The home page's place under the route "home" until the home page itself is built.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Rectangle {
    objectName: "homePage"
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark

    Column {
        anchors.centerIn: parent
        spacing: 12
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Home"
            color: "white"
            font.pixelSize: 34
            font.weight: Font.DemiBold
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "You are signed in."
            color: "#9e9e9e"
            font.pixelSize: 16
        }
        // The fixture library's entry until the main menu offers it.
        Button {
            objectName: "customFixtureEntry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Custom Fixture"
            onClicked: ProfileRoutes.openCustomFixture()
        }
    }
}
