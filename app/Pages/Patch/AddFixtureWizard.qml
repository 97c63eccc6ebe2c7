// The add-fixture wizard (route "add-fixture"): the fixture library with its kind toggles and
// search, and the ways out when the wanted fixture is not there (a custom fixture, RDM, the
// library downloaded again). Everything comes from its AddFixtureWizardState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../../Views"
import Kelvora 1.0

Page {
    id: page
    // Labels read as they are worded: the style would draw button texts in capitals.
    font.capitalization: Font.MixedCase
    objectName: "addFixtureWizard"
    property var pageState
    Material.theme: Material.Dark
    Material.accent: Material.Purple


    background: Rectangle {
        color: "#1B1325"
    }

    // The state goes with the page: each opening starts with an empty search and the full list.
    Component.onCompleted: page.pageState.shownBy(page)

    header: ToolBar {
        background: Rectangle {
            color: "#4A148C"
        }
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                text: "‹"
                font.pixelSize: 28
                onClicked: page.pageState.back()
            }
            KLAppBarTitle {
                text: "Patch a Fixture"
                Layout.fillWidth: true
                Layout.leftMargin: 56 // past the floating menu bubble
            }
            ToolButton {
                objectName: "rdmButton"
                text: "RDM"
                visible: page.pageState.rdmAvailable && page.pageState.canEdit
                ToolTip.visible: hovered
                ToolTip.text: "Find by RDM"
                onClicked: page.pageState.findByRdm()
            }
            PatchButton {
                objectName: "customFixtureButton"
                text: "⊕"
                font.pixelSize: 22
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                corner: 22
                Layout.rightMargin: 8
                visible: page.pageState.canEdit
                fill: "white"
                Material.foreground: "#6A1B9A"
                onClicked: page.pageState.createCustomFixture()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Label {
            text: "Filter fixtures by"
            opacity: 0.8
        }
        Row {
            spacing: 8
            Repeater {
                model: [{ "label": "Verified", "icon": "✔" }, { "label": "My Fixtures", "icon": "☺" }, { "label": "Public", "icon": "☷" }]
                PatchButton {
                    id: toggle
                    required property var modelData
                    required property int index
                    objectName: "filter" + index
                    width: 100
                    height: 64
                    fill: page.pageState.filterSelection[index] === true ? "#7B1FA2" : "#2A1F38"
                    contentItem: Column {
                        spacing: 2
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: toggle.modelData.icon
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: toggle.modelData.label
                            font.pixelSize: 12
                        }
                    }
                    onClicked: page.pageState.toggleFilter(index)
                }
            }
        }
        TextField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: "⌕  Search by fixture or brand"
            inputMethodHints: Qt.ImhNoPredictiveText
            color: "black"
            placeholderTextColor: "#757575"
            background: Rectangle {
                color: "white"
                radius: 40
            }
            leftPadding: 20
            onTextChanged: page.pageState.setSearchTerm(text)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                running: page.pageState.loading
                visible: running
            }
            Label {
                objectName: "errorText"
                anchors.centerIn: parent
                visible: page.pageState.errorText !== ""
                text: page.pageState.errorText
            }
            ColumnLayout {
                objectName: "emptyState"
                anchors.centerIn: parent
                width: Math.min(parent.width, 480)
                visible: page.pageState.emptyState
                spacing: 12
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Not finding what you're looking for?"
                    font.pixelSize: 16
                }
                PatchButton {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 50
                    text: "⊕  Create Custom Fixture"
                    enabled: page.pageState.canEdit
                    onClicked: page.pageState.createCustomFixture()
                }
                PatchButton {
                    objectName: "redownloadButton"
                    fill: "#455A64"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 50
                    text: "⬇  Re-Download All Fixture Data"
                    onClicked: page.pageState.redownload()
                }
            }
            ListView {
                objectName: "libraryList"
                anchors.fill: parent
                clip: true
                spacing: 6
                visible: !page.pageState.emptyState
                model: page.pageState.rows
                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    objectName: modelData.key
                    width: ListView.view.width
                    height: 64
                    enabled: page.pageState.canEdit
                    onClicked: page.pageState.selectFixture(modelData.id)
                    background: Rectangle {
                        color: row.down ? "#3A2A4D" : "#2A1F38"
                        radius: 6
                    }
                    contentItem: RowLayout {
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: row.modelData.name
                                font.pixelSize: 16
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                text: row.modelData.brandName
                                opacity: 0.7
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                        ToolButton {
                            text: "✎"
                            visible: row.modelData.editable
                            onClicked: page.pageState.editFixture(row.modelData.id)
                        }
                        Label {
                            text: "+"
                            font.pixelSize: 22
                            rightPadding: 8
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: forceDialog
        font.capitalization: Font.MixedCase
        // The dark scrim of every dialog (the style's own is light in the dark theme).
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        objectName: "forceDialog"
        property string body: ""
        title: "Offline Updates Detected!"
        modal: true
        anchors.centerIn: parent
        width: Math.min(page.width, 600)
        background: Rectangle {
            color: "black"
            radius: 4
        }
        Label {
            width: Math.min(page.width, 600) - 48
            wrapMode: Text.Wrap
            text: forceDialog.body
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                flat: true
                onClicked: forceDialog.close()
            }
            Button {
                text: "Force"
                flat: true
                onClicked: {
                    forceDialog.close();
                    page.pageState.forceDownload();
                }
            }
        }
    }

    Connections {
        target: page.pageState
        function onForceAsked(body) {
            forceDialog.body = body;
            forceDialog.open();
        }
    }
}
