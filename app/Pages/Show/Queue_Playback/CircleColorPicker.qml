// The HSL colour wheel: a hue ring with its thumb, the colour in the middle and, unless
// wheel-only, saturation and lightness sliders, a hex field and (unless no-palette) a palette.
// It lays out what CircleColorPickerState holds and passes the user's changes on.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"

ColumnLayout {
    id: picker
    property real size: 200
    property real ringWidth: 10
    property real thumbSize: 26
    property color initialColor: "#1F8CF9"
    property real hueInput: NaN
    property bool wheelOnly: false
    property bool noPalette: false
    property bool showHex: true
    property bool interactive: true
    readonly property alias pickerState: st
    readonly property color color: st.color

    signal colorPicked(real hue, real saturation, real lightness)
    signal saturationPicked(real saturation)
    signal lightnessPicked(real lightness)
    // A tap on the ring while the picker is not interactive (MIDI learn uses it).
    signal tapped()

    spacing: 8
    Material.theme: Material.Dark

    CircleColorPickerState {
        id: st
        initialColor: picker.initialColor
        hueInput: picker.hueInput
        onColorPicked: (h, s, l) => picker.colorPicked(h, s, l)
        onSaturationPicked: s => picker.saturationPicked(s)
        onLightnessPicked: l => picker.lightnessPicked(l)
    }

    Item {
        id: wheel
        objectName: "colorPickerWheel"
        Layout.preferredWidth: picker.size
        Layout.preferredHeight: picker.size
        Layout.alignment: Qt.AlignHCenter

        Canvas {
            id: ring
            anchors.fill: parent
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const r = width / 2 - picker.thumbSize / 2
                const grad = ctx.createConicalGradient(width / 2, height / 2, 0)
                for (let i = 0; i <= 12; ++i)
                    grad.addColorStop(i / 12, Qt.hsla(i / 12, 1, 0.5, 1))
                ctx.lineWidth = picker.ringWidth
                ctx.strokeStyle = grad
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
                ctx.stroke()
            }
            onWidthChanged: requestPaint()
        }
        // The colour itself, in the middle of the ring.
        Rectangle {
            objectName: "colorPickerPreview"
            anchors.centerIn: parent
            width: Math.max(0, parent.width - picker.thumbSize * 2 - picker.ringWidth)
            height: width
            radius: width / 2
            color: st.color
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.2)
        }
        Rectangle {
            id: thumb
            objectName: "colorPickerThumb"
            readonly property real r: wheel.width / 2 - picker.thumbSize / 2
            width: picker.thumbSize
            height: width
            radius: width / 2
            x: wheel.width / 2 + r * Math.cos(st.hue * Math.PI / 180) - width / 2
            y: wheel.height / 2 - r * Math.sin(st.hue * Math.PI / 180) - height / 2
            color: Qt.hsla(st.hue / 360, 1, 0.5, 1)
            border.width: 3
            border.color: "white"
        }
        MouseArea {
            anchors.fill: parent
            preventStealing: picker.interactive
            onPressed: function(m) {
                if (picker.interactive) st.pickAt(m.x, m.y, wheel.width)
                else picker.tapped()
            }
            onPositionChanged: function(m) { if (pressed && picker.interactive) st.pickAt(m.x, m.y, wheel.width) }
        }
    }

    ColumnLayout {
        visible: !picker.wheelOnly
        spacing: 0
        Layout.fillWidth: true
        Label { text: "Saturation"; color: "#BDBDBD"; font.pixelSize: 11 }
        Slider {
            objectName: "colorPickerSaturation"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: st.saturation
            enabled: picker.interactive
            onMoved: st.setSaturation(value)
        }
        Label { text: "Lightness"; color: "#BDBDBD"; font.pixelSize: 11 }
        Slider {
            objectName: "colorPickerLightness"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: st.lightness
            enabled: picker.interactive
            onMoved: st.setLightness(value)
        }
        TextField {
            objectName: "colorPickerHex"
            visible: picker.showHex
            Layout.fillWidth: true
            placeholderText: "Hex"
            text: st.hex
            enabled: picker.interactive
            inputMethodHints: Qt.ImhNoPredictiveText
            onAccepted: if (!st.setHex(text)) text = st.hex
        }
    }

    ColorPaletteGrid {
        objectName: "colorPickerPalette"
        visible: !picker.wheelOnly && !picker.noPalette
        swatches: st.palette
        swatchNamePrefix: "colorPickerSwatch_"
        interactive: picker.interactive
        onSwatchTapped: (index, swatch) => st.pickColor(swatch)
    }
}
