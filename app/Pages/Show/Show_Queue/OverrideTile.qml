// One override tile of the show-queue page's strip: a button played through the page's play
// surface, or a fader that drives its own level; in edit mode a card with a delete button
// that can be dropped on another card to swap the two. The tile's state does the work.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../../../Views"

Item {
    id: tile
    objectName: "overrideTile_" + item.name

    required property var item
    required property EffectsPanelState pageState

    OverrideTileState {
        id: tileState
        page: tile.pageState
        itemId: tile.item.id
        box: tile.item.slider ? fader : pad
    }

    // The button.
    Item {
        anchors.fill: parent
        visible: !tile.pageState.isEditMode && !tile.item.slider
        Rectangle {
            id: pad
            objectName: "overridePad_" + tile.item.name
            property int margin: tileState.isActive ? 10 : 5
            x: margin
            y: margin
            width: parent.width - 2 * margin
            height: parent.height - 34 - 2 * margin
            radius: 18
            color: tileState.isActive ? tile.item.color : "#2C2C2C"
            Behavior on margin { NumberAnimation { duration: 60; easing.type: Easing.OutCubic } }
            Label {
                anchors.centerIn: parent
                text: tile.item.icon
                font.pixelSize: 30
                color: tileState.isActive && tile.item.dark ? "#121212" : "white"
            }
        }
        Label {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: tile.item.name
            color: "#D0D0D0"
            font.pixelSize: 13
        }
    }

    // The fader.
    EffectsPanelDMXSlider {
        id: fader
        objectName: "overrideFader_" + tile.item.name
        anchors.fill: parent
        visible: !tile.pageState.isEditMode && tile.item.slider
        name: tile.item.name
        value: tileState.level
        isActive: tileState.isActive
        isPercentage: tileState.showPercentage
        color: tile.item.color
        hasToggle: true
        onChanged: function(level) { tileState.setLevel(level) }
        onToggled: function(on) { tileState.setSwitch(on) }
    }

    // Edit mode: a card to delete, or to drop on another card.
    DropArea {
        anchors.fill: parent
        visible: tile.pageState.isEditMode
        keys: ["override"]
        onEntered: function(drag) {
            drag.accepted = drag.source && drag.source.layoutIndex !== tile.item.layoutIndex
        }
        onDropped: function(drop) {
            if (drop.source) tile.pageState.swapOverrides(drop.source.layoutIndex, tile.item.layoutIndex)
        }
        Rectangle {
            id: card
            objectName: "overrideCard_" + tile.item.name
            readonly property int layoutIndex: tile.item.layoutIndex
            width: tile.width
            height: tile.height
            radius: 12
            color: "#1E1E1E"
            border.width: 4
            border.color: "#0E2A44"
            opacity: cardDrag.drag.active ? 0.8 : 1
            Drag.active: cardDrag.drag.active
            Drag.keys: ["override"]
            Drag.source: card
            Drag.hotSpot.x: width / 2
            Drag.hotSpot.y: height / 2
            states: State {
                when: cardDrag.drag.active
                ParentChange { target: card; parent: tile.parent }
            }
            Label {
                anchors.centerIn: parent
                width: parent.width - 12
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: tile.item.name
                color: "white"
            }
            MouseArea {
                id: cardDrag
                anchors.fill: parent
                drag.target: card
                onReleased: {
                    card.Drag.drop()
                    card.x = 0
                    card.y = 0
                }
            }
            ToolButton {
                objectName: "overrideDelete_" + tile.item.name
                anchors.top: parent.top
                anchors.right: parent.right
                text: "\u2716"
                onClicked: tileState.remove()
            }
        }
    }
}
