// "Color Wheel" / "DMX Map": a colour wheel's or DMX map's options, its name, what it paints or
// which universe it shows, and "Remove from panel". Each choice is stored at once and the sheet
// follows the stored tile. It lays out what WidgetOptionsState holds.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"

Rectangle {
    id: sheet
    objectName: "widgetOptionsSheet"
    required property WidgetOptionsState sheetState
    // The name field's text, saved by the layer when the sheet closes.
    readonly property string nameText: nameField.text

    color: "#101010"
    radius: 16
    clip: true
    implicitWidth: 560
    // The sheet ends in a small gap under its last row.
    implicitHeight: body.implicitHeight + 12
    Material.theme: Material.Dark

    // A drop-down of {label, value} choices whose rows carry their value in their name.
    component Choices: ComboBox {
        id: box
        property string rowPrefix: ""
        property var current
        textRole: "label"
        valueRole: "value"
        Layout.preferredWidth: 220
        currentIndex: {
            for (let i = 0; i < model.length; ++i)
                if (model[i].value === box.current) return i
            return 0
        }
        delegate: Component {
            ItemDelegate {
                required property var modelData
                required property int index
                objectName: box.rowPrefix + modelData.value
                width: box.width
                text: modelData.label
                highlighted: box.highlightedIndex === index
            }
        }
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 52
            color: "#1F8CF9"
            Label {
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                text: sheet.sheetState.title
                font.pixelSize: 20
                font.bold: true
                color: "white"
            }
        }
        TextField {
            id: nameField
            objectName: "widgetOptionsName"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: "Name"
            text: sheet.sheetState.name
            onAccepted: sheet.sheetState.submitName(text)
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    text: sheet.sheetState.wheel ? "Paints" : "Universe"
                    color: "white"
                    font.pixelSize: 16
                }
                Label {
                    objectName: "widgetOptionsSubtitle"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: sheet.sheetState.wheel ? sheet.sheetState.targetSubtitle
                                                 : "Channels above 0 get a bold border"
                    color: sheet.sheetState.wheel && sheet.sheetState.targetWarns ? "#FFA726"
                                                                                   : "#9E9E9E"
                }
            }
            Choices {
                objectName: "widgetTargets"
                visible: sheet.sheetState.wheel
                rowPrefix: "widgetTarget_"
                model: sheet.sheetState.targetChoices
                current: sheet.sheetState.targetValue
                onActivated: index => sheet.sheetState.chooseTarget(model[index].value)
            }
            Choices {
                objectName: "widgetUniverses"
                visible: !sheet.sheetState.wheel
                rowPrefix: "widgetUniverse_"
                model: sheet.sheetState.universeChoices
                current: sheet.sheetState.universe
                onActivated: index => sheet.sheetState.chooseUniverse(model[index].value)
            }
        }
        ItemDelegate {
            id: removeRow
            background: KLLineBackground { control: removeRow }
            objectName: "widgetOptionsRemove"
            Layout.fillWidth: true
            leftPadding: 16
            text: "Remove from panel"
            contentItem: RowLayout {
                spacing: 12
                Label { text: "\u2715"; color: "#EF5350"; font.pixelSize: 16 }
                Label { text: "Remove from panel"; color: "#EF5350"; font.pixelSize: 16 }
            }
            onClicked: sheet.sheetState.remove()
        }
    }
}
