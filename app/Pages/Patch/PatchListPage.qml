// "Your Patches" (route "patch-list"): every stored patch as a row with delete, rename and open
// buttons, the new-patch and rename dialogs. Everything it shows and does comes from its
// PatchListState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../Help"
import "../../Views"

Page {
    id: page
    // Labels read as they are worded: the style would draw button texts in capitals.
    font.capitalization: Font.MixedCase
    objectName: "patchListPage"
    property var pageState
    Material.theme: Material.Dark

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            Label {
                text: "Your Patches"
                font.pixelSize: 20
                Layout.leftMargin: 116 // past the floating menu bubble
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "helpButton"
                text: "?"
                // Not a first-time run: the close button shows from the first frame.
                onClicked: help.controller.show("patch-list", false, true)
            }
        }
    }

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
    // The rows in the shared list (its own spinner off: the page shows the load above), which
    // says "No Results" when there are none.
    ModifiedList {
        objectName: "patchRows"
        anchors.fill: parent
        anchors.margins: 12
        visible: !page.pageState.loading && page.pageState.errorText === ""
        isLoading: false
        items: page.pageState.rows
        listItemColor: "#3C3C3C"
        titleOf: function(row) { return row.name }
        subtitleOf: function(row) { return row.subtitle }
        onItemTapped: (row) => page.pageState.openPatch(row.id)
        trailingOf: Component {
            RowLayout {
                id: actions
                readonly property var patchRow: parent ? parent.rowItem : ({})
                spacing: 8
                PatchButton {
                    text: "Delete"
                    fill: "#B71C1C"
                    onClicked: {
                        deleteDialog.patchId = actions.patchRow.id;
                        deleteDialog.patchName = actions.patchRow.name;
                        deleteDialog.open();
                    }
                }
                PatchButton {
                    text: "Rename"
                    fill: "#455A64"
                    onClicked: {
                        renameDialog.patchId = actions.patchRow.id;
                        renameField.text = actions.patchRow.name;
                        renameDialog.open();
                    }
                }
                PatchButton {
                    objectName: actions.patchRow.tag || ""
                    text: "›"
                    font.pixelSize: 22
                    corner: 20
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    onClicked: page.pageState.openPatch(actions.patchRow.id)
                }
            }
        }
    }

    PatchButton {
        objectName: "addPatchButton"
        corner: 32
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: 64
        height: 64
        text: "+"
        font.pixelSize: 28
        onClicked: {
            nameField.text = "";
            createDialog.open();
        }
    }

    Dialog {
        id: createDialog
        font.capitalization: Font.MixedCase
        // The dark scrim of every dialog (the style's own is light in the dark theme).
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        objectName: "createDialog"
        title: "Creating New Patch"
        modal: true
        Material.theme: Material.Dark
        background: Rectangle {
            color: "#424242"
            radius: 4
        }
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: parent
        width: Math.min(page.width, 800)
        ColumnLayout {
            anchors.fill: parent
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "What is a patch? Well, it can mean a lot of things, but we mean a collection of fixtures.\n\nThis could be a light in your bedroom, or a whole concert hall.\n\nTo get started, we just need a name: "
            }
            KLThemedTextField {
                id: nameField
                objectName: "patchNameField"
                Layout.fillWidth: true
                placeholderText: "Patch Name"
            }
            Label {
                color: Material.color(Material.Red)
                text: page.pageState.validateName(nameField.text)
                visible: nameField.activeFocus && text !== ""
            }
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                flat: true
                onClicked: createDialog.close()
            }
            Button {
                objectName: "createButton"
                text: "Create"
                flat: true
                // Not while the dialog closes, nor while a create runs: one tap, one patch.
                enabled: createDialog.opened && !page.pageState.creating
                         && page.pageState.validateName(nameField.text) === ""
                onClicked: {
                    page.pageState.createPatch(nameField.text);
                    createDialog.close();
                }
            }
        }
    }

    Dialog {
        id: renameDialog
        font.capitalization: Font.MixedCase
        // The dark scrim of every dialog (the style's own is light in the dark theme).
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        property int patchId: 0
        title: "Rename Patch"
        modal: true
        Material.theme: Material.Dark
        background: Rectangle {
            color: "#424242"
            radius: 4
        }
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: parent
        width: Math.min(page.width, 800)
        KLThemedTextField {
            id: renameField
            width: renameDialog.availableWidth
            placeholderText: "Patch Name"
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                flat: true
                onClicked: renameDialog.close()
            }
            Button {
                text: "Update"
                flat: true
                enabled: page.pageState.validateName(renameField.text) === ""
                onClicked: {
                    page.pageState.renamePatch(renameDialog.patchId, renameField.text);
                    renameDialog.close();
                }
            }
        }
    }

    Dialog {
        id: deleteDialog
        font.capitalization: Font.MixedCase
        // The dark scrim of every dialog (the style's own is light in the dark theme).
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        property int patchId: 0
        property string patchName: ""
        title: "Destroy this patch?"
        modal: true
        Material.theme: Material.Dark
        background: Rectangle {
            color: "#424242"
            radius: 4
        }
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: parent
        width: Math.min(page.width, 800)
        Label {
            width: Math.min(page.width, 800) - 48
            wrapMode: Text.Wrap
            text: "All your shows, groups, fixtures, effects panels, and settings specifically related to your patch will be lost as well.\n\n"
                  + deleteDialog.patchName + " will be gone forever."
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                flat: true
                onClicked: deleteDialog.close()
            }
            Button {
                text: "Delete"
                flat: true
                Material.foreground: Material.Red
                onClicked: {
                    deleteDialog.close();
                    page.pageState.deletePatch(deleteDialog.patchId, deleteDialog.patchName);
                }
            }
        }
    }

    Connections {
        target: page.pageState
        function onRowsChanged() {
            if (page.pageState.askForFirstPatch) {
                page.pageState.firstPatchAsked();
                nameField.text = "";
                createDialog.open();
            }
        }
    }

    // The help walkthrough above the whole page, title bar included.
    HelpWalkthrough {
        id: help
        objectName: "patchListHelp"
        parent: page
        z: 100
    }
}
