// The configure-show page: the show's name and default scene length, and the fixtures and
// groups of the patch that get a timeline row; "Save & Continue" stores the show and opens its
// timeline. Everything it shows and does comes from its ConfigureShowState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Item {
    id: page
    objectName: "configureShowPage"

    required property ConfigureShowState pageState

    Material.theme: Material.Dark
    Material.accent: "#1F8CF9"

    Component.onCompleted: Qt.callLater(() => page.pageState.firstFrameShown())

    Rectangle {
        anchors.fill: parent
        color: "#101010"
        // A tap outside a field takes the keyboard focus away.
        TapHandler { onTapped: page.forceActiveFocus() }
    }

    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: "#1F8CF9"
        ToolButton {
            objectName: "backButton"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: "\u2039"
            font.pixelSize: 34
            onClicked: KLNavigation.pop()
        }
        Label {
            objectName: "title"
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: page.pageState.titleInset
            text: page.pageState.title
            font.pixelSize: 20
            font.bold: true
            color: "white"
        }
    }

    BusyIndicator {
        objectName: "draftSpinner"
        anchors.centerIn: parent
        visible: !page.pageState.hasDraft && page.pageState.unavailableText.length === 0
        running: visible
    }
    Label {
        objectName: "unavailableText"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 720)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: !page.pageState.hasDraft && text.length > 0
        text: page.pageState.unavailableText
        color: "white"
        font.pixelSize: 16
    }

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: saveBar.top; margins: 12 }
        visible: page.pageState.hasDraft
        spacing: 12

        // "General Info"
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: infoColumn.implicitHeight + 24
            radius: 8
            color: "#1E1E1E"
            ColumnLayout {
                id: infoColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                spacing: 8
                RowLayout {
                    Label {
                        text: "General Info"
                        font.pixelSize: 18
                        font.bold: true
                        color: "white"
                        Layout.fillWidth: true
                    }
                    ToolButton {
                        objectName: "helpButton"
                        text: "?"
                        ToolTip.visible: hovered || pressed
                        ToolTip.text: page.pageState.helpText
                        ToolTip.delay: 0
                    }
                }
                RowLayout {
                    spacing: 16
                    TextField {
                        id: nameField
                        objectName: "nameField"
                        Layout.fillWidth: true
                        placeholderText: "Name"
                        maximumLength: 64
                        text: page.pageState.name
                        inputMethodHints: Qt.ImhNoPredictiveText
                        onTextEdited: page.pageState.setName(text)
                        onAccepted: page.pageState.submit()
                    }
                    TextField {
                        objectName: "lengthField"
                        Layout.preferredWidth: 260
                        readOnly: true
                        placeholderText: "Default Scene Length"
                        text: page.pageState.lengthText + " " + page.pageState.lengthSuffix
                        TapHandler {
                            onTapped: {
                                padField.text = String(page.pageState.numberPadValue())
                                numberPad.open()
                            }
                        }
                    }
                }
                Label {
                    objectName: "nameError"
                    visible: text.length > 0
                    text: page.pageState.nameError
                    color: "#F44336"
                }
                Label {
                    text: "Name " + nameField.length + "/64"
                    color: "#9E9E9E"
                    font.pixelSize: 11
                }
            }
        }

        Label {
            objectName: "noFixturesText"
            Layout.alignment: Qt.AlignHCenter
            visible: text.length > 0
            text: page.pageState.noFixturesText
            color: "white"
        }

        // Fixture groups, then individual fixtures; each header stays on top of its section.
        ListView {
            id: fixtureList
            objectName: "fixtureList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: page.pageState.sections
            delegate: Column {
                id: section
                required property var modelData
                width: fixtureList.width
                Rectangle {
                    width: parent.width
                    height: 36
                    color: "#2A2A2A"
                    Label {
                        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                        text: section.modelData.title
                        font.bold: true
                        color: "white"
                    }
                }
                Repeater {
                    model: section.modelData.items
                    delegate: ItemDelegate {
                        id: line
                        required property var modelData
                        objectName: "line-" + modelData.kind + "-" + modelData.id
                        width: section.width
                        height: 56
                        background: KLLineBackground { control: line }
                        onClicked: line.modelData.kind === "group"
                                   ? page.pageState.toggleFixtureGroup(line.modelData.id)
                                   : page.pageState.toggleFixture(line.modelData.id)
                        contentItem: RowLayout {
                            CheckBox {
                                objectName: "check"
                                checked: line.modelData.checked
                                onClicked: line.clicked()
                            }
                            Column {
                                Layout.fillWidth: true
                                Label { text: line.modelData.name; color: "white"; font.pixelSize: 16 }
                                Label { text: line.modelData.subtitle; color: "#9E9E9E"; font.pixelSize: 12 }
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: saveBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 80
        color: "#181818"
        visible: page.pageState.hasDraft
        Button {
            objectName: "saveButton"
            anchors.centerIn: parent
            width: 320
            height: 52
            // One save at a time: disabled until the running one has answered.
            enabled: !page.pageState.saving
            // "&&" shows one ampersand (a single one marks a shortcut).
            text: page.pageState.saving ? "Saving..." : "Save && Continue"
            highlighted: true
            onClicked: page.pageState.submit()
        }
    }

    // The number pad of the default scene length, in seconds.
    Popup {
        id: numberPad
        objectName: "numberPad"
        font.capitalization: Font.MixedCase
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        width: Math.min(420, page.width)
        height: 220
        x: (page.width - width) / 2
        y: page.height - height
        background: Rectangle { color: "#0D2C54"; radius: 8 }
        ColumnLayout {
            anchors.fill: parent
            Label {
                text: "Set Default Scene Length"
                color: "white"
                font.pixelSize: 18
                font.bold: true
            }
            TextField {
                id: padField
                objectName: "padField"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                validator: DoubleValidator { bottom: 0; top: 99999; decimals: 3 }
            }
            Button {
                objectName: "padApply"
                Layout.alignment: Qt.AlignRight
                text: "APPLY"
                onClicked: {
                    page.pageState.applySceneLength(Number(padField.text))
                    numberPad.close()
                }
            }
        }
    }
}
