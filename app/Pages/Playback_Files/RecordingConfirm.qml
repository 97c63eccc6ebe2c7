// The confirmation of the recording pages: a title, a text, "Cancel" (closes) and an action
// button that closes and then runs what ask() was given.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Popup {
    id: confirm
    objectName: "recordingConfirm"
    font.capitalization: Font.MixedCase
    property string title: ""
    property string text: ""
    property string actionLabel: "YUP!"
    property var onAction: null
    function ask(title, text, action, label) {
        confirm.title = title;
        confirm.text = text;
        confirm.onAction = action;
        confirm.actionLabel = label === undefined ? "YUP!" : label;
        confirm.open();
    }
    modal: true
    Overlay.modal: Rectangle { color: KLColors.modalVeil }
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: Math.min(520, (parent ? parent.width : 520) - 48)
    padding: 24
    background: Rectangle { radius: 14; color: RecordingStyle.primaryColor }
    contentItem: ColumnLayout {
        spacing: 16
        Label { text: confirm.title; color: "white"; font.bold: true; font.pixelSize: 20 }
        Label { text: confirm.text; color: "white"; wrapMode: Text.WordWrap; Layout.fillWidth: true }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "confirmCancel"
                text: "Cancel"
                flat: true
                onClicked: confirm.close()
            }
            Button {
                id: confirmActionButton
                objectName: "confirmAction"
                text: confirm.actionLabel
                contentItem: Label {
                    text: confirmActionButton.text
                    color: RecordingStyle.primaryColor
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { radius: 8; color: "white"; implicitWidth: 88; implicitHeight: 40 }
                onClicked: {
                    const action = confirm.onAction;
                    confirm.close();
                    if (action) action();
                }
            }
        }
    }
}
