// A text field drawn by a theme's input decoration (KLThemes): an underline in the enabled
// border's colour, in the focused border's colour while it has the focus. The application's
// fields use the main theme; a dark form page passes KLThemes.darkFormTheme.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

TextField {
    id: field
    property var theme: KLThemes.mainTheme
    readonly property var border: activeFocus ? theme.inputDecoration.focusedBorder : theme.inputDecoration.enabledBorder
    readonly property color underlineColor: border.color

    Material.accent: theme.inputDecoration.focusedBorder.color
    background: Item {
        implicitWidth: 120
        Rectangle {
            objectName: "themedUnderline"
            y: parent.height - height - field.bottomPadding / 2
            width: parent.width
            height: field.activeFocus ? 2 : 1
            color: field.underlineColor
        }
    }
}
