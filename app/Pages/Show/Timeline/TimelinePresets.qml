// The presets strip above the timeline's rows while drag-and-drop mode is on: the search button
// and one chip per category, then the cards of the selected category, each dragged onto a row
// to place a scene built from its preset. A tap on a card opens its sheet.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
import "../../../Views"

Item {
    id: strip
    objectName: "presetsStrip"
    required property TimelinePresetsState presets
    // The item the drag image moves in (the page), so it can leave the strip.
    required property Item dragLayer

    readonly property real cardSize: presets.cardSize
    readonly property color primaryColor: "#1F8CF9"
    readonly property color secondaryColor: "#0673E0"
    readonly property color iconColor: "#002448"
    readonly property color chipIconColor: "#00488E"
    implicitHeight: presets.shown ? cardSize + 73 : 0
    visible: presets.shown
    Component.onCompleted: Qt.callLater(() => {
        if (strip.Window.window) strip.presets.setScreenWidth(strip.Window.window.width)
    })

    Rectangle {
        id: bar
        width: parent.width
        height: 63
        color: strip.secondaryColor
        // Raised on the bar, in the bar's colour, a magnifier in the timeline's icon colour.
        Button {
            id: search
            objectName: "presetSearchButton"
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            width: 56; height: 40
            Accessible.name: "Search presets"
            background: Item {
                // The shadow under the raised face, drawn alike by every renderer.
                Rectangle { anchors.fill: parent; anchors.topMargin: 2; anchors.bottomMargin: -2
                            radius: 4; color: "#55000000" }
                Rectangle { anchors.fill: parent; radius: 4
                            color: search.down ? Qt.darker(strip.secondaryColor, 1.15) : strip.secondaryColor }
            }
            contentItem: Item {
                Item {
                    objectName: "searchGlyph"
                    anchors.centerIn: parent
                    width: 22; height: 22
                    Rectangle { x: 1; y: 1; width: 14; height: 14; radius: 7; color: "transparent"
                                border.width: 3; border.color: strip.iconColor }
                    Rectangle { x: 13; y: 14; width: 9; height: 4; radius: 2; color: strip.iconColor
                                rotation: 45; transformOrigin: Item.Left }
                }
            }
            onClicked: strip.presets.openSearch()
        }
        ListView {
            objectName: "presetChips"
            anchors { left: search.right; leftMargin: 8; right: parent.right; top: parent.top; bottom: parent.bottom; topMargin: 10; bottomMargin: 10 }
            orientation: ListView.Horizontal
            spacing: 6
            clip: true
            model: strip.presets.chips
            // The selected category's chip on the primary colour with its count in the chip
            // icon colour; the others on the secondary colour, their counts in the primary.
            delegate: KLChoiceChip {
                required property var modelData
                objectName: "chip-" + modelData.name
                height: 43
                horizontalPadding: 10
                radius: 8
                border.color: strip.primaryColor
                label: modelData.label
                count: String(modelData.count)
                selected: modelData.selected
                selectedColor: strip.primaryColor
                unselectedColor: strip.secondaryColor
                labelColor: "white"
                labelFont: KLTextStyles.font(14, 400)
                labelMaxWidth: 160
                countColor: strip.primaryColor
                selectedCountColor: strip.chipIconColor
                onTapped: strip.presets.selectChip(modelData.name)
            }
        }
    }

    Rectangle {
        anchors { top: bar.bottom; left: parent.left; right: parent.right }
        height: strip.cardSize + 10
        color: "#081016"
        ListView {
            id: cards
            objectName: "presetCards"
            anchors { fill: parent; topMargin: 5; bottomMargin: 5; leftMargin: 4 }
            orientation: ListView.Horizontal
            clip: true
            interactive: false // a mouse drag moves a card; the wheel and the bar scroll the list
            model: strip.presets.cards
            header: Item {
                width: strip.presets.cards.length > 0 ? 24 : 0
                height: cards.height
                Text {
                    visible: strip.presets.cards.length > 0
                    anchors.centerIn: parent
                    rotation: -90
                    text: "PRESETS"
                    color: "#BDBDBD"
                    font.pixelSize: 11
                }
            }
            ScrollBar.horizontal: ScrollBar { policy: cards.contentWidth > cards.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
            WheelHandler {
                acceptedDevices: PointerDevice.Mouse
                onWheel: (event) => {
                    if (event.angleDelta.y === 0 || event.angleDelta.x !== 0) return
                    const max = Math.max(0, cards.contentWidth - cards.width)
                    cards.contentX = Math.max(0, Math.min(max, cards.contentX - event.angleDelta.y))
                }
            }
            delegate: Item {
                id: card
                required property var modelData
                objectName: "preset-" + modelData.id
                width: strip.cardSize + 2
                height: strip.cardSize
                // The card's place while it is dragged.
                Rectangle {
                    anchors { fill: parent; margins: 1 }
                    radius: 8
                    visible: proxy.Drag.active
                    color: "#424242"
                    Text { anchors.centerIn: parent; text: "See ya!"; color: "white"; font.pixelSize: 13 }
                }
                Rectangle {
                    anchors { fill: parent; margins: 1 }
                    visible: !proxy.Drag.active
                    radius: 8
                    color: card.modelData.shared ? "#081016" : "#192732"
                    border.width: 2
                    border.color: card.modelData.borderColor
                    Text {
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6 }
                        text: card.modelData.name
                        color: "white"
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter; bottomMargin: 4 }
                        text: "\u2630"
                        color: "#2B3136"
                        font.pixelSize: 16
                    }
                }
                // The image under the pointer: the preset's name on its colour, anchored there.
                Item {
                    id: proxy
                    objectName: "presetDragProxy"
                    property int frameId: 0
                    property int rowId: 0
                    property int presetId: card.modelData.id
                    width: strip.cardSize
                    height: strip.cardSize
                    visible: Drag.active
                    z: 100
                    Drag.keys: ["scene"]
                    Drag.hotSpot.x: 0
                    Drag.hotSpot.y: 0
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: Qt.rgba(card.modelData.borderColor.r, card.modelData.borderColor.g,
                                       card.modelData.borderColor.b, 0.3)
                        Text { anchors.centerIn: parent; width: parent.width - 8; text: card.modelData.name
                               color: "white"; wrapMode: Text.Wrap; maximumLineCount: 2
                               horizontalAlignment: Text.AlignHCenter; font.pixelSize: 13 }
                    }
                }
                TimelinePresetBottomSheet {
                    anchors.fill: parent
                    presets: strip.presets
                    presetId: card.modelData.id
                    dragTarget: proxy
                    dragLayer: strip.dragLayer
                }
            }
        }
    }
}
