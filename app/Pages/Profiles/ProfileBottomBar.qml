// The purple bar under the profile pages: "Back" (optional) and the step's main button.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: root
    property bool showBack: true
    property bool backEnabled: false
    property string mainText: "Next"
    property bool mainEnabled: true
    property bool busy: false
    signal backPressed
    signal mainPressed

    height: 100
    color: KLColors.purple
    RowLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 20
        Button {
            objectName: "backButton"
            visible: root.showBack
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: "Back"
            enabled: root.backEnabled
            flat: !root.backEnabled
            opacity: root.backEnabled ? 1 : 0.5
            onClicked: root.backPressed()
        }
        Button {
            objectName: "mainButton"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: root.busy ? "" : root.mainText
            enabled: root.mainEnabled && !root.busy
            highlighted: true
            onClicked: root.mainPressed()
            BusyIndicator {
                anchors.centerIn: parent
                visible: root.busy
                running: visible
                height: parent.height * 0.7
                width: height
            }
        }
    }
}
