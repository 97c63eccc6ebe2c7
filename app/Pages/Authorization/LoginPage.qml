// The sign-in page's place under the route name "login".
import QtQuick

Rectangle {
    objectName: "loginPage"
    color: "#0d0f12"
    Text {
        anchors.centerIn: parent
        text: "Sign in"
        color: "white"
        font.pixelSize: 34
        font.weight: Font.DemiBold
    }
}
