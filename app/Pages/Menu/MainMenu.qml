// The slide-out main menu behind the page layer (MainMenuState holds its logic).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Shapes
import Kelvora 1.0
import "../Home"
import "../../Views"

Item {
    id: menu
    objectName: "mainMenu"
    property var animation: null
    property string currentRoute: ""
    signal close

    property MainMenuState menuState: MainMenuState {}
    readonly property real menuWidth: MenuItemKeys.columnWidth(width)

    onCurrentRouteChanged: menuState.currentRoute = currentRoute
    Component.onCompleted: {
        menuState.currentRoute = currentRoute;
        Qt.callLater(menuState.start);
    }
    property real openValue: animation ? animation.value : 0
    onOpenValueChanged: if (openValue > 0 && openValue < 0.2) menuState.menuOpening()

    // The menu gradient, from the top right to the bottom left.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: menu.width
                y1: 0
                x2: 0
                y2: menu.height
                GradientStop {
                    position: 0
                    color: "#F44336"
                }
                GradientStop {
                    position: 1
                    color: Qt.rgba(77 / 255, 6 / 255, 227 / 255, 1)
                }
            }
            startX: 0
            startY: 0
            PathLine { x: menu.width; y: 0 }
            PathLine { x: menu.width; y: menu.height }
            PathLine { x: 0; y: menu.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: 80
        contentHeight: column.height + 24
        clip: true
        Column {
            id: column
            x: 16
            width: menu.menuWidth
            spacing: 14

            Rectangle { width: parent.width; height: 1; color: "#55FFFFFF" }
            Repeater {
                model: menu.menuState.entries
                delegate: ItemDelegate {
                    background: KLLineBackground { control: entry }
                    id: entry
                    required property var modelData
                    objectName: "menuEntry-" + modelData.route
                    width: column.width
                    height: 52
                    enabled: modelData.enabled
                    Component.onCompleted: if (modelData.key) MenuItemKeys.attach(modelData.key, entry)
                    contentItem: Row {
                        spacing: 14
                        HomeIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: ({"home": "home", "back": "back", "box": "box", "offline": "offline", "wrench": ""})[entry.modelData.icon] || ""
                            visible: name !== ""
                            opacity: entry.modelData.enabled ? 1 : 0.5
                        }
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: entry.modelData.icon === "bulb" || entry.modelData.icon === "wrench"
                            source: entry.modelData.icon === "bulb" ? "qrc:/Views/assets/icons/lightbulb_outline.svg" : "qrc:/Views/assets/icons/tools.svg"
                            sourceSize: Qt.size(48, 48)
                            width: 24
                            height: 24
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: column.width - 60
                            text: entry.modelData.title
                            textFormat: Text.PlainText
                            color: entry.modelData.enabled ? "white" : Qt.rgba(130 / 255, 90 / 255, 148 / 255, 1)
                            font.pixelSize: 19
                            font.weight: Font.DemiBold
                            font.underline: entry.modelData.underlined
                            elide: Text.ElideRight
                        }
                    }
                    onClicked: menu.menuState.openEntry(modelData.route)
                }
            }
            Rectangle { width: parent.width; height: 1; color: "#55FFFFFF" }

            // Blackout: every DMX output to zero; the menu stays open.
            Item {
                id: blackoutBox
                width: column.width
                height: 76
                Component.onCompleted: MenuItemKeys.attach("blackout", blackoutBox)
                Button {
                    objectName: "menuBlackout"
                    anchors.centerIn: parent
                    width: parent.width
                    height: 56
                    background: Rectangle {
                        color: parent.down ? "#222222" : "black"
                        radius: 10
                    }
                    contentItem: Row {
                        spacing: 10
                        anchors.centerIn: parent
                        HomeIcon {
                            name: "flash_off"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: "Blackout"
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 20
                            font.weight: Font.Bold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    onClicked: menu.menuState.blackout()
                }
            }

            Row {
                id: settingsRow
                objectName: "menuSettingsRow"
                width: column.width
                height: 52
                visible: menu.menuState.settingsRow.length > 0
                Component.onCompleted: MenuItemKeys.attach("settings-row", settingsRow)
                Repeater {
                    model: menu.menuState.settingsRow
                    delegate: ToolButton {
                        required property var modelData
                        objectName: "menuButton-" + modelData.route
                        width: settingsRow.width / Math.max(1, menu.menuState.settingsRow.length)
                        height: 52
                        contentItem: Item {
                            HomeIcon {
                                anchors.centerIn: parent
                                name: modelData.icon
                                size: 28
                            }
                        }
                        onClicked: menu.menuState.openEntry(modelData.route)
                    }
                }
            }

            // Changes not yet in the cloud, and the save run's progress.
            Column {
                objectName: "menuSaveBlock"
                visible: menu.menuState.saveBlockVisible
                width: column.width
                spacing: 8
                Text {
                    text: menu.menuState.saving ? menu.menuState.savingText : "You have unsaved changes"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                }
                ProgressBar {
                    visible: menu.menuState.saving
                    width: parent.width
                    value: menu.menuState.progress
                }
                Button {
                    objectName: "menuSave"
                    visible: !menu.menuState.saving
                    width: parent.width
                    height: 56
                    background: Rectangle {
                        color: KLColors.red
                        radius: 10
                    }
                    contentItem: Item {
                        HomeIcon {
                            anchors.centerIn: parent
                            name: "save"
                            size: 32
                        }
                    }
                    onClicked: menu.menuState.save()
                }
            }

            Text {
                width: column.width
                height: 80
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "KELVORA"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 34
                font.weight: Font.Black
                font.letterSpacing: 6
            }
        }
    }
}
