// The lock-out around a playback page: the page (its children), the lock-all overlay above it
// while lock-all is on, and the setup and unlock dialogs. The page calls lockControl() from
// its lock button and back() from its back button; the lock-out's unlockRequested (a touch on
// a locked page, the menu button) opens the unlock dialog, one at a time.
import QtQuick
import Kelvora 1.0

Item {
    id: shell
    objectName: "lockoutShell"

    required property PlaybackLockout lockout
    default property alias content: holder.data
    readonly property bool locked: lockout ? lockout.locked : false
    readonly property bool lockAll: lockout ? lockout.lockAll : false

    Item {
        id: holder
        anchors.fill: parent
        Accessible.ignored: shell.lockAll
    }
    LockoutOverlay {
        id: overlay
        anchors.fill: parent
        visible: shell.lockAll
        onTriggered: shell.lockout.requestUnlock()
    }
    LockoutSetupDialog {
        id: setupDialog
        lockout: shell.lockout
        onEngaged: all => {
            if (all)
                overlay.forceActiveFocus();
        }
        onClosed: Qt.callLater(shell.giveBackFocus)
    }
    LockoutUnlockDialog {
        id: unlockDialog
        lockout: shell.lockout
        onClosed: {
            shell.lockout.releaseDialog();
            Qt.callLater(shell.giveBackFocus);
        }
    }
    Connections {
        target: shell.lockout
        function onUnlockRequested() { shell.openUnlock(); }
    }

    // What held the keyboard before a dialog opened. A closing dialog leaves the focus on the
    // window itself, which would silence the page's cue keys while it is locked and take the
    // keys from the lock-all overlay.
    property Item focusBeforeDialog: null
    function giveBackFocus() {
        if (lockAll)
            overlay.forceActiveFocus();
        else if (focusBeforeDialog && focusBeforeDialog.visible && !isInOverlay(focusBeforeDialog))
            focusBeforeDialog.forceActiveFocus();
        else
            shell.forceActiveFocus();
        focusBeforeDialog = null;
    }
    function isInOverlay(item) {
        for (let i = item; i; i = i.parent) {
            if (i === overlay)
                return true;
        }
        return false;
    }
    function rememberFocus() {
        const w = shell.Window.window;
        focusBeforeDialog = w ? w.activeFocusItem : null;
    }

    // The unlock dialog, unless one is open; false when none was opened.
    function openUnlock() {
        if (!lockout || !lockout.claimDialog())
            return false;
        rememberFocus();
        unlockDialog.open();
        return true;
    }
    function openSetup() {
        rememberFocus();
        setupDialog.open();
    }
    // The page's lock control: unlock while locked, set a code otherwise.
    function lockControl() {
        if (locked)
            lockout.requestUnlock();
        else
            openSetup();
    }
    Component.onDestruction: if (unlockDialog.opened) lockout.releaseDialog()
}
