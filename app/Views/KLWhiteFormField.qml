import QtQuick
import QtQuick.Controls
import Kelvora 1.0

// A text field for dark backgrounds: label and suffix in the timeline style, a white
// underline (3 wide while focused); error texts take no room and show nothing.
TextField {
    id: root
    property string label
    property string suffix
    property real borderWidth: 1.0

    placeholderText: label
    placeholderTextColor: KLTextStyles.timeline.color
    color: KLTextStyles.timeline.color
    font: KLTextStyles.timeline.font
    topPadding: 3
    bottomPadding: 3
    rightPadding: suffixText.visible ? suffixText.implicitWidth + 6 : 0
    background: Item {
        implicitHeight: 32
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: root.activeFocus ? 3 : root.borderWidth
            color: "white"
        }
    }
    Text {
        id: suffixText
        visible: root.suffix.length > 0
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.suffix
        color: KLTextStyles.timeline.color
        font: KLTextStyles.timeline.font
    }
}
