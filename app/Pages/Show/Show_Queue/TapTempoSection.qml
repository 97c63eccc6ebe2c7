// The body of the tempo section: the tempo field, the "Apply " switch, "Reset", and the record
// button that turns into the tap pad while a recording runs.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Item {
    id: section
    required property EffectsPanelTapTempoState tempoState
    property bool landscape: false

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            TextField {
                objectName: "tempoField"
                // Twice as wide as each of the two others.
                Layout.preferredWidth: (section.width - 52) / 2
                placeholderText: "Tempo"
                text: section.tempoState.tempoText
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                rightPadding: 80
                onTextEdited: section.tempoState.setTempoText(text)
                Label {
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Avg. BPM"
                    color: "#9E9E9E"
                }
            }
            Column {
                Layout.fillWidth: true
                Label { text: "Apply "; color: "white" }
                Switch {
                    objectName: "tempoApply"
                    checked: section.tempoState.applyTempo
                    enabled: section.tempoState.canApply
                    onToggled: section.tempoState.setApply(checked)
                }
            }
            Column {
                Layout.fillWidth: true
                Label { text: "Reset"; color: "white" }
                ToolButton {
                    objectName: "tempoReset"
                    text: "\u21BB"
                    font.pixelSize: 24
                    onClicked: section.tempoState.reset()
                }
            }
        }
        Button {
            objectName: "tempoRecord"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: section.landscape ? section.width * 0.65 : section.width - 20
            Layout.preferredHeight: 70
            text: section.tempoState.recordLabel
            font.pixelSize: 16
            Material.background: section.tempoState.isRecording ? "white" : "#1F8CF9"
            Material.foreground: section.tempoState.isRecording ? "#1F8CF9" : "white"
            onPressed: section.tempoState.recordPressed()
        }
    }
}
