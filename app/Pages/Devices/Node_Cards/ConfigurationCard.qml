// One node configuration card: a title bar with the information button, the body (option
// buttons, a status line, entry fields, report rows, extra buttons, the last outcome) and the
// side button (save, or edit while not editing). Everything comes from its NodeCardState;
// the number pad and the confirmation of a destructive command are drawn here too.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

Pane {
    id: card
    objectName: "card_" + (cardState ? cardState.kind : "")
    property var cardState
    readonly property color secondaryColor: "#2b2f3a"
    readonly property color activeColor: "#3d7eff"
    readonly property color inactiveColor: "#3a3f4b"
    readonly property color subtitleColor: "#9aa0ac"

    Material.theme: Material.Dark
    // Whether the card wants to show, apart from whether its page is in view: `visible` reads
    // false while another page covers this one, and a height or a wrapper's visibility bound
    // to it would stay collapsed once the page is back.
    readonly property bool shown: !!(cardState && cardState.shown)
    visible: shown
    implicitHeight: shown ? column.implicitHeight + topPadding + bottomPadding : 0
    padding: 0
    background: Rectangle { color: card.secondaryColor; radius: 6 }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        // Title bar
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 4
            Label {
                objectName: "cardTitle"
                text: card.cardState ? card.cardState.title : ""
                color: "white"
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "infoButton"
                onClicked: infoDialog.open()
                contentItem: Item {
                    implicitWidth: 21
                    implicitHeight: 21
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: "transparent"
                        border.color: "white"
                        border.width: 2
                    }
                    Label {
                        anchors.centerIn: parent
                        text: "i"
                        color: "white"
                        font.bold: true
                        font.pixelSize: 14
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 8

                Label {
                    objectName: "leadLine"
                    visible: text !== ""
                    text: card.cardState ? card.cardState.lead : ""
                    color: card.subtitleColor
                }

                Component {
                    id: optionButton
                    Button {
                        property var modelData: ({})
                        property int index
                        readonly property bool active: modelData.active === true
                        objectName: "option_" + (modelData.label || "")
                        text: (card.cardState.radioOptions ? (active ? "◉  " : "○  ") : "")
                              + (modelData.label || "")
                        highlighted: active
                        Material.accent: card.activeColor
                        Material.background: active ? card.activeColor : card.inactiveColor
                        implicitWidth: Math.max(140, implicitContentWidth + 40)
                        implicitHeight: 56
                        ToolTip.visible: hovered && (modelData.tooltip || "") !== ""
                        ToolTip.text: modelData.tooltip || ""
                        onClicked: card.cardState.choose(index)
                    }
                }

                Flow {
                    objectName: "options"
                    Layout.fillWidth: true
                    spacing: 8
                    visible: card.cardState && card.cardState.options.length > 0
                             && card.cardState.optionRows.length === 0
                    Repeater {
                        model: parent.visible ? card.cardState.options : []
                        delegate: Loader {
                            required property var modelData
                            required property int index
                            sourceComponent: optionButton
                            onLoaded: {
                                item.modelData = Qt.binding(() => modelData)
                                item.index = index
                            }
                        }
                    }
                }

                // Rows of equally wide buttons: optionRows[r] buttons in row r, in order.
                Repeater {
                    objectName: "optionRows"
                    model: card.cardState ? card.cardState.optionRows : []
                    delegate: RowLayout {
                        id: optionRow
                        required property var modelData
                        required property int index
                        readonly property int first: {
                            let n = 0
                            for (let r = 0; r < index; ++r)
                                n += card.cardState.optionRows[r]
                            return n
                        }
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: optionRow.modelData
                            delegate: Loader {
                                required property int index
                                readonly property int option: optionRow.first + index
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1 // equal shares of the row
                                sourceComponent: optionButton
                                active: option < card.cardState.options.length
                                onLoaded: {
                                    item.modelData = Qt.binding(() => card.cardState.options[option] || ({}))
                                    item.index = option
                                }
                            }
                        }
                    }
                }

                Label {
                    objectName: "statusLine"
                    visible: text !== ""
                    text: card.cardState ? card.cardState.statusLine : ""
                    color: card.cardState && card.cardState.statusAccent !== ""
                           ? card.cardState.statusAccent : card.subtitleColor
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                Repeater {
                    model: card.cardState ? card.cardState.fields : []
                    delegate: ColumnLayout {
                        id: fieldBox
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            visible: fieldBox.modelData.label !== ""
                            text: fieldBox.modelData.label
                            color: card.subtitleColor
                        }
                        TextField {
                            objectName: "field_" + fieldBox.index
                            Layout.fillWidth: true
                            text: fieldBox.modelData.text
                            readOnly: fieldBox.modelData.readOnly
                            enabled: fieldBox.modelData.enabled
                            echoMode: fieldBox.modelData.secret ? TextInput.Password : TextInput.Normal
                            leftPadding: 36
                            Label {
                                text: fieldBox.modelData.readOnly ? "#" : "✎"
                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                color: card.subtitleColor
                            }
                            Binding on rightPadding {
                                when: fieldBox.modelData.reveal === true
                                value: 44
                            }
                            ToolButton {
                                objectName: "reveal_" + fieldBox.index
                                visible: fieldBox.modelData.reveal === true
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 40
                                height: 40
                                ToolTip.visible: hovered
                                ToolTip.text: fieldBox.modelData.secret ? qsTr("Show password")
                                                                       : qsTr("Hide password")
                                onClicked: card.cardState.toggleSecret(fieldBox.index)
                                // An eye, struck through while the text is hidden.
                                contentItem: Item {
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 22
                                        height: 12
                                        radius: 6
                                        color: "transparent"
                                        border.color: card.subtitleColor
                                        border.width: 2
                                    }
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 6
                                        height: 6
                                        radius: 3
                                        color: card.subtitleColor
                                    }
                                    Rectangle {
                                        visible: fieldBox.modelData.secret === true
                                        anchors.centerIn: parent
                                        width: 26
                                        height: 2
                                        rotation: -35
                                        color: card.subtitleColor
                                    }
                                }
                            }
                            onTextEdited: card.cardState.setFieldText(fieldBox.index, text)
                            onActiveFocusChanged: if (activeFocus && !readOnly)
                                                      card.cardState.fieldFocused(fieldBox.index)
                            onAccepted: card.cardState.fieldSubmitted(fieldBox.index)
                            TapHandler {
                                enabled: fieldBox.modelData.readOnly
                                onTapped: card.cardState.fieldTapped(fieldBox.index)
                            }
                        }
                        Label {
                            objectName: "fieldError_" + fieldBox.index
                            visible: text !== ""
                            text: fieldBox.modelData.error
                            color: "#ff6e6e"
                        }
                    }
                }

                Repeater {
                    model: card.cardState ? card.cardState.sliders : []
                    delegate: ColumnLayout {
                        id: sliderBox
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            text: sliderBox.modelData.label
                            Layout.fillWidth: true
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Button {
                                objectName: "sliderReset_" + sliderBox.modelData.label
                                text: qsTr("Reset")
                                flat: !(card.cardState.sliderResetActive[sliderBox.index] === true)
                                highlighted: !flat
                                Material.accent: card.activeColor
                                ToolTip.visible: hovered
                                ToolTip.text: qsTr("Turn off this option")
                                onClicked: card.cardState.sliderReset(sliderBox.index)
                            }
                            Slider {
                                objectName: "slider_" + sliderBox.modelData.label
                                Layout.fillWidth: true
                                from: sliderBox.modelData.min
                                to: sliderBox.modelData.max
                                stepSize: (sliderBox.modelData.max - sliderBox.modelData.min)
                                          / sliderBox.modelData.steps
                                snapMode: Slider.SnapAlways
                                value: sliderBox.modelData.value
                                Material.accent: card.cardState.sliderColors[sliderBox.index] || card.activeColor
                                onMoved: card.cardState.sliderMoved(sliderBox.index, value)
                                onPressedChanged: if (!pressed) card.cardState.sliderReleased(sliderBox.index)
                            }
                            Label {
                                objectName: "sliderLabel_" + sliderBox.modelData.label
                                text: card.cardState.sliderLabels[sliderBox.index] || ""
                                Layout.preferredWidth: 90
                            }
                        }
                    }
                }

                GridLayout {
                    columns: 2
                    visible: card.cardState && card.cardState.rows.length > 0
                    columnSpacing: 16
                    Repeater {
                        model: card.cardState ? card.cardState.rows : []
                        delegate: Label {
                            required property var modelData
                            required property int index
                            text: modelData.label
                            color: card.subtitleColor
                            Layout.preferredWidth: 90
                            Layout.row: index
                            Layout.column: 0
                        }
                    }
                    Repeater {
                        model: card.cardState ? card.cardState.rows : []
                        delegate: Label {
                            required property var modelData
                            required property int index
                            objectName: "rowValue_" + modelData.label
                            text: modelData.value
                            Layout.row: index
                            Layout.column: 1
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                    }
                }

                Repeater {
                    model: card.cardState ? card.cardState.actions : []
                    delegate: Button {
                        required property var modelData
                        required property int index
                        objectName: "action_" + modelData.label
                        Layout.fillWidth: true
                        text: modelData.label
                        ToolTip.visible: hovered && (modelData.tooltip || "") !== ""
                        ToolTip.text: modelData.tooltip || ""
                        Material.background: card.inactiveColor
                        background: Rectangle {
                            radius: 6
                            color: card.inactiveColor
                            border.width: 2
                            border.color: modelData.accent ? "orange" : "transparent"
                        }
                        onClicked: card.cardState.trigger(index)
                    }
                }

                Label {
                    objectName: "cardMessage"
                    visible: text !== ""
                    text: card.cardState ? card.cardState.message : ""
                    color: card.subtitleColor
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            Button {
                id: sideButton
                objectName: card.cardState && card.cardState.isEditing ? "saveButton" : "editButton"
                visible: card.cardState && card.cardState.hasSave
                Layout.preferredWidth: 100
                Layout.preferredHeight: 60
                Layout.alignment: Qt.AlignTop
                enabled: !card.cardState || card.cardState.isEditing || card.cardState.canEdit
                text: card.cardState && card.cardState.isEditing ? "💾 Save" : "✎ Edit"
                background: Rectangle {
                    radius: 10
                    border.width: 3
                    border.color: card.cardState && card.cardState.isEditing ? card.activeColor
                                                                             : "#5a606c"
                    color: card.cardState && card.cardState.isEditing ? "#24407a" : card.inactiveColor
                    opacity: sideButton.enabled ? 1 : 0.5
                }
                onClicked: card.cardState.isEditing ? card.cardState.save() : card.cardState.edit()
                onPressAndHold: if (card.cardState.isEditing) card.cardState.saveLongPress()
            }
        }
    }

    Dialog {
        id: infoDialog
        objectName: "infoDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: "#99000000" }
        closePolicy: Popup.NoAutoClose
        title: card.cardState ? card.cardState.title : ""
        Material.theme: Material.Dark
        Material.background: card.secondaryColor
        // As wide as the application's other dialogs: a long text wraps instead of widening
        // the dialog to the window's edges. The text's width comes from the window's, not from
        // the dialog's, whose height follows the text.
        readonly property real fullWidth: parent ? Math.min(560, parent.width - 80) : 0
        width: fullWidth
        Label {
            width: Math.max(0, infoDialog.fullWidth - infoDialog.leftPadding - infoDialog.rightPadding)
            text: card.cardState ? card.cardState.description : ""
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button { text: qsTr("Continue"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
    }

    Dialog {
        id: numberPad
        objectName: "numberPad"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: "#99000000" }
        closePolicy: Popup.NoAutoClose
        visible: card.cardState && card.cardState.numberPad.open === true
        width: 320
        title: card.cardState ? (card.cardState.numberPad.name || "") : ""
        Material.theme: Material.Dark
        Material.background: card.secondaryColor
        onVisibleChanged: if (visible) padEntry.text = String(card.cardState.numberPad.start || 0)
        TextField {
            id: padEntry
            objectName: "numberPadEntry"
            width: 270
            maximumLength: 5
            inputMethodHints: Qt.ImhDigitsOnly
            validator: IntValidator {
                bottom: 0
                top: numberPad.visible && card.cardState.numberPad.max !== undefined ? card.cardState.numberPad.max : 99999
            }
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Cancel")
                onClicked: card.cardState.closeNumberPad()
            }
            Button {
                objectName: "numberPadApply"
                text: qsTr("APPLY")
                onClicked: card.cardState.applyNumber(padEntry.text)
            }
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "confirmDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: "#99000000" }
        closePolicy: Popup.NoAutoClose
        visible: card.cardState && card.cardState.confirmation.open === true
        title: card.cardState ? (card.cardState.confirmation.title || "") : ""
        Material.theme: Material.Dark
        Material.background: card.secondaryColor
        // As wide as the application's other dialogs, whatever the text: the firmware offer's
        // warning would otherwise stretch it to the window's edges.
        readonly property real fullWidth: parent ? Math.min(560, parent.width - 80) : 0
        width: fullWidth
        Label {
            objectName: "confirmText"
            width: Math.max(0, confirmDialog.fullWidth - confirmDialog.leftPadding - confirmDialog.rightPadding)
            text: card.cardState ? (card.cardState.confirmation.text || "") : ""
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "confirmCancel"
                text: qsTr("Cancel")
                flat: true
                onClicked: card.cardState.confirmCancel()
            }
            Button {
                objectName: "confirmAccept"
                text: card.cardState ? (card.cardState.confirmation.action || "") : ""
                onClicked: card.cardState.confirmAccept()
            }
        }
    }
}
