// The lock-out's setup dialog: explanation, the lock-all switch, the code, Cancel and Lock.
// Its LockoutSetupForm decides; `engaged` reports the lock on (the dialog has closed then).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Popup {
    id: dialog
    objectName: "lockoutSetupDialog"
    font.capitalization: Font.MixedCase

    required property PlaybackLockout lockout
    signal engaged(bool lockAll)

    property LockoutSetupForm form: null

    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(360, (parent ? parent.width : 360) - 32)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Material.theme: Material.Dark
    background: Rectangle { color: "black"; radius: 16 }
    Overlay.modal: Rectangle { color: "#8C000000" }

    Component {
        id: formMaker
        LockoutSetupForm {}
    }
    // Every opening starts with an empty field and the switch off.
    onAboutToShow: {
        if (form)
            form.destroy();
        form = formMaker.createObject(dialog, { lockout: dialog.lockout });
        codeField.text = "";
    }
    onOpened: codeField.forceActiveFocus()
    Connections {
        target: dialog.form
        function onEngaged(lockAll) {
            dialog.close();
            dialog.engaged(lockAll);
        }
    }

    contentItem: ColumnLayout {
        spacing: 14
        RowLayout {
            spacing: 10
            LockoutLockIcon { color: "#1F8CF9"; outline: true }
            Label { text: "Lock Out"; font.pixelSize: 20; font.bold: true; color: "white" }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: "#CBD3DA"
            text: "Hides editing and blocks leaving this page until the code is entered. Closing the app clears the lock."
        }
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: "Lock all playback control"; color: "white"; font.bold: true }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: "#CBD3DA"
                    text: dialog.form ? dialog.form.lockAllSubtitle : ""
                }
            }
            Switch {
                objectName: "lockout-lock-all-switch"
                focusPolicy: Qt.NoFocus // the code field keeps the keyboard
                checked: dialog.form ? dialog.form.lockAll : false
                onToggled: if (dialog.form) dialog.form.lockAll = checked
            }
        }
        Label { text: "4-digit code"; color: "white" }
        LockoutCodeField {
            id: codeField
            Layout.fillWidth: true
            editor: t => dialog.form ? dialog.form.edit(t) : t
            onSubmitted: if (dialog.form) dialog.form.submit()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Button {
                objectName: "lockout-setup-cancel"
                Layout.fillWidth: true
                text: "Cancel"
                contentItem: Label { text: "Cancel"; color: "white"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Rectangle { implicitHeight: 44; radius: 10; color: "transparent"; border.width: 1; border.color: "#8A96A0" }
                onClicked: dialog.close()
            }
            Button {
                objectName: "lockout-setup-confirm"
                Layout.fillWidth: true
                text: "Lock"
                contentItem: Label { text: parent.text; color: parent.enabled ? "white" : "#80FFFFFF"; font.bold: true; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Rectangle { implicitHeight: 44; radius: 10; color: parent.enabled ? "#1F8CF9" : "#3A444C" }
                enabled: dialog.form ? dialog.form.canLock : false
                onClicked: dialog.form.submit()
            }
        }
    }
}
