// The starting point of a new profile: a generic template, or a blank profile of a size.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Flickable {
    id: root
    required property var templatesState
    contentHeight: column.implicitHeight + 40
    clip: true
    ColumnLayout {
        id: column
        width: root.width
        spacing: 6
        Label {
            visible: root.templatesState.templates.length > 0
            text: "Select a Profile Template"
            color: "white"
            font.pixelSize: 22
            font.weight: Font.DemiBold
            Layout.margins: 20
        }
        Repeater {
            model: root.templatesState.templates
            delegate: RadioDelegate {
                id: templateLine
                background: KLLineBackground { control: templateLine }
                required property var modelData
                required property int index
                Layout.fillWidth: true
                Layout.preferredWidth: root.width - 40
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                checked: root.templatesState.selectedIndex === index
                contentItem: Column {
                    leftPadding: 40
                    Label {
                        text: modelData.name
                        color: "white"
                        font.pixelSize: 17
                    }
                    Label {
                        text: modelData.subtitle
                        color: "#bdbdbd"
                    }
                }
                onClicked: root.templatesState.selectTemplate(index)
            }
        }
        FormCard {
            Layout.fillWidth: true
            title: "Or Start From Scratch"
            infoText: "We suggest starting with one of the generic profiles provided. We know that doesn't cover everything though, so in the next step we'll get more detailed."
            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    Label {
                        text: "Number of Channels"
                        color: "#616161"
                    }
                    Button {
                        objectName: "numberOfChannels"
                        Layout.fillWidth: true
                        text: root.templatesState.channelCountText
                        onClicked: root.templatesState.openNewProfileSizePad(root)
                    }
                }
                RoundButton {
                    text: "\u2192"
                    onClicked: root.templatesState.createFromField()
                }
            }
        }
    }
}
