// The queue playback panel page: the panel's cues by category (strips of packed columns, a
// wide window's wrapping boxes or, moving cues, its row of boxes, a list, or the flow view), the app bar with blackout and the
// options drawer, and the floating button. It only lays out and binds: every decision lives
// in its QueuePlaybackState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Common"
import "../../../Views"

// The page is the content of the lock-out's shell: while locked its lock button and back ask
// for the code, and in lock-all the shell's overlay takes every touch and key.
LockoutShell {
    id: page
    objectName: "queuePlaybackPage"

    required property QueuePlaybackState pageState
    lockout: pageState.lockout
    // The window's drawn frames time a show button's press.
    readonly property var frameWindow: Window.window
    onFrameWindowChanged: pageState.watchFrames(frameWindow)
    readonly property color blue: "#1F8CF9"
    readonly property color darkBlue: "#0E2A44"
    readonly property color black: "#121212"
    readonly property color darker: "#1A1A1A"
    // Wide (boxes wrapping, or in a row while moving cues), landscape (a row of strips) or
    // portrait (a column of strips).
    readonly property var gridLayout: pageState.gridLayout(width, height, pageState.moveCues)
    readonly property bool wide: gridLayout.mode === "wide"
    readonly property bool portrait: gridLayout.mode === "portrait"
    readonly property int columnWidth: 124
    // The two cues of a drag in "Move Cues", and the category hovered in "Move Categories".
    property int hoveredCue: 0
    property color draggedCueColor: "transparent"
    readonly property color hoveredCueColor: "transparent"
    property string hoveredCategory: ""
    property string draggedCategory: ""
    property Item draggedFace: null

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
                visible: !page.pageState.locked
                text: "\u2039"
                font.pixelSize: 28
                onClicked: page.pageState.back()
            }
            // While locked the lock takes the back button's place; a tap asks for the code.
            ToolButton {
                objectName: "lockout-leading"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                visible: page.pageState.locked
                ToolTip.visible: hovered
                ToolTip.text: "Locked"
                onClicked: page.pageState.back()
                LockoutLockIcon { anchors.centerIn: parent }
            }
            KLAppBarTitle {
                objectName: "queuePlaybackTitle"
                anchors.centerIn: parent
                // Centred, and clear of the controls on both sides.
                width: Math.max(0, parent.width - 2 * Math.max(barActions.width + 8, 64))
                horizontalAlignment: Text.AlignHCenter
                text: page.pageState.name
            }
            Row {
                id: barActions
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
        // With glissando drag every pointer over the tiles also goes to the play surface,
        // without being stopped: edit buttons, scrollbars and faders keep their own.
        PlaySurfaceListener {
            id: body
            objectName: "queuePlaybackSurface"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            active: page.pageState.surfaceActive
                    && (page.pageState.body === "grid" || page.pageState.body === "flow")
                    && !page.pageState.moveCues && !page.pageState.rearrange
            surface: page.pageState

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
                visible: page.pageState.cueCount > 0 && page.pageState.body === "grid"
                // A play surface: a drag plays the tiles, the scrollbars and the wheel scroll.
                readonly property bool playSurface: body.active
                interactive: !playSurface
                boundsBehavior: playSurface ? Flickable.StopAtBounds : Flickable.DragAndOvershootBounds
                readonly property bool vertical: page.gridLayout.area !== "row"
                contentWidth: vertical ? width : gridRow.width
                contentHeight: page.gridLayout.area === "wrap" ? gridFlow.height
                               : page.gridLayout.area === "column" ? gridColumn.height : height
                flickableDirection: vertical ? Flickable.VerticalFlick : Flickable.HorizontalFlick
                // The one page offset runs along the new direction: the old one would shift the
                // content out of place.
                onVerticalChanged: {
                    if (vertical) contentX = 0
                    else contentY = 0
                }
                ScrollBar.vertical: PanelScrollBar {
                    objectName: "gridVerticalBar"
                    policy: grid.playSurface && grid.vertical ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }
                // The row of strips has its bar on top, over the strips' names.
                ScrollBar.horizontal: PanelScrollBar {
                    objectName: "gridHorizontalBar"
                    parent: grid.parent
                    anchors.top: grid.top
                    anchors.left: grid.left
                    anchors.right: grid.right
                    thickness: 17
                    // Outside the grid it would stay over the list or the flow view.
                    policy: !grid.visible || grid.vertical ? ScrollBar.AlwaysOff
                            : grid.playSurface ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }
                // A flickable that does not take drags takes no wheel either: scroll by hand,
                // a vertical wheel moving a horizontal strip too.
                function wheelBy(dx, dy) {
                    if (flickableDirection === Flickable.HorizontalFlick)
                        contentX = Math.max(0, Math.min(contentWidth - width, contentX - (dx !== 0 ? dx : dy)))
                    else
                        contentY = Math.max(0, Math.min(contentHeight - height, contentY - dy))
                }
                WheelHandler {
                    target: null
                    enabled: !grid.interactive
                    onWheel: event => grid.wheelBy(0, event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y)
                }
                WheelHandler {
                    target: null
                    enabled: !grid.interactive
                    orientation: Qt.Horizontal
                    onWheel: event => grid.wheelBy(event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x, 0)
                }

                Flow {
                    id: gridFlow
                    visible: page.gridLayout.area === "wrap"
                    width: grid.width
                    Repeater {
                        model: page.gridLayout.area === "wrap" && page.pageState.body === "grid"
                               ? page.pageState.categories : []
                        delegate: categoryBox
                    }
                }
                Row {
                    id: gridRow
                    visible: !grid.vertical
                    height: grid.height
                    padding: 8
                    spacing: 16
                    Repeater {
                        model: !grid.vertical && page.pageState.body === "grid" ? page.pageState.categories : []
                        delegate: categoryBox
                    }
                }
                Column {
                    id: gridColumn
                    visible: page.gridLayout.area === "column"
                    width: grid.width
                    padding: 8
                    spacing: 16
                    Repeater {
                        model: page.gridLayout.area === "column" && page.pageState.body === "grid"
                               ? page.pageState.categories : []
                        delegate: categoryBox
                    }
                }
            }

            // The list: one row per cue, under its category.
            ListView {
                id: listView
                objectName: "queuePlaybackList"
                anchors.fill: parent
                visible: page.pageState.cueCount > 0 && page.pageState.body === "list"
                model: page.pageState.body === "list" ? page.pageState.listCues : []
                section.property: "category"
                footer: Item { width: 1; height: 24 }
                section.delegate: Rectangle {
                    required property string section
                    width: listView.width
                    height: header.implicitHeight + 20
                    color: page.darker
                    Label {
                        id: header
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.section
                        elide: Text.ElideRight
                        color: "white"
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
                delegate: QueuePlaybackListRow {
                    id: row
                    required property var modelData
                    cue: modelData
                    pageState: page.pageState
                    width: listView.width
                    // The row's MIDI badge over its top-right corner: its plain binding.
                    MidiBadge {
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.topMargin: 1
                        cueId: row.modelData.id
                        pageState: page.pageState
                        corner: false
                        maxWidth: listView.width / 4
                    }
                }
            }

            // The flow view: every cue on a free canvas of 72-pixel cells. In rearrange mode a
            // tile moves by a drag anywhere on it and resizes by its corner handle; the state
            // decides where a drop lands and whether it fits.
            Flickable {
                id: flowView
                objectName: "queuePlaybackFlow"
                anchors.fill: parent
                visible: page.pageState.cueCount > 0 && page.pageState.body === "flow"
                readonly property bool scrollable: !page.pageState.flowScrollLocked || page.pageState.rearrange
                readonly property var layout: {
                    page.pageState.cues
                    page.pageState.rearrange
                    return visible ? page.pageState.flowLayout(width, height)
                                   : ({ tiles: [], width: 0, height: 0, labels: false })
                }
                readonly property var candidate: page.pageState.flowDragId !== 0
                                                 ? page.pageState.flowCandidate() : ({})
                interactive: scrollable
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: layout.width
                contentHeight: layout.height
                clip: true
                ScrollBar.vertical: ScrollBar {
                    policy: flowView.scrollable ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    interactive: flowView.scrollable
                    width: 12
                }
                ScrollBar.horizontal: ScrollBar {
                    policy: flowView.scrollable ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    interactive: flowView.scrollable
                    height: 12
                }

                Item {
                    id: flowCanvas
                    objectName: "flowCanvas"
                    width: flowView.layout.width
                    height: flowView.layout.height

                    // The dot grid, in the middle of the gaps' crossings.
                    Canvas {
                        anchors.fill: parent
                        visible: page.pageState.rearrange
                        renderStrategy: Canvas.Cooperative
                        onWidthChanged: requestPaint()
                        onHeightChanged: requestPaint()
                        onVisibleChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.fillStyle = Qt.rgba(1, 1, 1, 0.18)
                            for (let i = 0; i <= Math.ceil(width / 72); ++i)
                                for (let j = 0; j <= Math.ceil(height / 72); ++j) {
                                    ctx.beginPath()
                                    ctx.arc(72 * i + 4, 72 * j + 4, 1.5, 0, 2 * Math.PI)
                                    ctx.fill()
                                }
                        }
                    }

                    Repeater {
                        model: flowView.layout.tiles
                        delegate: Item {
                            id: flowTile
                            required property var modelData
                            readonly property bool dragged: page.pageState.flowDragId === modelData.id
                            readonly property bool resizing: dragged && page.pageState.flowDragResize
                            readonly property real baseW: 64 * modelData.w + 8 * (modelData.w - 1)
                            readonly property real baseH: 64 * modelData.h + 8 * (modelData.h - 1)
                            objectName: "flow-tile-" + modelData.id
                            x: 8 + 72 * modelData.x + (dragged && !resizing ? page.pageState.flowDragDx : 0)
                            y: 8 + 72 * modelData.y + (dragged && !resizing ? page.pageState.flowDragDy : 0)
                            z: dragged ? 2 : 1
                            width: !resizing || modelData.widthLocked ? baseW
                                   : Math.max(modelData.minWidth, baseW + page.pageState.flowDragDx)
                            height: !resizing ? baseH
                                    : Math.max(modelData.minHeight, baseH + page.pageState.flowDragDy)
                            opacity: dragged ? 0.85 : 1

                            Item {
                                anchors.fill: parent
                                anchors.leftMargin: 4
                                anchors.rightMargin: 4
                                BadgedTile {
                                    anchors.fill: parent
                                    enabled: !page.pageState.rearrange
                                    cueData: flowTile.modelData
                                }
                            }
                            Label {
                                x: 8
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 7
                                visible: flowView.layout.labels && flowTile.modelData.w >= 2
                                width: Math.max(0, flowTile.width / 2 - 30)
                                elide: Text.ElideRight
                                text: flowTile.modelData.category
                                color: "#B0B0B0"
                                opacity: 0.8
                                font.pixelSize: 9
                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: page.pageState.rearrange
                                color: "transparent"
                                radius: 8
                                border.width: 2
                                border.color: flowTile.dragged ? page.blue : Qt.rgba(1, 1, 1, 0.35)
                            }
                            // Pan anywhere on the tile moves it; the handle resizes it.
                            MouseArea {
                                id: moveArea
                                objectName: "flow-move-" + flowTile.modelData.id
                                anchors.fill: parent
                                enabled: page.pageState.rearrange
                                visible: enabled
                                preventStealing: true
                                property point last
                                property bool panning: false
                                function canvasPos(mouse) { return mapToItem(flowCanvas, mouse.x, mouse.y) }
                                onPressed: function(mouse) { last = canvasPos(mouse); panning = false }
                                onPositionChanged: function(mouse) {
                                    const p = canvasPos(mouse)
                                    if (!panning) {
                                        if (Math.abs(p.x - last.x) + Math.abs(p.y - last.y) < 4) return
                                        panning = true
                                        page.pageState.startFlowDrag(flowTile.modelData.id, false)
                                    }
                                    page.pageState.updateFlowDrag(flowTile.modelData.id, p.x - last.x, p.y - last.y)
                                    last = p
                                }
                                onReleased: if (panning) { panning = false; page.pageState.endFlowDrag(flowTile.modelData.id) }
                                onCanceled: if (panning) { panning = false; page.pageState.cancelFlowDrag(flowTile.modelData.id) }
                            }
                            Rectangle {
                                objectName: "flow-resize-" + flowTile.modelData.id
                                visible: page.pageState.rearrange
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                width: 28
                                height: 28
                                radius: 8
                                color: page.blue
                                Label {
                                    anchors.centerIn: parent
                                    text: "\u2198"
                                    color: "white"
                                    font.pixelSize: 16
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    enabled: page.pageState.rearrange
                                    preventStealing: true
                                    property point last
                                    property bool panning: false
                                    function canvasPos(mouse) { return mapToItem(flowCanvas, mouse.x, mouse.y) }
                                    onPressed: function(mouse) { last = canvasPos(mouse); panning = false }
                                    onPositionChanged: function(mouse) {
                                        const p = canvasPos(mouse)
                                        if (!panning) {
                                            if (Math.abs(p.x - last.x) + Math.abs(p.y - last.y) < 4) return
                                            panning = true
                                            page.pageState.startFlowDrag(flowTile.modelData.id, true)
                                        }
                                        page.pageState.updateFlowDrag(flowTile.modelData.id, p.x - last.x, p.y - last.y)
                                        last = p
                                    }
                                    onReleased: if (panning) { panning = false; page.pageState.endFlowDrag(flowTile.modelData.id) }
                                    onCanceled: if (panning) { panning = false; page.pageState.cancelFlowDrag(flowTile.modelData.id) }
                                }
                            }
                        }
                    }

                    // Where the drop would land: blue when it fits, red when it would overlap.
                    Rectangle {
                        objectName: "flow-drop-target"
                        visible: page.pageState.flowDragId !== 0 && flowView.candidate.w !== undefined
                        readonly property color tint: flowView.candidate.fits ? page.blue : "#E53935"
                        x: 8 + 72 * (flowView.candidate.x || 0)
                        y: 8 + 72 * (flowView.candidate.y || 0)
                        width: 64 * (flowView.candidate.w || 1) + 8 * ((flowView.candidate.w || 1) - 1)
                        height: 64 * (flowView.candidate.h || 1) + 8 * ((flowView.candidate.h || 1) - 1)
                        z: 3
                        radius: 8
                        color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
                        border.width: 2
                        border.color: tint
                    }
                }
            }

            // "Move Categories": a category tile dropped on another swaps their places.
            Flickable {
                id: categoryReorder
                objectName: "categoryReorder"
                anchors.fill: parent
                visible: page.pageState.cueCount > 0 && page.pageState.body === "moveCategories"
                contentHeight: reorderColumn.height + 32
                Column {
                    id: reorderColumn
                    x: 16
                    y: 16
                    width: categoryReorder.width - 32
                    spacing: 16
                    Label {
                        objectName: "categoryReorderHint"
                        text: page.pageState.categoryNames.length >= 2
                              ? "Drag a category onto another to swap their positions."
                              : "This panel needs at least two categories to reorder."
                        color: "#B0B0B0"
                        font.pixelSize: 12
                    }
                    Flow {
                        width: parent.width
                        spacing: 12
                        Repeater {
                            model: page.pageState.moveCategories ? page.pageState.categoryNames : []
                            delegate: Item {
                                id: catSlot
                                required property string modelData
                                readonly property bool hovered: page.hoveredCategory === modelData
                                objectName: "category-tile-" + modelData
                                width: 100
                                height: 100
                                z: catFace.Drag.active ? 10 : 0
                                DropArea {
                                    anchors.fill: parent
                                    keys: ["category"]
                                    onEntered: function(drag) {
                                        if (drag.source.name === catSlot.modelData) {
                                            drag.accepted = false
                                            return
                                        }
                                        page.hoveredCategory = catSlot.modelData
                                    }
                                    onExited: if (page.hoveredCategory === catSlot.modelData) page.hoveredCategory = ""
                                    onDropped: function(drop) {
                                        page.hoveredCategory = ""
                                        page.pageState.swapCategories(drop.source.name, catSlot.modelData)
                                    }
                                }
                                Rectangle {
                                    id: catFace
                                    readonly property string name: catSlot.modelData
                                    readonly property bool highlight: catSlot.hovered || Drag.active
                                    width: 100
                                    height: 100
                                    radius: 8
                                    color: "#2C2C2C"
                                    opacity: catSlot.hovered ? 0.8 : 1
                                    border.width: 2
                                    border.color: highlight ? page.blue : "black"
                                    Drag.active: catMouse.drag.active
                                    Drag.keys: ["category"]
                                    Drag.source: catFace
                                    Drag.hotSpot.x: catMouse.mouseX
                                    Drag.hotSpot.y: catMouse.mouseY
                                    Column {
                                        anchors.centerIn: parent
                                        width: parent.width - 12
                                        spacing: 6
                                        Label {
                                            width: parent.width
                                            horizontalAlignment: Text.AlignHCenter
                                            text: "\u25A6"
                                            font.pixelSize: 28
                                            color: Qt.rgba(1, 1, 1, 0.54)
                                        }
                                        Label {
                                            width: parent.width
                                            horizontalAlignment: Text.AlignHCenter
                                            wrapMode: Text.WordWrap
                                            maximumLineCount: 2
                                            elide: Text.ElideRight
                                            text: catSlot.hovered && page.draggedCategory !== ""
                                                  ? page.draggedCategory : catSlot.modelData
                                            color: "white"
                                        }
                                    }
                                    MouseArea {
                                        id: catMouse
                                        anchors.fill: parent
                                        drag.target: catFace
                                        preventStealing: true
                                        onPressed: page.draggedCategory = catSlot.modelData
                                        // The drop may rebuild the tiles, this one included, so it
                                        // comes last.
                                        drag.onActiveChanged: if (!drag.active) { catFace.x = 0; catFace.y = 0 }
                                        onReleased: {
                                            const dragging = catFace.Drag.active
                                            page.hoveredCategory = ""
                                            page.draggedCategory = ""
                                            if (dragging) catFace.Drag.drop()
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // While learning: the armed or last learned tile's binding, under the panel.
        MidiLearnDrawer {
            learn: page.pageState.midiLearn
            maxHeight: page.height * 0.42
            Layout.fillWidth: true
            Layout.preferredHeight: height
            Layout.leftMargin: 8
            Layout.rightMargin: 84
            Layout.bottomMargin: visible ? 8 : 0
        }
    }

    // A tile with its MIDI badges. A colour wheel and a fader have them above the tile, centred
    // in a row (the plain badge and, when the cue has an arm binding, the arm badge), the tile
    // taking the rest; every other kind has its plain badge over its top right corner.
    component BadgedTile: Item {
        id: badged
        required property var cueData
        readonly property bool above: cueData.type === "ColorWheel" || cueData.type === "Fader"
        readonly property bool badgesAbove: above && (plainAbove.visible || armAbove.visible)
        Row {
            visible: badged.above
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            MidiBadge {
                id: plainAbove
                cueId: badged.cueData.id
                pageState: page.pageState
                corner: false
                maxWidth: armAbove.visible ? badged.width / 2 - 3 : badged.width
            }
            MidiBadge {
                id: armAbove
                cueId: badged.cueData.id
                pageState: page.pageState
                arm: true
                corner: false
                maxWidth: badged.width / 2 - 3
            }
        }
        Loader {
            anchors.fill: parent
            anchors.topMargin: badged.badgesAbove ? 28 : 0
            sourceComponent: badged.cueData.type === "ColorWheel" ? wheelTile
                           : badged.cueData.type === "DmxMap" ? mapTile
                           : badged.cueData.type === "Show" ? showTile
                           : cueTile
            readonly property var cueData: badged.cueData
        }
        MidiBadge {
            visible: !badged.above && info.text !== undefined
            cueId: badged.cueData.id
            pageState: page.pageState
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
            // A strip is a box of the layout's height; its row fills what the name leaves. A
            // moving tile is as high as a strip, within the row.
            readonly property int tileHeight: page.wide ? page.gridLayout.wideTileHeight
                                                        : Math.max(0, page.gridLayout.stripHeight - 30 - 16)
            readonly property int movingHeight: Math.min(page.gridLayout.stripHeight, tileHeight)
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
            readonly property int contentWidth: page.pageState.moveCues ? Math.max(1, modelData.cues.length) * 116
                                                                        : Math.max(1, longest) * page.columnWidth
            // In a column of strips a strip is as wide as the window and scrolls its row; a
            // wide window's box of moving cues scrolls its row once it would outgrow the window.
            width: page.portrait ? gridColumn.width - 16
                   : page.gridLayout.categoryScrolls ? Math.min(contentWidth + 36, grid.width - 16)
                   : contentWidth + 36
            height: page.wide ? (page.pageState.moveCues ? 30 + tileHeight + 16 : 30 + lines.length * tileHeight + 16)
                              : page.gridLayout.stripHeight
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
            // The category's row. In a column of strips, and in a wide window's row of moving
            // cues, it scrolls sideways under the category's own offset, which outlives the
            // strip; elsewhere the box is as wide as its row and the row does not move.
            Flickable {
                id: stripScroll
                objectName: "stripScroll_" + box.modelData.name
                readonly property bool scrolls: page.gridLayout.categoryScrolls
                x: 18
                y: 34
                width: box.width - 36
                height: page.pageState.moveCues ? box.tileHeight : box.lines.length * box.tileHeight
                clip: scrolls
                contentWidth: box.contentWidth
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                interactive: scrolls && !grid.playSurface
                boundsBehavior: grid.playSurface ? Flickable.StopAtBounds : Flickable.DragAndOvershootBounds
                Component.onCompleted: if (scrolls) contentX = page.pageState.stripOffset(box.modelData.name)
                onContentXChanged: if (scrolls) page.pageState.setStripOffset(box.modelData.name, contentX)
                // Under the row, clear of the tiles' edit buttons.
                ScrollBar.horizontal: PanelScrollBar {
                    objectName: "stripBar_" + box.modelData.name
                    parent: box
                    x: stripScroll.x
                    y: stripScroll.y + stripScroll.height
                    width: stripScroll.width
                    policy: !stripScroll.scrolls ? ScrollBar.AlwaysOff
                            : grid.playSurface ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }
                // The wheel over a strip: sideways moves the strip, upright the column around
                // it, with or without the play surface.
                WheelHandler {
                    target: null
                    enabled: stripScroll.scrolls
                    onWheel: event => grid.wheelBy(0, event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y)
                }
                WheelHandler {
                    target: null
                    enabled: stripScroll.scrolls
                    orientation: Qt.Horizontal
                    onWheel: event => page.scrollFlickable(stripScroll, event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x)
                }

                // "Move Cues": one plain tile per cue; a tile dropped on another of its category
                // swaps places with it.
                Row {
                    y: (stripScroll.height - height) / 2
                    height: box.movingHeight
                    visible: page.pageState.moveCues
                    Repeater {
                        model: page.pageState.moveCues ? box.modelData.cues : []
                        delegate: Item {
                            id: slot
                            required property var modelData
                            readonly property bool hovered: page.hoveredCue === modelData.id
                            objectName: "moving-" + modelData.id
                            width: 116
                            height: box.movingHeight
                            z: face.Drag.active ? 10 : 0

                            DropArea {
                                anchors.fill: parent
                                keys: ["cue"]
                                onEntered: function(drag) {
                                    const c = drag.source.cue
                                    if (!c || c.id === slot.modelData.id || c.category !== slot.modelData.category
                                            || c.orderIndex === slot.modelData.orderIndex) {
                                        drag.accepted = false
                                        return
                                    }
                                    page.hoveredCue = slot.modelData.id
                                }
                                onExited: if (page.hoveredCue === slot.modelData.id) page.hoveredCue = 0
                                onDropped: function(drop) {
                                    page.hoveredCue = 0
                                    page.pageState.swapCues(drop.source.cue.id, slot.modelData.id)
                                }
                            }
                            // The hovered target previews the dragged cue in its place.
                            Rectangle {
                                x: 8
                                width: 100
                                height: parent.height
                                radius: 8
                                visible: slot.hovered || face.Drag.active
                                opacity: 0.8
                                color: slot.hovered ? page.draggedCueColor : (page.hoveredCueColor || slot.modelData.color)
                            }
                            Rectangle {
                                id: face
                                readonly property var cue: slot.modelData
                                x: 8
                                width: 100
                                height: parent.height
                                radius: 8
                                color: slot.modelData.color
                                visible: !slot.hovered || Drag.active
                                Drag.active: faceMouse.drag.active
                                Drag.keys: ["cue"]
                                Drag.source: face
                                Drag.hotSpot.x: faceMouse.mouseX
                                Drag.hotSpot.y: faceMouse.mouseY
                                Column {
                                    anchors.centerIn: parent
                                    width: parent.width - 8
                                    spacing: 6
                                    Label {
                                        width: parent.width
                                        horizontalAlignment: Text.AlignHCenter
                                        wrapMode: Text.WordWrap
                                        text: slot.modelData.name
                                        color: slot.modelData.dark ? page.black : "white"
                                    }
                                    Label {
                                        width: parent.width
                                        horizontalAlignment: Text.AlignHCenter
                                        text: slot.modelData.type === "Flash" ? "\u26A1"
                                              : slot.modelData.type === "Fader" ? "\u2195"
                                              : slot.modelData.type === "ColorWheel" ? "\u25D0"
                                              : slot.modelData.type === "DmxMap" ? "\u25A6"
                                              : slot.modelData.type === "Show" ? "\u25B6" : "\u25CF"
                                        font.pixelSize: 30
                                        color: slot.modelData.dark ? page.black : Qt.rgba(1, 1, 1, 0.54)
                                    }
                                }
                                MouseArea {
                                    id: faceMouse
                                    anchors.fill: parent
                                    drag.target: face
                                    preventStealing: true
                                    onPressed: {
                                        page.draggedFace = face
                                        page.draggedCueColor = slot.modelData.color
                                        page.hoveredCue = 0
                                    }
                                    // The drop may rebuild the tiles, this one included, so it
                                    // comes last.
                                    drag.onActiveChanged: if (!drag.active) { face.x = 8; face.y = 0 }
                                    // Near the window's edge the strip scrolls under the drag.
                                    onPositionChanged: function(mouse) {
                                        if (!drag.active) return
                                        const p = faceMouse.mapToItem(page, mouse.x, mouse.y)
                                        const strip = stripScroll.scrolls ? stripScroll : grid
                                        edgeScroll.target = strip
                                        edgeScroll.pointerMoved(p.x, page.width, strip.contentX,
                                                                strip.contentWidth - strip.width)
                                    }
                                    onReleased: {
                                        const dragging = face.Drag.active
                                        page.hoveredCue = 0
                                        if (dragging) face.Drag.drop()
                                    }
                                }
                            }
                        }
                    }
                }
                Column {
                    visible: !page.pageState.moveCues
                    Repeater {
                        model: page.pageState.moveCues ? [] : box.lines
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
                                            delegate: Item {
                                                id: tileSlot
                                                required property var modelData
                                                width: parent.width
                                                height: parent.height * modelData.weight / 6
                                                BadgedTile {
                                                    anchors.fill: parent
                                                    cueData: tileSlot.modelData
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
        }
    }

    // Scrolls a flickable sideways by a wheel's delta, within its ends.
    function scrollFlickable(f, delta) {
        f.contentX = Math.max(0, Math.min(f.contentWidth - f.width, f.contentX - delta))
    }

    EdgeAutoScroll {
        id: edgeScroll
        // What the drag scrolls: a strip that scrolls its own row, or the row of strips.
        property Flickable target: grid
        // The dragged tile stays under the pointer while the strip moves.
        onOffsetChanged: {
            if (!target) return
            const before = target.contentX
            target.contentX = Math.max(0, Math.min(offset, target.contentWidth - target.width))
            if (page.draggedFace && page.draggedFace.Drag.active) page.draggedFace.x += target.contentX - before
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
        text: page.pageState.midiLearning || page.pageState.moveCues || page.pageState.rearrange
              || page.pageState.moveCategories ? "\u2713" : "+"
        onClicked: {
            if (page.pageState.midiLearning) page.pageState.setMidiLearn(false)
            else if (page.pageState.moveCues) page.pageState.saveOrder()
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

    // The panel's scrollbars: thicker than the style's, rounded, their thumb shown only while
    // there is something to scroll.
    component PanelScrollBar: ScrollBar {
        id: panelBar
        property int thickness: 12
        padding: 0
        contentItem: Rectangle {
            implicitWidth: panelBar.thickness
            implicitHeight: panelBar.thickness
            radius: 6
            visible: panelBar.size < 1
            color: panelBar.pressed ? "#D0D0D0" : "#9A9A9A"
            opacity: 0
        }
        background: Rectangle {
            implicitWidth: panelBar.thickness
            implicitHeight: panelBar.thickness
            radius: 6
            color: "#33000000"
            opacity: 0
            visible: panelBar.size < 1
        }
    }

    // ---- the options drawer ----
    // A drawer switch with a line under its title saying what it does.
    component SubtitledSwitch: Switch {
        id: subtitled
        property string subtitle
        width: drawer.width - 16
        contentItem: Column {
            leftPadding: subtitled.indicator.width + subtitled.spacing
            Label {
                width: parent.width - parent.leftPadding
                text: subtitled.text
                color: "white"
                elide: Text.ElideRight
            }
            Label {
                objectName: subtitled.objectName + "Subtitle"
                width: parent.width - parent.leftPadding
                text: subtitled.subtitle
                color: "white"
                opacity: 0.7
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
        }
    }
    Drawer {
        id: drawer
        objectName: "queuePlaybackDrawer"
        font.capitalization: Font.MixedCase
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        edge: Qt.RightEdge
        width: Math.min(360, page.width * 0.8)
        height: page.height
        visible: page.pageState.drawerOpen
        interactive: !page.pageState.locked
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
                    text: "Panel Options"
                    font.pixelSize: 18
                    font.bold: true
                    color: "white"
                    bottomPadding: 8
                }
                ItemDelegate {
                    background: KLLineBackground { control: precedenceRow }
                    id: precedenceRow
                    objectName: "drawerPrecedence"
                    width: parent.width - 16
                    readonly property string mode: page.pageState.precedence
                    onClicked: page.pageState.cyclePrecedence()
                    contentItem: Row {
                        spacing: 12
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: badge.implicitWidth + 12
                            height: 24
                            radius: 4
                            color: KLColors.blue
                            Label {
                                id: badge
                                anchors.centerIn: parent
                                text: precedenceRow.mode.toUpperCase()
                                color: "white"
                                font.bold: true
                                font.pixelSize: 11
                            }
                        }
                        Column {
                            Label { text: "Precedence Mode"; color: "white" }
                            Label {
                                objectName: "drawerPrecedenceSubtitle"
                                text: precedenceRow.mode === "ltp" ? "Latest cue wins"
                                      : precedenceRow.mode === "merge" ? "Values blend"
                                      : "Highest value wins"
                                color: "white"
                                opacity: 0.7
                                font.pixelSize: 12
                            }
                        }
                    }
                }
                ItemDelegate {
                    id: blackoutRow
                    background: KLLineBackground { control: blackoutRow }
                    width: parent.width - 16
                    text: "Blackout"
                    onClicked: page.pageState.blackout(true)
                }
                // Shows whether the lock is on; a tap asks for a code (the shell's dialogs),
                // and the lock itself turns the switch.
                SubtitledSwitch {
                    id: lockOutSwitch
                    objectName: "panel-lockout-switch"
                    text: "Lock Out"
                    subtitle: "Hide editing and block leaving this panel until a code is entered"
                    checkable: false
                    checked: page.pageState.locked
                    onClicked: {
                        page.pageState.drawerOpen = false
                        page.lockControl()
                    }
                }
                SubtitledSwitch {
                    objectName: "drawerRearrange"
                    text: "Rearrange"
                    subtitle: "Drag cues to move them, drag a corner to resize"
                    visible: page.pageState.flow
                    checked: page.pageState.rearrange
                    onToggled: page.pageState.setRearrange(checked)
                }
                SubtitledSwitch {
                    objectName: "drawerLockScrolling"
                    text: "Lock scrolling"
                    subtitle: checked ? "The canvas stays put; with glissando drag on, a swipe plays keys"
                                      : "The canvas scrolls by its rails, the wheel and the trackpad"
                    visible: page.pageState.flow
                    checked: page.pageState.flowScrollLocked
                    onToggled: page.pageState.setFlowScrollLocked(checked)
                }
                SubtitledSwitch {
                    objectName: "drawerMoveCues"
                    text: "Move Cues"
                    subtitle: "Drag cues to reorder them"
                    visible: !page.pageState.flow
                    checked: page.pageState.moveCues
                    onToggled: page.pageState.setMoveCues(checked)
                }
                SubtitledSwitch {
                    objectName: "drawerMoveCategories"
                    text: "Move Categories"
                    subtitle: "Drag categories to reorder them"
                    visible: !page.pageState.flow
                    checked: page.pageState.moveCategories
                    onToggled: page.pageState.setMoveCategories(checked)
                }
                SubtitledSwitch {
                    objectName: "panel-midi-learn-switch"
                    visible: page.pageState.midiControlEnabled
                    text: "MIDI Learn"
                    subtitle: "Tap a cue, then press the pedal or key to bind it"
                    checked: page.pageState.midiLearning
                    onToggled: page.pageState.setMidiLearn(checked)
                }
                ItemDelegate {
                    id: midiMappingsRow
                    background: KLLineBackground { control: midiMappingsRow }
                    objectName: "panel-midi-mappings-tile"
                    width: parent.width - 16
                    visible: page.pageState.midiControlEnabled && editing.item !== null
                             && editing.item.hasMidi
                    text: "MIDI Mappings\n" + page.pageState.midiBoundCount + " bound"
                    onClicked: { page.pageState.drawerOpen = false; editing.item.openMidi() }
                    Label {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u203A"
                        color: "#B0B0B0"
                        font.pixelSize: 20
                    }
                }
                Rectangle { width: parent.width - 16; height: 1; color: "#3A3A3A" }
                SubtitledSwitch {
                    objectName: "drawerFlow"
                    text: "Flow view"
                    subtitle: checked ? "Cues placed and sized by hand on a grid"
                                      : "Place and size every cue yourself, like a console"
                    checked: page.pageState.flow
                    onToggled: page.pageState.setFlow(checked)
                }
                SubtitledSwitch {
                    objectName: "drawerList"
                    text: "List view"
                    subtitle: checked ? "Rows with horizontal faders" : "Button grid with swipe-to-play"
                    checked: page.pageState.list
                    onToggled: page.pageState.setList(checked)
                }
                SubtitledSwitch {
                    objectName: "drawerGlissando"
                    text: "Glissando drag"
                    subtitle: checked ? "Swipe across keys to play them \u2014 the rail scrollbars scroll the page"
                                      : "Drag scrolls the page normally; keys play on tap"
                    checked: page.pageState.glissando
                    onToggled: page.pageState.setGlissando(checked)
                }
                SubtitledSwitch {
                    objectName: "drawerSequence"
                    text: "Play shows in sequence"
                    subtitle: page.pageState.list ? "Top to bottom" : "Left to right"
                    checked: page.pageState.sequence
                    onToggled: page.pageState.setSequence(checked)
                }
                ItemDelegate {
                    id: backgroundRow
                    background: KLLineBackground { control: backgroundRow }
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
                Rectangle { width: parent.width - 16; height: 1; color: "#3A3A3A" }
                Switch {
                    objectName: "drawerTempoOn"
                    text: "Tap Tempo"
                    checked: page.pageState.tempoOn
                    onToggled: page.pageState.setTempoOn(checked)
                }
                SubtitledSwitch {
                    objectName: "drawerTimecode"
                    text: "Use Timecode"
                    subtitle: "Lock playback to incoming timecode"
                    checked: page.pageState.timecodeOn
                    onToggled: page.pageState.setTimecodeOn(checked)
                }
                Row {
                    visible: page.pageState.tempoOn
                    spacing: 8
                    leftPadding: 8
                    Button {
                        objectName: "drawerTapTempo"
                        width: drawer.width - 16 - 84 - 24
                        text: "TAP"
                        onClicked: page.pageState.tapTempo()
                    }
                    // Its identity follows the tempo: a tap or a typed value shows at once.
                    Repeater {
                        model: [page.pageState.tempo]
                        delegate: TextField {
                            required property int modelData
                            objectName: "tempo-" + modelData
                            width: 84
                            text: String(modelData)
                            inputMethodHints: Qt.ImhDigitsOnly
                            rightPadding: bpm.implicitWidth + 6
                            onAccepted: page.pageState.submitTempo(text)
                            Label {
                                id: bpm
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: "BPM"
                                color: "#B0B0B0"
                            }
                        }
                    }
                }
            }
        }
    }
}
