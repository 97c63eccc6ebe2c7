// The page "All Categories": the search field, the categories that match it, and in save mode
// the form "New Preset" that stores a scene editor's look as a preset.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"

Rectangle {
    id: page
    objectName: "presetCategoryPage"
    required property TimelinePresetsCategoryListState pageState
    color: "#081016"
    Material.theme: Material.Dark
    Material.accent: "#1F8CF9"
    readonly property real margin: width > height ? 20 : 6

    Rectangle {
        id: titleBar
        width: parent.width
        height: 56
        color: "#1F8CF9"
        ToolButton {
            objectName: "closeButton"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: "\u2715"
            font.pixelSize: 28
            onClicked: page.pageState.cancel()
        }
        Label {
            anchors.centerIn: parent
            text: "All Categories"
            font.pixelSize: 20
            font.bold: true
            color: "white"
        }
    }

    TextField {
        id: searchField
        objectName: "searchField"
        anchors { top: titleBar.bottom; topMargin: 12; left: parent.left; right: parent.right
                  leftMargin: page.margin; rightMargin: page.margin }
        height: 46
        placeholderText: "Search preset library"
        placeholderTextColor: "#757575"
        color: "black"
        leftPadding: 40
        text: page.pageState.searchText
        onTextEdited: page.pageState.searchText = text
        background: Rectangle { radius: 8; color: "white" }
        Text { anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
               text: "\u2315"; font.pixelSize: 20; color: "#757575" }
    }

    // In selection mode the list fills the page under the search field and makes only the rows
    // in view; in save mode it is as tall as its rows and the page scrolls it with the form.
    Flickable {
        id: scroller
        anchors { top: searchField.bottom; topMargin: 12; left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: page.margin; rightMargin: page.margin }
        contentHeight: body.implicitHeight
        interactive: page.pageState.saveMode
        clip: true
        Column {
            id: body
            width: parent.width
            spacing: 12
            // The shared list: its spinner while the categories are read, then what an empty
            // list means; a tap on a row or on its arrow chooses the category.
            ModifiedList {
                id: categories
                objectName: "categoryList"
                width: body.width
                height: page.pageState.saveMode ? Math.max(1, items.length) * 81 + 60 : scroller.height
                items: page.pageState.rows
                isLoading: page.pageState.showProgress
                emptyText: page.pageState.emptyText
                titleOf: function(row) { return row.name }
                subtitleOf: function(row) { return row.subtitle }
                onItemTapped: (row) => page.pageState.selectCategory(row.name)
                trailingOf: Component {
                    ToolButton {
                        readonly property var category: parent ? parent.rowItem : ({})
                        objectName: "category-" + category.name
                        text: "\u203A"
                        font.pixelSize: 26
                        onClicked: page.pageState.selectCategory(category.name)
                    }
                }
            }
            // ---- the form "New Preset" (save mode) ----
            Rectangle {
                objectName: "newPresetForm"
                visible: page.pageState.saveMode
                width: body.width
                height: form.implicitHeight + 32
                radius: 8
                color: "#0673E0"
                ColumnLayout {
                    id: form
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                    spacing: 10
                    Label { text: "New Preset"; font.bold: true; font.pixelSize: 18; color: "white" }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        color: "white"
                        text: "Save your favorite colors and functions to a preset. These presets are the cards found at the top of the timeline view."
                    }
                    Label { text: "Preset Name"; color: "#E3F2FD"; font.pixelSize: 12 }
                    TextField {
                        id: nameField
                        objectName: "presetNameField"
                        Layout.fillWidth: true
                        placeholderText: "Preset Name"
                        text: page.pageState.presetName
                        onTextEdited: page.pageState.presetName = text
                        onAccepted: (page.pageState.setFrameTimeOn ? timeField : categoryField).forceActiveFocus()
                    }
                    Label { visible: page.pageState.nameError !== ""; text: page.pageState.nameError; color: "#FFCDD2"
                            objectName: "presetNameError" }
                    RowLayout {
                        Label {
                            text: "Set Frame Time?"
                            color: "white"
                            MouseArea { anchors.fill: parent; onClicked: page.pageState.setFrameTimeOn = !page.pageState.setFrameTimeOn }
                        }
                        Switch {
                            objectName: "setFrameTimeSwitch"
                            checked: page.pageState.setFrameTimeOn
                            onToggled: page.pageState.setFrameTimeOn = checked
                        }
                    }
                    Label { text: "Frame Time"; color: "#E3F2FD"; font.pixelSize: 12 }
                    TextField {
                        id: timeField
                        objectName: "frameTimeField"
                        Layout.fillWidth: true
                        enabled: page.pageState.setFrameTimeOn
                        placeholderText: "Frame Time"
                        text: page.pageState.frameTime
                        onTextEdited: page.pageState.frameTime = text
                        onAccepted: categoryField.forceActiveFocus()
                    }
                    Label { text: "Category Name"; color: "#E3F2FD"; font.pixelSize: 12 }
                    TextField {
                        id: categoryField
                        objectName: "categoryNameField"
                        Layout.fillWidth: true
                        placeholderText: "Category Name"
                        text: page.pageState.categoryName
                        onTextEdited: page.pageState.categoryName = text
                        onAccepted: page.pageState.save()
                    }
                    Label { text: page.pageState.categoryError !== "" ? page.pageState.categoryError
                                                                      : "Select a category above, or enter a new name"
                            color: page.pageState.categoryError !== "" ? "#FFCDD2" : "#E3F2FD"; font.pixelSize: 12 }
                    Button {
                        objectName: "savePresetButton"
                        Layout.alignment: Qt.AlignHCenter
                        enabled: !page.pageState.saving
                        text: "Save Preset!"
                        onClicked: page.pageState.save()
                    }
                }
            }
        }
    }
}
