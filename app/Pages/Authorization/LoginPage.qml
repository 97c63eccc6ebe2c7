// The sign-in page's place under the route name "login".
import QtQuick
import Kelvora 1.0

Rectangle {
    objectName: "loginPage"
    color: KLColors.darkerBlackBackground
    Text {
        anchors.centerIn: parent
        text: "Sign in"
        color: "white"
        font.pixelSize: 34
        font.weight: Font.DemiBold
    }
}
