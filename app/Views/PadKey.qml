import QtQuick
import Kelvora 1.0

// One key of the entry pads: a label (or the backspace icon) on blackBackground, corners of
// radius 10; a disabled key is dimmed and does nothing.
Rectangle {
    id: root
    property string label
    property bool isDelete: false
    property bool keyEnabled: true
    signal pressed()

    implicitWidth: 80
    implicitHeight: 56
    radius: 10
    color: keyEnabled ? KLColors.blackBackground : KLColors.withAlpha(KLColors.blackBackground, 100)

    Text {
        anchors.centerIn: parent
        visible: !root.isDelete
        text: root.label
        font: KLTextStyles.timelineBold.font
        color: root.keyEnabled ? "white" : KLColors.blackBackground
    }
    KLIcon {
        anchors.centerIn: parent
        visible: root.isDelete
        width: 26
        height: 26
        name: "backspace_outlined"
        color: root.keyEnabled ? KLColors.keyIcon : KLColors.blackBackground
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.keyEnabled
        onClicked: root.pressed()
        // A character key held long still types once on release (an unaccepted hold keeps
        // the click); the delete key deletes at once and then repeats while held.
        onPressAndHold: (mouse) => {
            if (!root.isDelete) {
                mouse.accepted = false
                return
            }
            root.pressed()
            repeatTimer.start()
        }
        onReleased: repeatTimer.stop()
        onCanceled: repeatTimer.stop()
    }
    // Holding the delete key repeats it, as a held hardware key does.
    Timer {
        id: repeatTimer
        interval: 80
        repeat: true
        onTriggered: if (root.keyEnabled) root.pressed(); else stop()
    }
}
