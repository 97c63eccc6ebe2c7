// The sign-in page under the route "login": a card with the mode switch (Login / Sign Up),
// the e-mail and password fields, the confirm-password field or the forgot-password link,
// the terms box and the submit button; the terms and privacy links below it. Everything it
// shows and does comes from its AuthorizationPageState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../Common"

Item {
    id: page
    objectName: "loginPage"

    property AuthorizationPageState pageState: ownState

    AuthorizationPageState {
        id: ownState
    }

    Material.theme: Material.Dark
    Material.accent: KLColors.blue

    // The background's hue runs from 1 to 255 and back over 5 s each way, for as long as the
    // page is shown.
    property real hue: 1
    SequentialAnimation on hue {
        loops: Animation.Infinite
        running: page.visible
        NumberAnimation {
            from: 1
            to: 255
            duration: 5000
            easing.type: Easing.InSine
        }
        NumberAnimation {
            from: 255
            to: 1
            duration: 5000
            easing.type: Easing.InSine
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.hsla(page.hue / 360, 1, 0.2, 1)
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: Qt.rgba(0, 0, 0, 0.15)
                }
                GradientStop {
                    position: 1
                    color: Qt.rgba(0, 0, 0, 0.55)
                }
            }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(500, page.width - 48)
        spacing: 16

        Pane {
            id: card
            objectName: "loginCard"
            Layout.fillWidth: true
            Material.theme: Material.Light
            Material.background: "white"
            padding: 28

            ColumnLayout {
                width: parent.width
                spacing: 6

                // 1. The mode switch with its sliding underline.
                Item {
                    id: modeSwitch
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44

                    Row {
                        id: labels
                        width: parent.width
                        height: 36
                        Repeater {
                            model: ["Login", "Sign Up"]
                            delegate: Label {
                                required property string modelData
                                required property int index
                                objectName: index === 0 ? "loginModeLabel" : "signUpModeLabel"
                                width: labels.width / 2
                                height: labels.height
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: modelData
                                readonly property bool current: (index === 1) === page.pageState.signUpMode
                                color: current ? KLTextStyles.generalCyanText.color : KLTextStyles.generalText.color
                                font.pixelSize: 16
                                font.bold: true
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: index === 0 ? page.pageState.tapLogin() : page.pageState.tapSignUp()
                                }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "modeUnderline"
                        y: labels.height + 2
                        width: modeSwitch.width / 2
                        height: 3
                        radius: 1.5
                        color: KLTextStyles.generalCyanText.color
                        x: page.pageState.signUpMode ? width : 0
                        Behavior on x {
                            NumberAnimation {
                                duration: 300
                                easing.type: Easing.InOutBack
                            }
                        }
                    }
                }

                // 2. E-mail.
                Label {
                    text: "Email Address"
                    font.pixelSize: 13
                    color: "#5f6b76"
                    Layout.topMargin: 10
                }
                TextField {
                    id: emailField
                    objectName: "emailField"
                    Layout.fillWidth: true
                    enabled: !page.pageState.busy
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    text: page.pageState.email
                    onTextEdited: {
                        page.pageState.email = text;
                        if (text !== page.pageState.email)
                            text = page.pageState.email;
                    }
                    onAccepted: passwordField.forceActiveFocus()
                }
                FieldError {
                    objectName: "emailError"
                    text: page.pageState.emailError
                }

                // 3. Password.
                Label {
                    text: "Password"
                    font.pixelSize: 13
                    color: "#5f6b76"
                }
                TextField {
                    id: passwordField
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    enabled: !page.pageState.busy
                    echoMode: TextInput.Password
                    text: page.pageState.password
                    onTextEdited: page.pageState.password = text
                    onAccepted: page.pageState.signUpMode ? confirmField.forceActiveFocus() : page.pageState.submit()
                }
                FieldError {
                    objectName: "passwordError"
                    text: page.pageState.passwordError
                }

                // 4. The 70 px slot: confirmation in sign-up mode, else the reset link.
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 86

                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 2
                        opacity: page.pageState.signUpMode ? 1 : 0
                        visible: opacity > 0
                        Behavior on opacity {
                            NumberAnimation {
                                duration: 300
                                easing.type: Easing.InSine
                            }
                        }
                        Label {
                            text: "Confirm Password"
                            font.pixelSize: 13
                            color: "#5f6b76"
                        }
                        TextField {
                            id: confirmField
                            objectName: "confirmField"
                            Layout.fillWidth: true
                            enabled: page.pageState.signUpMode && !page.pageState.busy
                            echoMode: TextInput.Password
                            text: page.pageState.confirmPassword
                            onTextEdited: page.pageState.confirmPassword = text
                            onAccepted: page.pageState.submit()
                        }
                        FieldError {
                            objectName: "confirmError"
                            text: page.pageState.confirmError
                        }
                    }

                    Label {
                        objectName: "forgotLink"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.pageState.forgotText
                        color: KLColors.blue
                        font.pixelSize: 14
                        opacity: page.pageState.signUpMode ? 0 : 1
                        visible: opacity > 0
                        Behavior on opacity {
                            NumberAnimation {
                                duration: 300
                                easing.type: Easing.InSine
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: page.pageState.openResetDialog()
                        }
                    }
                }

                // 5. Terms.
                CheckBox {
                    objectName: "termsBox"
                    text: "I agree to the terms & conditions."
                    checked: page.pageState.termsAccepted
                    onToggled: page.pageState.termsAccepted = checked
                    Layout.leftMargin: -8
                }
            }
        }

        // The submit button, or the loading ring while busy.
        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 76
            Layout.preferredHeight: 76

            RoundButton {
                objectName: "submitButton"
                anchors.centerIn: parent
                width: 64
                height: 64
                visible: !page.pageState.busy
                highlighted: true
                text: "\u2192"
                font.pixelSize: 26
                onClicked: page.pageState.submit()
            }
            LoadingBar {
                objectName: "loginBusy"
                anchors.centerIn: parent
                visible: page.pageState.busy
                ringSize: 36
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 24
            Button {
                objectName: "termsButton"
                flat: true
                text: "Terms of Use"
                onClicked: page.pageState.openTerms()
            }
            Button {
                objectName: "privacyButton"
                flat: true
                text: "Privacy Policy"
                onClicked: page.pageState.openPrivacy()
            }
        }
    }

    // The password-reset dialog: a tap outside does not close it. Each dialog is made the
    // first time it opens, not with the page: most visits open neither, and a dialog with its
    // fields and buttons costs the page's first frame and its memory as much as the card does.
    // Once made it stays, so that it closes with its own transition.
    Loader {
        objectName: "resetDialogLoader"
        anchors.fill: parent
        active: page.pageState.resetDialogOpen || status === Loader.Ready
        sourceComponent: resetDialogComponent
    }
    Component {
        id: resetDialogComponent
        Dialog {
            font.capitalization: Font.MixedCase
            // The dark scrim of every dialog (the style's own is light in the dark theme).
            Overlay.modal: Rectangle { color: KLColors.modalVeil }
            objectName: "resetDialog"
            anchors.centerIn: parent
            width: Math.min(440, page.width - 48)
            modal: true
            closePolicy: Popup.NoAutoClose
            title: "Reset Password"
            visible: page.pageState.resetDialogOpen
            onRejected: page.pageState.cancelReset()

            ColumnLayout {
                width: parent.width
                spacing: 8
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "You will be sent an email with instructions to reset your password. "
                }
                TextField {
                    objectName: "resetEmailField"
                    Layout.fillWidth: true
                    placeholderText: "Email Address"
                    enabled: !page.pageState.busy
                    text: page.pageState.resetEmail
                    onTextEdited: page.pageState.resetEmail = text
                }
                FieldError {
                    objectName: "resetEmailError"
                    text: page.pageState.resetEmailError
                }
            }
            footer: DialogButtonBox {
                Button {
                    text: "Cancel"
                    flat: true
                    onClicked: page.pageState.cancelReset()
                }
                Button {
                    objectName: "resetButton"
                    text: "Reset"
                    flat: true
                    onClicked: page.pageState.submitReset()
                }
            }
        }
    }

    // The error dialog.
    Loader {
        objectName: "errorDialogLoader"
        anchors.fill: parent
        active: page.pageState.dialogVisible || status === Loader.Ready
        sourceComponent: errorDialogComponent
    }
    Component {
        id: errorDialogComponent
        Dialog {
            font.capitalization: Font.MixedCase
            // The dark scrim of every dialog (the style's own is light in the dark theme).
            Overlay.modal: Rectangle { color: KLColors.modalVeil }
            objectName: "errorDialog"
            anchors.centerIn: parent
            width: Math.min(440, page.width - 48)
            modal: true
            closePolicy: Popup.NoAutoClose
            title: page.pageState.dialogTitle
            visible: page.pageState.dialogVisible
            Label {
                objectName: "errorDialogText"
                width: parent.width
                wrapMode: Text.Wrap
                text: page.pageState.dialogText
            }
            footer: DialogButtonBox {
                Button {
                    text: "Okay"
                    flat: true
                    onClicked: page.pageState.closeDialog()
                }
            }
        }
    }

    component FieldError: Label {
        Layout.fillWidth: true
        visible: text.length > 0
        color: "#d32f2f"
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
