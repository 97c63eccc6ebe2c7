// The configure-fixture page (routes "configure-fixture" for new copies, "edit-fixture" for a
// stored fixture): name, unique id, node link, start address, universe and profile, then
// "Patch!". Everything comes from its ConfigureFixtureState; pushed by route name alone, the
// page builds that state from fixtureId, patchId, newMode and name.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../Profiles"
import "../../Views"

Rectangle {
    id: page
    objectName: "configureFixturePage"
    property var pageState: null
    property int fixtureId: 0
    property int patchId: 0
    property bool newMode: true
    property string name: ""
    property QtObject resultTarget: null
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.purple

    Component.onCompleted: {
        if (!pageState)
            pageState = PatchConfigPages.configureState(fixtureId, patchId, newMode, name, resultTarget);
        pageState.attachTo(page);
        Qt.callLater(() => page.pageState.start());
    }

    Loader {
        anchors.fill: parent
        active: page.pageState !== null
        sourceComponent: content
    }

    Component {
        id: content
        ColumnLayout {
            id: column
            readonly property var st: page.pageState
            spacing: 0
            ToolBar {
                Layout.fillWidth: true
                background: Rectangle {
                    color: KLColors.purple
                }
                RowLayout {
                    anchors.fill: parent
                    ToolButton {
                        text: "\u2190"
                        font.pixelSize: 24
                        enabled: !column.st.saving
                        onClicked: column.st.leave()
                    }
                    Label {
                        objectName: "title"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: column.st.title
                        font.pixelSize: 20
                        elide: Text.ElideRight
                    }
                    ToolButton {
                        objectName: "deleteButton"
                        visible: !column.st.newMode
                        text: "Delete"
                        font.capitalization: Font.MixedCase
                        enabled: !column.st.saving
                        onClicked: column.st.requestDelete()
                    }
                    Item {
                        visible: column.st.newMode
                        width: 48
                    }
                }
            }
            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: body.implicitHeight + 40
                clip: true
                MouseArea {
                    // A tap outside the fields takes the keyboard focus away.
                    anchors.fill: parent
                    onClicked: page.forceActiveFocus()
                }
                ColumnLayout {
                    id: body
                    width: Math.min(parent.width, 900)
                    x: (parent.width - width) / 2
                    spacing: 0
                    FormCard {
                        Layout.fillWidth: true
                        title: "General Info"
                        infoText: column.st.infoText
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 3
                                Label {
                                    text: "Custom Name"
                                    color: "#555"
                                    font.pixelSize: 13
                                }
                                TextField {
                                    objectName: "nameField"
                                    background: FieldBackground {}
                                    leftPadding: 12
                                    Layout.fillWidth: true
                                    placeholderText: "Custom Name"
                                    color: "black"
                                    text: column.st.name
                                    onTextEdited: column.st.setName(text)
                                    onAccepted: uniqueField.forceActiveFocus()
                                }
                                Label {
                                    visible: text.length > 0
                                    text: column.st.nameError
                                    color: KLColors.red
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Label {
                                    text: "Unique ID"
                                    color: "#555"
                                    font.pixelSize: 13
                                }
                                TextField {
                                    id: uniqueField
                                    background: FieldBackground {}
                                    leftPadding: 12
                                    objectName: "uniqueIdField"
                                    Layout.fillWidth: true
                                    placeholderText: "Unique ID"
                                    color: "black"
                                    text: column.st.uniqueId
                                    onTextEdited: column.st.setUniqueId(text)
                                    onAccepted: column.st.save()
                                }
                                Label {
                                    visible: text.length > 0
                                    text: column.st.uniqueIdError
                                    color: KLColors.red
                                }
                            }
                        }
                        Label {
                            visible: column.st.hasForm
                            text: "Link to a Network Device"
                            color: "#555"
                            font.pixelSize: 13
                        }
                        ComboBox {
                            id: deviceBox
                            objectName: "deviceBox"
                            visible: column.st.hasForm
                            Layout.fillWidth: true
                            Material.foreground: "black"
                            Material.background: "#eeeeee"
                            // The list opens in the light field's colours: the page's dark theme would
                            // lay the field's black item texts on its dark grey popup.
                            popup.background: Rectangle { color: "#eeeeee"; radius: 2 }
                            delegate: MenuItem {
                                id: deviceLine
                                background: KLLineBackground { control: deviceLine; onLight: true }
                                required property int index
                                required property string modelData
                                width: ListView.view.width
                                text: modelData
                                highlighted: deviceBox.highlightedIndex === index
                                Material.foreground: deviceBox.currentIndex === index ? deviceBox.Material.accent : "black"
                            }
                            model: column.st.deviceLabels
                            currentIndex: column.st.deviceIndex
                            enabled: !column.st.saving
                            onActivated: index => column.st.chooseDevice(index)
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            NumberField {
                                objectName: "startField"
                                Layout.fillWidth: true
                                label: "Starting DMX Address"
                                value: column.st.startText
                                error: column.st.startError
                                icon: "i"
                                onTapped: column.st.editStart()
                                onIconTapped: column.st.showStartInfo()
                            }
                            NumberField {
                                objectName: "universeField"
                                Layout.fillWidth: true
                                label: "DMX Universe"
                                value: column.st.universeText
                                error: column.st.universeError
                                locked: !column.st.universeEditable
                                icon: column.st.universeEditable ? "i" : "linked"
                                onTapped: column.st.editUniverse()
                                onIconTapped: column.st.showUniverseInfo()
                            }
                        }
                    }
                    Label {
                        Layout.leftMargin: 20
                        Layout.topMargin: 4
                        visible: column.st.hasForm
                        text: "Current Profile"
                        color: "white"
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                    }
                    ItemDelegate {
                        objectName: "profileButton"
                        visible: column.st.hasProfile
                        Layout.fillWidth: true
                        Layout.margins: 20
                        Layout.preferredHeight: 76
                        enabled: !column.st.saving
                        onClicked: column.st.openProfilePicker()
                        background: Rectangle {
                            radius: 6
                            color: KLColors.blackBackground
                            border.color: KLColors.purple
                            border.width: 1
                        }
                        contentItem: ColumnLayout {
                            spacing: 2
                            Label {
                                text: column.st.profileName
                                color: "white"
                                font.pixelSize: 18
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                text: column.st.footprintText
                                color: "#bdbdbd"
                            }
                        }
                        Label {
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Change \u203A"
                            color: KLColors.purple
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 84
                color: KLColors.blackBackground
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 14
                    ColumnLayout {
                        visible: column.st.newMode
                        Layout.preferredWidth: 180
                        Layout.maximumWidth: 420
                        spacing: 0
                        Label {
                            text: "Count"
                            color: "#9e9e9e"
                            font.pixelSize: 12
                        }
                        Rectangle {
                            objectName: "countField"
                            Layout.preferredWidth: 180
                            implicitHeight: 36
                            radius: 4
                            color: "#2c2c2c"
                            Label {
                                anchors.left: parent.left
                                anchors.leftMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: column.st.countText + " x"
                                color: "white"
                                font.pixelSize: 17
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: column.st.editCount()
                            }
                        }
                    }
                    PrimaryButton {
                        objectName: "patchButton"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 52
                        text: "Patch!"
                        busy: column.st.saving
                        enabled: !column.st.saving
                        onClicked: column.st.save()
                    }
                }
            }
        }
    }
}
