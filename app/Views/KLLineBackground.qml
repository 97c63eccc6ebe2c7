import QtQuick
import QtQuick.Controls.Material
import QtQuick.Templates as T

// The background of a wide line (a list line, a menu row, a tool button across a bar): clear at
// rest, or the list's highlight when highlighted, with a flat tint while it is hovered or
// pressed, in place of the style's ripple. The ripple draws its highlight as a circle as wide as
// the line's diagonal, and the software renderer (the one used where there is no GPU) keeps that
// circle as a square image from the line's first frame, at rest too: 6 MB for a line 1256 px
// wide, for as long as it exists. Small controls and buttons with rounded corners (whose ripple
// is clipped to them) keep the ripple.
//   ItemDelegate { id: line; background: KLLineBackground { control: line } }
Rectangle {
    id: root
    // Whose press and hover the tint follows.
    required property T.AbstractButton control
    // A highlighted delegate or menu row shows the list's highlight, as the style draws it.
    readonly property bool highlighted: control.highlighted === true
    property color restColor: highlighted ? control.Material.listHighlightColor : "transparent"
    // On a light ground (the light theme, or a light popup in the dark one) the tint darkens.
    property bool onLight: control.Material.theme === Material.Light
    property color hoverTint: onLight ? "#14000000" : "#14FFFFFF"
    property color pressTint: onLight ? "#33000000" : "#33FFFFFF"
    readonly property color tint: !control.enabled ? "transparent"
                                  : control.down ? pressTint
                                  : control.hovered ? hoverTint : "transparent"

    // The sizes the style gives the backgrounds it replaces (delegates, menu rows, tool buttons).
    implicitWidth: control.Material.touchTarget
    implicitHeight: control.Material.delegateHeight
    // The tint laid over the rest colour; Qt.tint mixes unpremultiplied colours, which over a
    // clear line would give a grey rather than the tint.
    color: tint.a === 0 ? restColor : restColor.a === 0 ? tint : Qt.tint(restColor, tint)
}
