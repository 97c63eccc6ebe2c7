// The lock-out's 4-digit code field, shared by both dialogs: digits only (the form keeps at
// most 4), shown in the clear or as "●", red in the error style.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

TextField {
    id: field
    objectName: "lockout-code-field"

    property bool hideDigits: false
    property bool errorStyle: false
    // The form's edit(): given the typed text, answers the text the field keeps.
    property var editor: null
    signal submitted()

    focus: true
    horizontalAlignment: TextInput.AlignHCenter
    font.pixelSize: 32
    font.letterSpacing: 18
    color: "white"
    placeholderText: "••••"
    placeholderTextColor: "#55FFFFFF"
    echoMode: hideDigits ? TextInput.Password : TextInput.Normal
    passwordCharacter: "●"
    passwordMaskDelay: 0
    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    maximumLength: 8
    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
    EnterKey.type: Qt.EnterKeyDone
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    background: Rectangle {
        radius: 10
        color: "#1E262C"
        border.width: field.activeFocus ? 2 : 1.5
        border.color: field.errorStyle ? "#F92A1F" : (field.activeFocus ? "#1F8CF9" : "#5F6B75")
    }
    onTextEdited: {
        if (!editor)
            return;
        const kept = editor(text);
        if (kept !== text)
            text = kept;
    }
    onAccepted: submitted()
    Component.onCompleted: forceActiveFocus()
}
