// The queue playback panel page: the panel's cues by category (strips of packed columns, a
// wide window's wrapping boxes, a list, or the flow view), the app bar with blackout and the
// options drawer, and the floating button. It only lays out and binds: every decision lives
// in its QueuePlaybackState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Common"

Item {
    id: page
    objectName: "queuePlaybackPage"

    required property QueuePlaybackState pageState
    readonly property color blue: "#1F8CF9"
    readonly property color darkBlue: "#0E2A44"
    readonly property color black: "#121212"
    readonly property color darker: "#1A1A1A"
    readonly property bool wide: width >= 900
    readonly property bool landscape: width > height
    readonly property int columnWidth: 124

    Material.theme: Material.Dark
    Material.accent: blue
    focus: true

    Keys.onPressed: function(event) {
        if (!event.isAutoRepeat && page.pageState.keyPressed(event.key)) event.accepted = true
    }
    Keys.onReleased: function(event) {
        if (!event.isAutoRepeat && page.pageState.keyReleased(event.key)) event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // The background photo, under a dark veil; it takes no touches.
    Image {
        objectName: "panelBackground"
        anchors.fill: parent
        visible: page.pageState.background !== ""
        source: page.pageState.background === "" ? "" : "file:" + page.pageState.background
        sourceSize.width: 2048
        sourceSize.height: 2048
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: 0.45
        }
    }

    // ---- the screens that are not the panel ----
    Item {
        anchors.fill: parent
        visible: page.pageState.screen !== "panel"
        ToolButton {
            text: "\u2039"
            font.pixelSize: 28
            onClicked: page.pageState.back()
        }
        LoadingBar {
            anchors.centerIn: parent
            visible: page.pageState.screen === "loading"
        }
        Label {
            objectName: "queuePlaybackMessage"
            anchors.centerIn: parent
            visible: page.pageState.screen === "error" || page.pageState.screen === "missing"
            text: page.pageState.screen === "error" ? "Error loading panel" : "Panel not found"
            color: "white"
            font.pixelSize: 18
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: page.pageState.screen === "panel"

        // ---- the app bar ----
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: page.darkBlue
            ToolButton {
                objectName: "queuePlaybackBack"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2039"
                font.pixelSize: 28
                onClicked: page.pageState.back()
            }
            Label {
                objectName: "queuePlaybackTitle"
                anchors.centerIn: parent
                text: page.pageState.name
                color: "white"
                font.pixelSize: 20
                font.bold: true
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.pageState.tempoOn
                    text: page.pageState.tempo + " BPM"
                    color: "#D0D0D0"
                }
                ToolButton {
                    objectName: "queuePlaybackBlackout"
                    text: "Blackout"
                    Material.foreground: "#F72140"
                    onClicked: page.pageState.blackout()
                }
                ToolButton {
                    objectName: "queuePlaybackOptions"
                    text: "\u22EE"
                    font.pixelSize: 24
                    ToolTip.visible: hovered
                    ToolTip.text: "Panel options"
                    onClicked: page.pageState.drawerOpen = true
                }
            }
        }

        // ---- the body ----
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Label {
                objectName: "queuePlaybackEmpty"
                anchors.fill: parent
                anchors.margins: 8
                visible: page.pageState.cueCount === 0
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: "It doesn't look like you don't have any cues yet. \n\nHit the (+) button to get started!"
                color: "white"
                font.pixelSize: 20
            }

            // The grid: category boxes of packed columns.
            Flickable {
                id: grid
                objectName: "queuePlaybackGrid"
                anchors.fill: parent
                visible: page.pageState.cueCount > 0 && !page.pageState.list
                interactive: !page.pageState.surfaceActive
                contentWidth: page.wide ? width : gridRow.width
                contentHeight: page.wide ? gridFlow.height : height
                flickableDirection: page.wide ? Flickable.VerticalFlick : Flickable.HorizontalFlick
                ScrollBar.vertical: ScrollBar { policy: page.pageState.glissando ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
                ScrollBar.horizontal: ScrollBar { policy: page.pageState.glissando ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

                Flow {
                    id: gridFlow
                    visible: page.wide
                    width: grid.width
                    Repeater {
                        model: page.wide ? page.pageState.categories : []
                        delegate: categoryBox
                    }
                }
                Row {
                    id: gridRow
                    visible: !page.wide
                    height: grid.height
                    Repeater {
                        model: page.wide ? [] : page.pageState.categories
                        delegate: categoryBox
                    }
                }
            }

            // The list: one row per cue, under its category.
            ListView {
                id: listView
                objectName: "queuePlaybackList"
                anchors.fill: parent
                visible: page.pageState.cueCount > 0 && page.pageState.list
                model: page.pageState.list ? page.pageState.cues : []
                section.property: "category"
                section.delegate: Label {
                    required property string section
                    leftPadding: 12
                    topPadding: 10
                    bottomPadding: 4
                    text: section
                    color: "white"
                    font.pixelSize: 15
                    font.bold: true
                }
                delegate: Item {
                    id: row
                    required property var modelData
                    readonly property int value: page.pageState.values[String(modelData.id)] || 0
                    width: listView.width
                    height: 70
                    Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        anchors.topMargin: 3
                        anchors.bottomMargin: 3
                        radius: 10
                        color: "#2C2C2C"
                        border.width: 2
                        border.color: row.value > 0 ? row.modelData.color : "transparent"
                        Behavior on border.color { ColorAnimation { duration: 120 } }
                        Rectangle {
                            width: parent.width * row.value / 255
                            height: parent.height
                            radius: 10
                            color: row.modelData.color
                            opacity: 0.5
                            Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                        }
                        Label {
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.name
                            color: "white"
                            font.pixelSize: 16
                        }
                        TapHandler {
                            onPressedChanged: pressed ? page.pageState.press(row.modelData.id)
                                                      : page.pageState.release(row.modelData.id)
                        }
                    }
                }
            }

            // Glissando: every pointer over the tiles goes to the play surface.
            PlaySurfaceArea {
                objectName: "queuePlaybackSurface"
                anchors.fill: parent
                enabled: page.pageState.surfaceActive && !page.pageState.list
                         && !page.pageState.moveCues
                visible: enabled
                surface: page.pageState
            }
        }
    }

    Component {
        id: cueTile
        CueTile {
            cue: parent.cueData
            pageState: page.pageState
        }
    }
    Component {
        id: wheelTile
        ColorWheelTile {
            cue: parent.cueData
            pageState: page.pageState
        }
    }
    Component {
        id: showTile
        ShowButtonTile {
            cue: parent.cueData
            pageState: page.pageState
        }
    }
    Component {
        id: mapTile
        DmxMapTile {
            cue: parent.cueData
            pageState: page.pageState
        }
    }

    Component {
        id: categoryBox
        Rectangle {
            id: box
            required property var modelData
            readonly property int tileHeight: page.wide ? Math.min(560, page.height - 150 - 60)
                                                        : Math.max(200, page.height - 150)
            readonly property int perLine: page.wide
                ? Math.max(1, Math.floor((page.width - 16 - 36) / page.columnWidth)) : 1000
            readonly property var lines: {
                const cols = modelData.columns
                const out = []
                for (let i = 0; i < cols.length; i += perLine) out.push(cols.slice(i, i + perLine))
                return out
            }
            readonly property int longest: {
                let n = 0
                for (const l of lines) n = Math.max(n, l.length)
                return n
            }
            objectName: "category_" + modelData.name
            width: Math.max(1, longest) * page.columnWidth + 36
            height: 30 + lines.length * tileHeight + 16
            color: page.darker
            radius: 10
            border.width: 2
            border.color: "black"
            Label {
                x: 16
                y: 8
                width: box.width - 32
                elide: Text.ElideRight
                text: box.modelData.name
                color: "white"
                font.pixelSize: 15
                font.bold: true
            }
            Column {
                x: 18
                y: 34
                Repeater {
                    model: box.lines
                    delegate: Row {
                        id: line
                        required property var modelData
                        height: box.tileHeight
                        Repeater {
                            model: line.modelData
                            delegate: Item {
                                id: column
                                required property var modelData
                                width: page.columnWidth
                                height: line.height
                                Column {
                                    x: 8
                                    y: 4
                                    width: column.width - 16
                                    height: column.height - 8
                                    Repeater {
                                        model: column.modelData
                                        delegate: Loader {
                                            required property var modelData
                                            width: parent.width
                                            height: parent.height * modelData.weight / 6
                                            sourceComponent: modelData.type === "ColorWheel" ? wheelTile
                                                           : modelData.type === "DmxMap" ? mapTile
                                                           : modelData.type === "Show" ? showTile
                                                           : cueTile
                                            readonly property var cueData: modelData
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- the floating button ----
    RoundButton {
        objectName: "queuePlaybackFab"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: 56
        height: 56
        visible: page.pageState.screen === "panel" && !page.pageState.locked
        Material.background: page.blue
        Material.foreground: "white"
        font.pixelSize: 24
        text: page.pageState.moveCues ? "\u2713" : (page.pageState.rearrange || page.pageState.moveCategories ? "\u2713" : "+")
        onClicked: {
            if (page.pageState.moveCues) page.pageState.saveOrder()
            else if (page.pageState.rearrange) page.pageState.setRearrange(false)
            else if (page.pageState.moveCategories) page.pageState.setMoveCategories(false)
            else if (editing.item) editing.item.openAdd()
            else page.pageState.openEditor(0)
        }
    }

    // The editing tools (add sheet, MIDI mappings, background picker) when this build has them.
    Loader {
        id: editing
        anchors.fill: parent
        source: Qt.resolvedUrl("QueuePlaybackEditingLayer.qml")
        onLoaded: item.pageState = page.pageState
    }

    // ---- the options drawer ----
    Drawer {
        id: drawer
        objectName: "queuePlaybackDrawer"
        edge: Qt.RightEdge
        width: Math.min(360, page.width * 0.8)
        height: page.height
        visible: page.pageState.drawerOpen
        onClosed: page.pageState.drawerOpen = false
        Material.theme: Material.Dark
        background: Rectangle { color: page.darker }
        ScrollView {
            anchors.fill: parent
            Column {
                width: drawer.width
                padding: 8
                spacing: 2
                Label {
                    text: "Panel options"
                    font.pixelSize: 18
                    font.bold: true
                    color: "white"
                    bottomPadding: 8
                }
                ItemDelegate {
                    objectName: "drawerPrecedence"
                    width: parent.width - 16
                    text: "Precedence: " + page.pageState.precedence.toUpperCase()
                    onClicked: page.pageState.cyclePrecedence()
                }
                ItemDelegate {
                    width: parent.width - 16
                    text: "Blackout"
                    onClicked: page.pageState.blackout(true)
                }
                Switch { text: "Move Cues"; visible: !page.pageState.flow; checked: page.pageState.moveCues; onToggled: page.pageState.setMoveCues(checked) }
                Switch { text: "Move Categories"; visible: !page.pageState.flow; checked: page.pageState.moveCategories; onToggled: page.pageState.setMoveCategories(checked) }
                Switch { text: "Rearrange"; visible: page.pageState.flow; checked: page.pageState.rearrange; onToggled: page.pageState.setRearrange(checked) }
                Switch { text: "Lock scrolling"; visible: page.pageState.flow; checked: page.pageState.flowScrollLocked; onToggled: page.pageState.setFlowScrollLocked(checked) }
                ItemDelegate {
                    objectName: "panel-midi-mappings-tile"
                    width: parent.width - 16
                    visible: editing.item !== null && editing.item.hasMidi
                    text: "MIDI Mappings"
                    onClicked: { page.pageState.drawerOpen = false; editing.item.openMidi() }
                }
                ItemDelegate {
                    objectName: "panel-background-tile"
                    width: parent.width - 16
                    visible: editing.item !== null
                    text: page.pageState.background === "" ? "Background image\nShow a photo behind the cues, on this device"
                                                           : "Background image\nTap to change the photo"
                    onClicked: editing.item.pickBackground()
                    ToolButton {
                        objectName: "panel-background-clear"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: page.pageState.background !== ""
                        text: "\u2715"
                        ToolTip.visible: hovered
                        ToolTip.text: "Remove background"
                        onClicked: editing.item.clearBackground()
                    }
                }
                Switch { objectName: "drawerFlow"; text: "Flow view"; checked: page.pageState.flow; onToggled: page.pageState.setFlow(checked) }
                Switch { objectName: "drawerList"; text: "List view"; checked: page.pageState.list; onToggled: page.pageState.setList(checked) }
                Switch { objectName: "drawerGlissando"; text: "Glissando drag"; checked: page.pageState.glissando; onToggled: page.pageState.setGlissando(checked) }
                Switch { text: "Play shows in sequence"; checked: page.pageState.sequence; onToggled: page.pageState.setSequence(checked) }
                ItemDelegate {
                    objectName: "drawerTapTempo"
                    width: parent.width - 16
                    text: "Tap Tempo (" + page.pageState.tempo + ")"
                    onClicked: page.pageState.tapTempo()
                }
                Switch { text: "Use Tempo"; checked: page.pageState.tempoOn; onToggled: page.pageState.setTempoOn(checked) }
                Switch { text: "Use Timecode"; checked: page.pageState.timecodeOn; onToggled: page.pageState.setTimecodeOn(checked) }
            }
        }
    }
}
