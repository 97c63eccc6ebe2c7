// The lock-out's unlock dialog: the hidden code, "Wrong code" (or the back-off's count-down)
// in a place kept for it, Cancel and Unlock. Its LockoutUnlockForm decides; the page stays
// visible behind it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Popup {
    id: dialog
    objectName: "lockoutUnlockDialog"
    font.capitalization: Font.MixedCase

    required property PlaybackLockout lockout
    property LockoutUnlockForm form: null

    modal: true
    dim: false
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(320, (parent ? parent.width : 320) - 32)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Item {}
    Material.theme: Material.Dark
    background: Rectangle {
        color: "#D1000000"
        radius: 16
        border.width: 1
        border.color: "#991F8CF9"
    }

    Component {
        id: formMaker
        LockoutUnlockForm {}
    }
    onAboutToShow: {
        if (form)
            form.destroy();
        form = formMaker.createObject(dialog, { lockout: dialog.lockout });
        codeField.text = "";
    }
    onOpened: codeField.forceActiveFocus()
    Connections {
        target: dialog.form
        function onCloseRequested() { dialog.close(); }
        function onRefocus() {
            codeField.text = "";
            codeField.forceActiveFocus();
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        RowLayout {
            spacing: 10
            LockoutLockIcon { color: "#1F8CF9" }
            Label { text: "Locked"; font.pixelSize: 20; font.bold: true; color: "white" }
        }
        Label { text: "Enter the code to unlock."; color: "#CBD3DA" }
        LockoutCodeField {
            id: codeField
            Layout.fillWidth: true
            hideDigits: true
            errorStyle: dialog.form ? dialog.form.wrongCode : false
            editor: t => dialog.form ? dialog.form.edit(t) : t
            onSubmitted: if (dialog.form) dialog.form.attempt()
        }
        Label {
            objectName: "lockout-wrong-code"
            Layout.fillWidth: true
            Layout.preferredHeight: 22
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: "#F92A1F"
            text: dialog.form ? dialog.form.message : ""
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Button {
                objectName: "lockout-unlock-cancel"
                Layout.fillWidth: true
                text: "Cancel"
                contentItem: Label { text: "Cancel"; color: "white"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Rectangle { implicitHeight: 44; radius: 10; color: "transparent"; border.width: 1; border.color: "#8A96A0" }
                onClicked: if (!dialog.form || !dialog.form.closing) dialog.close()
            }
            Button {
                objectName: "lockout-unlock-confirm"
                Layout.fillWidth: true
                text: "Unlock"
                contentItem: Label { text: parent.text; color: parent.enabled ? "white" : "#80FFFFFF"; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Rectangle { implicitHeight: 44; radius: 10; color: parent.enabled ? "#1F8CF9" : "#3A444C" }
                onClicked: if (dialog.form) dialog.form.attempt()
            }
        }
    }
}
