// Shows the visible message of a ToastNotifier (the application's Toast unless given
// another) as a bar along the bottom of its parent. Which message shows and for how long is
// decided by the notifier; this only draws it.
import QtQuick
import Kelvora 1.0

Item {
    id: root

    property ToastNotifier notifier: Toast
    property string fontFamily: "Gilroy"

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    height: bar.height
    z: 1000

    Rectangle {
        id: bar

        width: root.width
        height: label.implicitHeight + 2 * padding
        color: root.notifier ? root.notifier.color : "black"
        visible: opacity > 0
        opacity: root.notifier && root.notifier.visible ? 1 : 0

        readonly property int padding: root.notifier ? root.notifier.padding : 10

        Behavior on opacity {
            NumberAnimation {
                duration: 150
            }
        }

        Text {
            id: label

            anchors.fill: parent
            anchors.margins: bar.padding
            text: root.notifier ? root.notifier.text : ""
            textFormat: Text.PlainText
            color: "white"
            font.family: root.fontFamily
            font.pixelSize: 16
            font.weight: Font.Normal
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
        }
    }
}
