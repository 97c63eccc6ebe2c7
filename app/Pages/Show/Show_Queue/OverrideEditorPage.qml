// The override editor: the header with the name and the save actions, the options (target,
// kind, style, inhibitor) and, below, the hosted editor body with one fader per channel. It
// only lays out and binds: the frame's state builds, checks and answers.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"
import "../Building_Block_Forms"

Item {
    id: page
    objectName: "overrideEditorPage"

    required property EffectsPanelFormWrapperState pageState
    readonly property bool landscape: width > height
    readonly property color blue: "#1F8CF9"

    Material.theme: Material.Dark
    Material.accent: blue

    Rectangle {
        anchors.fill: parent
        color: "#121212"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: back, the name, the actions.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            color: page.blue
            ToolButton {
                objectName: "overrideEditorBack"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2039"
                font.pixelSize: 28
                onClicked: if (page.pageState.back()) saveDialog.open()
            }
            TextField {
                id: nameField
                objectName: "overrideName"
                anchors.centerIn: parent
                width: Math.min(420, parent.width * 0.4)
                placeholderText: "Effect Name"
                text: page.pageState.name
                color: "white"
                inputMethodHints: Qt.ImhNoPredictiveText
                onTextEdited: page.pageState.name = text
                onPressed: {
                    page.pageState.nameTapped()
                    selectAll()
                }
                onAccepted: page.pageState.save()
            }
            Label {
                objectName: "overrideNameError"
                anchors.top: nameField.bottom
                anchors.horizontalCenter: nameField.horizontalCenter
                visible: page.pageState.nameError !== ""
                text: page.pageState.nameError
                color: "#FFCDD2"
                font.pixelSize: 12
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                ToolButton {
                    objectName: "overrideSavePreset"
                    visible: page.landscape
                    text: "\u2606"
                    ToolTip.text: "Save as preset"
                    ToolTip.visible: hovered
                    onClicked: page.pageState.saveAsPreset()
                }
                Button {
                    objectName: "overrideSave"
                    visible: page.landscape
                    text: "\u2713 Save"
                    flat: true
                    Material.foreground: "white"
                    onClicked: page.pageState.save()
                }
                ToolButton {
                    text: "?"
                    font.pixelSize: 20
                }
            }
        }

        // The options.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: page.landscape ? 190 : 260
            color: "#1A1A1A"
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                RowLayout {
                    spacing: 12
                    Label {
                        text: "Apply to: "
                        color: "white"
                        font.pixelSize: 16
                    }
                    ComboBox {
                        objectName: "overrideTarget"
                        Layout.preferredWidth: 320
                        model: page.pageState.targets
                        textRole: "label"
                        valueRole: "key"
                        currentIndex: {
                            var t = page.pageState.targets
                            for (var i = 0; i < t.length; ++i)
                                if (t[i].key === page.pageState.targetKey) return i
                            return -1
                        }
                        delegate: ItemDelegate {
                            required property var modelData
                            width: ListView.view ? ListView.view.width : 320
                            text: (modelData.group ? "\u2630  " : "\u25C9  ") + modelData.label
                        }
                        onActivated: function(i) { page.pageState.pickTarget(page.pageState.targets[i].key) }
                    }
                }
                RowLayout {
                    spacing: page.landscape ? 30 : 4
                    Row {
                        spacing: 0
                        Button {
                            objectName: "kindFader"
                            text: "Fader"
                            checkable: true
                            checked: page.pageState.isFader
                            highlighted: checked
                            onClicked: page.pageState.setKind(true)
                        }
                        Button {
                            objectName: "kindButton"
                            text: "Button"
                            checkable: true
                            checked: !page.pageState.isFader
                            highlighted: checked
                            onClicked: page.pageState.setKind(false)
                        }
                    }
                    Column {
                        spacing: 4
                        Label { text: "Style: "; color: "white" }
                        Rectangle {
                            objectName: "overrideStyle"
                            width: 52
                            height: 52
                            radius: 12
                            color: "#2C2C2C"
                            border.color: page.pageState.styleColor
                            border.width: 2
                            Label {
                                anchors.centerIn: parent
                                text: page.pageState.styleIcon
                                color: page.pageState.styleColor
                                font.pixelSize: 24
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: {
                                    page.pageState.openStylePicker()
                                    styleDialog.open()
                                }
                            }
                        }
                    }
                    Column {
                        spacing: 4
                        Label { text: "Inhibitor: "; color: "white" }
                        Switch {
                            objectName: "overrideInhibitor"
                            checked: page.pageState.inhibit
                            onToggled: page.pageState.setInhibit(checked)
                        }
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            color: "#0E2A44"
            Label {
                anchors.centerIn: parent
                text: "Effect Options"
                color: "white"
                font.pixelSize: 15
            }
        }

        // The hosted body: the sliders scene editor's faders over the target.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            SlidersEditorView {
                id: sliders
                anchors.fill: parent
                body: page.pageState.body.sliders
            }
            Label {
                anchors.centerIn: parent
                visible: !page.pageState.body.sliders.hasChannels
                text: "Pick a fixture or a group to set its channels."
                color: "#9E9E9E"
            }
        }

        // Portrait: the save buttons at the bottom.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: page.landscape ? 0 : 76
            visible: !page.landscape
            color: "black"
            Row {
                anchors.centerIn: parent
                spacing: 16
                Button {
                    text: "\u2606 Save Preset"
                    onClicked: page.pageState.saveAsPreset()
                }
                Button {
                    text: "\u2713 " + page.pageState.saveLabel
                    Material.background: page.blue
                    onClicked: page.pageState.save()
                }
            }
        }
    }

    Dialog {
        id: saveDialog
        objectName: "saveDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Save?"
        Label {
            text: "Would you like to save panel?"
            color: "white"
        }
        footer: DialogButtonBox {
            Button {
                objectName: "saveDialogNope"
                text: "Nope"
                flat: true
                onClicked: {
                    saveDialog.close()
                    page.pageState.saveDialogNope()
                }
            }
            Button {
                objectName: "saveDialogYep"
                text: "Yep"
                flat: true
                onClicked: if (page.pageState.saveDialogYep()) saveDialog.close()
            }
        }
    }

    StylePickerDialog {
        id: styleDialog
        pickerState: page.pageState.stylePicker
        onSaved: page.pageState.saveStyle()
        onCancelled: page.pageState.cancelStyle()
    }
}
