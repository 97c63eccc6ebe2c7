// The lock-all layer over a playback page: a light scrim that takes every pointer event and
// key, with "Locked. Tap to unlock" near the bottom. A tap, a long press, Space, Enter or
// the keypad's Enter asks for the unlock dialog; every other key is swallowed.
import QtQuick
import QtQuick.Controls

FocusScope {
    id: overlay
    objectName: "lockout-overlay"
    signal triggered()

    Rectangle {
        anchors.fill: parent
        color: "#1F000000"
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onClicked: overlay.triggered()
        onPressAndHold: overlay.triggered()
        onWheel: wheel => wheel.accepted = true
    }
    Item {
        id: keys
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => {
            event.accepted = true;
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                overlay.triggered();
        }
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        height: 36
        width: pill.implicitWidth + 32
        radius: 18
        color: "#CC000000"
        Row {
            id: pill
            anchors.centerIn: parent
            spacing: 8
            LockoutLockIcon { width: 12; height: 14; anchors.verticalCenter: parent.verticalCenter }
            Label { text: "Locked. Tap to unlock"; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        }
    }
    onVisibleChanged: if (visible) keys.forceActiveFocus()
}
