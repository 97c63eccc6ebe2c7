// The override and cue editor: the header with the name and the save actions, the options
// (target, kind, style, inhibitor; in cue mode the category, solo, flash and fades) and, below,
// the hosted editor body: the sliders scene editor's faders for an override, the host's own
// component (`bodyComponent`) for a cue. It only lays out and binds: the frame's state builds,
// checks and answers.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"
import "../../Help"
import "../Building_Block_Forms"

Item {
    id: page
    objectName: "overrideEditorPage"

    required property EffectsPanelFormWrapperState pageState
    // The hosted body; none: the sliders scene editor's faders of an override.
    property Component bodyComponent: null
    readonly property bool landscape: width > height
    readonly property color blue: "#1F8CF9"
    readonly property bool cueBar: pageState.cueMode && !pageState.isFader
    readonly property int optionsHeight: (landscape ? 190 : 260) + (cueBar ? 90 : 0)
    // The options fold away under their bar, leaving the body the whole page.
    property bool optionsCollapsed: false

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
                    objectName: "editorHelp"
                    text: "?"
                    font.pixelSize: 20
                    onClicked: help.controller.show(page.pageState.helpName, false, true)
                }
                ToolButton {
                    objectName: "cueDelete"
                    visible: page.pageState.canDelete
                    text: "\u2716"
                    font.pixelSize: 20
                    onClicked: deleteDialog.open()
                }
            }
        }

        // The options.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: page.optionsCollapsed ? 0 : page.optionsHeight
            visible: !page.optionsCollapsed
            clip: true
            color: "#1A1A1A"
            Behavior on Layout.preferredHeight {
                NumberAnimation { duration: 200; easing.type: Easing.InCubic }
            }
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
                            id: targetLine
                            background: KLLineBackground { control: targetLine }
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
                    Loader {
                        active: page.pageState.cueMode && page.landscape
                        sourceComponent: categoryField
                    }
                }
                Loader {
                    active: page.pageState.cueMode && !page.landscape
                    sourceComponent: categoryField
                }
                // Cue mode, kinds other than Fader: solo, flash and the fades.
                Flickable {
                    objectName: "cueOptionBar"
                    visible: page.cueBar
                    Layout.fillWidth: true
                    Layout.preferredHeight: page.cueBar ? 90 : 0
                    contentWidth: cueRow.width
                    clip: true
                    flickableDirection: Flickable.HorizontalFlick
                    Row {
                        id: cueRow
                        height: parent.height
                        spacing: 24
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            Label {
                                text: "Solo Mode: "
                                color: "white"
                                anchors.verticalCenter: parent.verticalCenter
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: page.pageState.soloMode = !page.pageState.soloMode
                                }
                            }
                            Switch {
                                objectName: "cueSoloMode"
                                checked: page.pageState.soloMode
                                onToggled: page.pageState.soloMode = checked
                            }
                        }
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            Label {
                                text: "Category Solo: "
                                color: "white"
                                anchors.verticalCenter: parent.verticalCenter
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: page.pageState.categorySolo = !page.pageState.categorySolo
                                }
                            }
                            Switch {
                                objectName: "cueCategorySolo"
                                checked: page.pageState.categorySolo
                                onToggled: page.pageState.categorySolo = checked
                            }
                        }
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            Label {
                                text: "Flash: "
                                color: "white"
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Switch {
                                objectName: "cueFlash"
                                checked: page.pageState.isFlash
                                onToggled: page.pageState.isFlash = checked
                            }
                        }
                        Repeater {
                            model: [{ label: "Fade In Time", fadeIn: true }, { label: "Fade Out Time", fadeIn: false }]
                            delegate: Column {
                                id: fadeCell
                                required property var modelData
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                TextField {
                                    objectName: fadeCell.modelData.fadeIn ? "cueFadeIn" : "cueFadeOut"
                                    width: 120
                                    readOnly: true
                                    text: fadeCell.modelData.fadeIn ? page.pageState.fadeInText : page.pageState.fadeOutText
                                    rightPadding: 24
                                    Label {
                                        anchors.right: parent.right
                                        anchors.rightMargin: 6
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "s"
                                        color: "white"
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: page.pageState.openFadePad(page, fadeCell.modelData.fadeIn)
                                    }
                                }
                                Label {
                                    text: fadeCell.modelData.label
                                    color: "#BDBDBD"
                                    font.pixelSize: 12
                                }
                            }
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
                text: "Effect Options " + (page.optionsCollapsed ? "\u25B4" : "\u25BE")
                color: "white"
                font.pixelSize: 15
            }
            MouseArea {
                objectName: "effectOptionsBar"
                anchors.fill: parent
                onClicked: page.optionsCollapsed = !page.optionsCollapsed
            }
        }

        // The hosted body.
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: page.bodyComponent ? page.bodyComponent : overrideSliders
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
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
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

    Component {
        id: overrideSliders
        // The sliders scene editor's faders over the override's target.
        Item {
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
    }

    Component {
        id: categoryField
        // The cue's category with the panel's categories as suggestions.
        Column {
            spacing: 2
            TextField {
                id: category
                objectName: "cueCategory"
                width: 220
                placeholderText: "Category Name"
                text: page.pageState.category
                color: "white"
                onTextEdited: page.pageState.category = text
                onPressed: {
                    page.pageState.categoryTapped()
                    selectAll()
                }
            }
            ListView {
                objectName: "cueCategorySuggestions"
                width: 220
                height: category.activeFocus ? Math.min(150, contentHeight) : 0
                visible: category.activeFocus
                clip: true
                z: 5
                model: page.pageState.categorySuggestions
                delegate: ItemDelegate {
                    required property string modelData
                    width: 220
                    text: modelData
                    onClicked: {
                        category.focus = false
                        page.pageState.pickCategory(modelData)
                    }
                }
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        title: "Delete?"
        Label {
            text: "Would you like to delete this cue?"
            color: "white"
        }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteDialogNope"
                text: "Nope"
                flat: true
                // Only the dialog closes: the editor and its unsaved changes stay.
                onClicked: deleteDialog.close()
            }
            Button {
                objectName: "deleteDialogYep"
                text: "Yep"
                flat: true
                onClicked: {
                    deleteDialog.close()
                    page.pageState.deleteYep()
                }
            }
        }
    }

    HelpWalkthrough {
        id: help
        objectName: "editorHelpWalkthrough"
        parent: page
        z: 100
    }

    StylePickerDialog {
        id: styleDialog
        pickerState: page.pageState.stylePicker
        onSaved: page.pageState.saveStyle()
        onCancelled: page.pageState.cancelStyle()
    }
}
