// A show button's playback section: the play mode, what happens at the end, what a press does
// in step mode and the step length. It shows what it is given and passes each choice on; the
// options sheet and the MIDI learn drawer both use it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../../../Views"

ColumnLayout {
    id: options
    property string playMode: "once"
    property bool endHold: false
    property bool stepJump: true
    property string stepText: ""
    property int frameTimeMs: 1000
    property string playbackSubtitle: ""
    property string endSubtitle: ""
    property string stepSubtitle: ""
    property string lengthSubtitle: ""
    readonly property bool showsEnd: playMode === "once" || playMode === "step"

    signal modeChosen(string mode)
    signal endHoldChosen(bool hold)
    signal stepJumpChosen(bool jump)
    signal stepLengthSubmitted(string text)

    spacing: 4
    Material.theme: Material.Dark

    // The shared choice chip, a touch taller to be an easy target on the sheet.
    component Chip: KLChoiceChip {
        implicitHeight: 36
    }
    component Heading: ColumnLayout {
        property alias title: t.text
        property alias subtitle: st.text
        spacing: 0
        Layout.fillWidth: true
        Layout.topMargin: 6
        Label { id: t; font.bold: true; color: "white" }
        Label { id: st; color: "#9E9E9E"; wrapMode: Text.WordWrap; Layout.fillWidth: true }
    }

    Heading { title: "Playback"; subtitle: options.playbackSubtitle }
    RowLayout {
        spacing: 6
        Repeater {
            model: [["Once", "once"], ["Loop", "loop"], ["Bounce", "bounce"], ["Step", "step"]]
            delegate: Chip {
                required property var modelData
                objectName: "showMode_" + modelData[1]
                label: modelData[0]
                selected: options.playMode === modelData[1]
                onTapped: options.modeChosen(modelData[1])
            }
        }
    }
    Heading {
        visible: options.showsEnd
        title: "At the end"
        subtitle: options.endSubtitle
    }
    RowLayout {
        visible: options.showsEnd
        spacing: 6
        Chip {
            objectName: "showEndHold"
            label: "Hold"
            selected: options.endHold
            onTapped: options.endHoldChosen(true)
        }
        Chip {
            objectName: "showEndBlackout"
            label: "Blackout"
            selected: !options.endHold
            onTapped: options.endHoldChosen(false)
        }
    }
    Heading {
        visible: options.playMode === "step"
        title: "On each press"
        subtitle: options.stepSubtitle
    }
    RowLayout {
        visible: options.playMode === "step"
        spacing: 6
        Chip {
            objectName: "showStepJump"
            label: "Jump"
            selected: options.stepJump
            onTapped: options.stepJumpChosen(true)
        }
        Chip {
            objectName: "showStepPlay"
            label: "Play"
            selected: !options.stepJump
            onTapped: options.stepJumpChosen(false)
        }
    }
    Heading {
        visible: options.playMode === "step"
        title: "Step length"
        subtitle: options.lengthSubtitle
    }
    RowLayout {
        visible: options.playMode === "step"
        TextField {
            objectName: "showStepLength"
            Layout.preferredWidth: 160
            text: options.stepText
            placeholderText: String(options.frameTimeMs)
            inputMethodHints: Qt.ImhDigitsOnly
            onAccepted: options.stepLengthSubmitted(text)
        }
        Label { text: "ms"; color: "#9E9E9E" }
    }
}
