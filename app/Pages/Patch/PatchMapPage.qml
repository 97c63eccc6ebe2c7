// The patch map (route "patch-map"): one universe of a patch as a grid of its 512 channels,
// free, used (a bar per fixture and row, its name over it) or in conflict (striped). A tapped
// used channel opens a sheet naming its fixtures, with Configure and Interact. Everything comes
// from its PatchMapState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Page {
    id: page
    // Labels read as they are worded: the style would draw button texts in capitals.
    font.capitalization: Font.MixedCase
    objectName: "patchMapPage"
    property var pageState
    Material.theme: Material.Dark
    onWidthChanged: pageState.setShortSide(Math.min(width, height))
    onHeightChanged: pageState.setShortSide(Math.min(width, height))

    readonly property int columns: pageState.columns
    readonly property real cell: (grid.width - (columns - 1) - 4) / columns

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                text: "‹"
                font.pixelSize: 28
                onClicked: page.pageState.back()
            }
            Label {
                objectName: "patchMapTitle"
                text: page.pageState.title
                font.pixelSize: 20
                elide: Text.ElideRight
                Layout.leftMargin: 56 // past the floating menu bubble
                Layout.fillWidth: true
            }
            ComboBox {
                objectName: "universeBox"
                implicitWidth: 180
                visible: page.pageState.universes.length > 1
                model: page.pageState.universes
                textRole: "text"
                valueRole: "value"
                currentIndex: indexOfValue(page.pageState.selectedUniverse)
                onActivated: page.pageState.selectUniverse(currentValue)
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.pageState.loading
        visible: running
    }
    Label {
        anchors.centerIn: parent
        visible: page.pageState.errorText !== ""
        text: page.pageState.errorText
    }

    Flickable {
        id: grid
        objectName: "patchMapGrid"
        anchors.fill: parent
        anchors.topMargin: 12 // the first row's names clear the floating menu bubble
        visible: !page.pageState.loading && page.pageState.errorText === ""
        contentHeight: Math.ceil(512 / page.columns) * (page.cell + 1) + 4
        clip: true

        Repeater {
            model: page.pageState.cells
            delegate: Rectangle {
                id: cellItem
                required property var modelData
                required property int index
                x: 2 + (index % page.columns) * (page.cell + 1)
                y: 2 + Math.floor(index / page.columns) * (page.cell + 1)
                width: page.cell
                height: page.cell
                radius: modelData.kind === "used" ? 0 : 2
                color: modelData.kind === "free" ? "#2a2a2a" : modelData.kind === "used"
                                                   ? modelData.color : "#444"
                clip: true
                // Rounded ends of a fixture's bar: square corners are patched over.
                Rectangle {
                    visible: cellItem.modelData.kind === "used"
                    anchors.fill: parent
                    radius: 4
                    color: cellItem.modelData.color
                }
                Rectangle {
                    visible: cellItem.modelData.kind === "used" && !cellItem.modelData.roundLeft
                    width: parent.width / 2
                    height: parent.height
                    color: cellItem.modelData.color
                }
                Rectangle {
                    visible: cellItem.modelData.kind === "used" && !cellItem.modelData.roundRight
                    x: parent.width / 2
                    width: parent.width / 2
                    height: parent.height
                    color: cellItem.modelData.color
                }
                Repeater {
                    // Enough stripes, 8 apart, to cross the whole cell on the diagonal.
                    model: cellItem.modelData.kind === "conflict" ? Math.ceil(3 * cellItem.width / 8) + 2 : 0
                    delegate: Rectangle {
                        required property int index
                        readonly property var colors: cellItem.modelData.colors
                        width: 4
                        height: cellItem.height * 2
                        x: index * 4 * 2 - cellItem.height
                        y: -cellItem.height / 2
                        rotation: 45
                        color: colors[index % colors.length]
                    }
                }
                Label {
                    anchors.centerIn: parent
                    text: cellItem.modelData.channel
                    font.pixelSize: 8
                    font.bold: cellItem.modelData.kind === "conflict"
                    color: cellItem.modelData.kind === "free" ? "#9e9e9e" : "#8cffffff"
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: cellItem.modelData.kind !== "free"
                    onClicked: sheet.show(page.pageState.channelInfo(cellItem.modelData.channel))
                }
            }
        }

        // The fixture names over the cells; they take no touches.
        Repeater {
            model: page.pageState.labels
            delegate: Label {
                required property var modelData
                // Fixtures sharing cells split the row's height, one lane each.
                readonly property real laneHeight: page.cell / modelData.lanes
                x: modelData.column * (page.cell + 1) + 2 + 3
                y: modelData.row * (page.cell + 1) + 2 + modelData.lane * laneHeight + (laneHeight - height) / 2
                width: modelData.span * (page.cell + 1) - 1 - 4
                elide: Text.ElideRight
                text: modelData.text
                color: "white"
                font.bold: true
                font.pixelSize: Math.max(7, Math.min(14, 0.32 * page.cell, 0.8 * laneHeight))
                style: Text.Outline
                styleColor: "black"
            }
        }
    }

    Drawer {
        id: sheet
        font.capitalization: Font.MixedCase
        // The dark scrim of every dialog (the style's own is light in the dark theme).
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        objectName: "channelSheet"
        property var info: ({})
        function show(i) {
            info = i;
            open();
        }
        edge: Qt.BottomEdge
        Material.theme: Material.Dark
        background: Rectangle {
            color: "#303030"
            radius: 12
        }
        width: page.width
        height: Math.min(page.height * 0.6, 120 + (info.rows ? info.rows.length : 0) * 90)
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            Label {
                text: sheet.info.heading || ""
                font.pixelSize: 20
            }
            Label {
                visible: !!sheet.info.conflict
                text: "ADDRESS CONFLICT"
                color: "red"
                font.bold: true
                font.pixelSize: 12
            }
            Repeater {
                model: sheet.info.rows || []
                delegate: RowLayout {
                    id: slotRow
                    required property var modelData
                    // The whole width of the sheet, so the buttons sit at its right edge.
                    Layout.fillWidth: true
                    Layout.preferredWidth: sheet.availableWidth - 32
                    Rectangle {
                        width: 12
                        height: 12
                        radius: 6
                        color: slotRow.modelData.color
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label {
                            text: slotRow.modelData.name
                        }
                        Label {
                            text: slotRow.modelData.subtitle
                            opacity: 0.7
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Button {
                        text: "Configure"
                        onClicked: {
                            sheet.close();
                            page.pageState.configure(slotRow.modelData.fixtureId);
                        }
                    }
                    Button {
                        objectName: "sheetInteract"
                        text: "Interact"
                        onClicked: {
                            sheet.close();
                            page.pageState.interact(slotRow.modelData.fixtureId);
                        }
                    }
                }
            }
        }
    }
}
