// The multi-configure page (route "multi-fixture-edit"): one node port, universe and profile for
// several fixtures at once, or removing them all. Pushed by route name alone, it builds its
// MultiConfigureState from fixtureIds.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../Profiles"
import "../../Views"

Rectangle {
    id: page
    objectName: "multiConfigurePage"
    property var pageState: null
    property var fixtureIds: []
    property int patchId: 0 // given by the patch pages; the fixtures name their patch
    property QtObject resultTarget: null
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.purple

    Component.onCompleted: {
        if (!pageState)
            pageState = PatchConfigPages.multiConfigureState(fixtureIds, resultTarget);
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
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: column.st.title
                        font.pixelSize: 20
                        elide: Text.ElideRight
                    }
                    ToolButton {
                        objectName: "deleteButton"
                        text: "Delete"
                        font.capitalization: Font.MixedCase
                        enabled: !column.st.saving
                        onClicked: column.st.requestDelete()
                    }
                }
            }
            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: left.implicitHeight + 20
                clip: true
                ColumnLayout {
                    id: left
                    width: parent.width
                    spacing: 0
                    FormCard {
                        Layout.fillWidth: true
                        title: "General Info"
                        infoText: "Patching fixtures is the backbone of creating shows! Make sure everything is correct before patching. \n\nIf you're patching multiples of the same fixture, the name, starting DMX address, and unique ID are all incremented automatically. All copies will show up in your fixture list in case you need to edit them."
                        Label {
                            text: "Link to a Network Device"
                            color: "#555"
                            font.pixelSize: 13
                        }
                        ComboBox {
                            id: deviceBox
                            objectName: "deviceBox"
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
                        NumberField {
                            objectName: "universeField"
                            Layout.fillWidth: true
                            label: "DMX Universe"
                            value: column.st.universeText
                            locked: !column.st.universeEditable
                            icon: column.st.universeEditable ? "i" : "linked"
                            onTapped: column.st.editUniverse()
                            onIconTapped: column.st.showUniverseInfo()
                        }
                    }
                    Label {
                        Layout.leftMargin: 20
                        text: "Profiles"
                        color: "white"
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                    }
                    Repeater {
                        objectName: "profileList"
                        model: column.st.profileRows
                        delegate: RadioDelegate {
                            id: profileLine
                            objectName: "profile-" + modelData.name
                            background: KLLineBackground { control: profileLine }
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.leftMargin: 12
                            Layout.rightMargin: 12
                            text: modelData.name + "\n" + modelData.subtitle
                            checked: modelData.name === column.st.selectedProfileName
                            enabled: !column.st.saving
                            onClicked: column.st.chooseProfile(modelData.name)
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 80
                color: KLColors.blackBackground
                PrimaryButton {
                    objectName: "patchButton"
                    anchors.fill: parent
                    anchors.margins: 14
                    enabled: !column.st.saving
                    busy: column.st.saving
                    text: "Patch!"
                    onClicked: column.st.save()
                }
            }
        }
    }
}
