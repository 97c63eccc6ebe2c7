// The timeline page of one show ("single-show"): the header, the rows with their scene cards
// sized by duration and zoom, the playhead, the trash can for dragged scenes, the range slider
// that zooms and pans the rows, and the player bar of the live preview. Everything it shows and
// does comes from its TimelinePageState; the page only lays out and binds.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Item {
    id: page
    objectName: "timelinePage"

    required property TimelinePageState pageState
    // The scene sheet is drawn inside the page; while it is up the menu bubble takes no tap, so
    // a tap there lands on the sheet's barrier and closes the sheet as a tap anywhere else does.
    readonly property bool modalOpen: pageState.sceneSheet !== null

    readonly property color primaryColor: "#1F8CF9"
    readonly property color secondaryColor: "#0673E0"
    readonly property color frameBackgroundColor: "#192732"
    readonly property color greyListItem: "#2B3136"
    readonly property color darkerBlack: "#081016"

    Material.theme: Material.Dark
    Material.accent: primaryColor

    onWidthChanged: pageState.setViewport(width, height)
    onHeightChanged: pageState.setViewport(width, height)
    Component.onCompleted: {
        pageState.setViewport(width, height)
        pageState.setRowsHeight(rowsHeight)
        pageState.shownIn(Window.window)
    }
    // What the column leaves the rows once laid out, known before its first layout: the rows
    // in view are read first from it.
    readonly property real rowsHeight: body.height - presetsStrip.implicitHeight - sliderStrip.Layout.preferredHeight
    onRowsHeightChanged: pageState.setRowsHeight(rowsHeight)
    // The window it is drawn in: the rows in view are read first, the rest behind their frame.
    readonly property var shownWindow: Window.window
    onShownWindowChanged: pageState.shownIn(shownWindow)

    Connections {
        target: page.pageState
        function onScrollRequested(x) { rowArea.contentX = x }
    }

    // The image under the pointer while a scene card is dragged; its top-left corner follows
    // the pointer and names the scene it carries.
    Item {
        id: dragProxy
        objectName: "dragProxy"
        property int frameId: 0
        property int rowId: 0
        property int presetId: 0
        property string icon: ""
        z: 100
        visible: Drag.active
        width: 120
        height: 100
        Drag.keys: ["scene"]
        Drag.hotSpot.x: 0
        Drag.hotSpot.y: 0
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: page.greyListItem
            Text {
                anchors.centerIn: parent
                text: dragProxy.icon
                color: "white"
                font.pixelSize: 16
            }
        }
    }

    // ---- header ----
    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        // The sequence editor's timeline sits inside the editor's own frame: no header.
        visible: !page.pageState.sequenceMode
        height: visible ? 56 : 0
        color: page.primaryColor
        ToolButton {
            objectName: "backButton"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: "\u2039"
            font.pixelSize: 34
            onClicked: page.pageState.back()
        }
        Item {
            anchors.centerIn: parent
            width: 400
            height: parent.height
            Label {
                objectName: "title"
                x: page.pageState.titleInset
                width: parent.width - x
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: page.pageState.titleInset > 0 ? Text.AlignLeft : Text.AlignHCenter
                elide: Text.ElideRight
                text: page.pageState.title
                font.pixelSize: 20
                font.bold: true
                color: "white"
            }
        }
        Loader {
            anchors { right: parent.right; verticalCenter: parent.verticalCenter; rightMargin: 8 }
            active: page.pageState.sheets !== null
            sourceComponent: TimelineBottomSheet {
                sheets: page.pageState.sheets
            }
        }
    }

    // ---- body ----
    Rectangle {
        id: body
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: playerBar.top }
        gradient: Gradient {
            GradientStop { position: 0; color: "#1B1B1B" }
            GradientStop { position: 1; color: "#000000" }
        }

        BusyIndicator {
            objectName: "loadingSpinner"
            anchors.centerIn: parent
            visible: page.pageState.body === "loading"
            running: visible
        }
        Label {
            objectName: "bodyMessage"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 720)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: page.pageState.body === "error" || page.pageState.body === "empty"
            text: page.pageState.message
            color: "white"
            font.pixelSize: 16
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            visible: page.pageState.body === "rows"

            TimelinePresets {
                id: presetsStrip
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                presets: page.pageState.presets
                dragLayer: page
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true

                Flickable {
                    id: rowArea
                    objectName: "rowArea"
                    anchors.fill: parent
                    contentWidth: page.pageState.rowBoxWidth
                    contentHeight: page.pageState.rowBoxHeight
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.HorizontalAndVerticalFlick
                    interactive: !dragProxy.Drag.active
                    onContentXChanged: page.pageState.scrolled(contentX, Math.max(contentWidth - width, 0), width)
                    onWidthChanged: page.pageState.scrolled(contentX, Math.max(contentWidth - width, 0), width)
                    onContentWidthChanged: page.pageState.scrolled(contentX, Math.max(contentWidth - width, 0), width)

                    // Only the rows in view (and one either side) exist: a list over the
                    // visible band that follows the area's scroll, as each row's cards do.
                    ListView {
                        id: rowList
                        objectName: "rowList"
                        y: rowArea.contentY
                        width: rowArea.contentWidth
                        height: rowArea.height
                        interactive: false
                        boundsBehavior: Flickable.StopAtBounds
                        cacheBuffer: 150
                        // No current row: a list keeps its current item made wherever it is.
                        currentIndex: -1
                        model: page.pageState.rowsModel
                        // Set, not bound: a list goes back to its start whenever its model is
                        // reset (rows added or removed), so it is put back at once.
                        function follow() { if (contentY !== rowArea.contentY) contentY = rowArea.contentY }
                        Component.onCompleted: follow()
                        onContentYChanged: follow()
                        onCountChanged: follow()
                        Connections {
                            target: rowArea
                            function onContentYChanged() { rowList.follow() }
                        }
                        delegate: Item {
                                id: rowItem
                                required property var modelData
                                readonly property int rowId: modelData.id
                                // The row's cards in view, given back when the row leaves the view.
                                readonly property QtObject cards: page.pageState.cardsOf(rowId)
                                Component.onDestruction: page.pageState.releaseCards(rowId, cards)
                                objectName: modelData.key
                                width: rowArea.contentWidth
                                height: 150
                                Rectangle { width: parent.width; height: 1; color: "black" }
                                // Only the cards in view (and a quarter screen either side) exist,
                                // each placed at its own time: the row's model adds and drops
                                // cards at the window's ends as the area scrolls and zooms, and
                                // the band reuses the items of those that leave. Each is one
                                // painted item; the row's pointer and drop areas below find the
                                // entry under the pointer.
                                TimelineCardBand {
                                    id: band
                                    y: 50
                                    width: parent.width
                                    height: 100
                                    cards: rowItem.cards
                                    boxWidth: page.pageState.rowBoxWidth
                                    // What of the band is seen (under the stretch below): only
                                    // that is drawn, the rest when it comes into view.
                                    viewFrom: rowArea.contentX - 1
                                    viewTo: rowArea.contentX + rowArea.width / page.pageState.stretch + 1
                                    rowInView: rowItem.y + rowItem.height > rowList.contentY
                                               && rowItem.y < rowList.contentY + rowList.height
                                    // A held slider thumb's zoom, shown before the cards are
                                    // laid out for it (see the state's stretch). Unstretched,
                                    // the origin stays put: a scroll moves no row's transform.
                                    transform: Scale {
                                        origin.x: page.pageState.stretch !== 1 ? rowArea.contentX : 0
                                        xScale: page.pageState.stretch
                                    }
                                }
                                // Taps open the sheet of the scene under the pointer (a card's,
                                // a strip's part, or empty time's); in drag mode a card is
                                // dragged away.
                                MouseArea {
                                    id: rowInput
                                    objectName: "rowInput"
                                    y: 50
                                    width: parent.width
                                    height: 100
                                    property Item card: null
                                    readonly property bool canDrag: page.pageState.dragMode && !page.pageState.multiSelect
                                    drag.target: canDrag && card && card.kind === "card" ? dragProxy : null
                                    drag.threshold: 8
                                    // The image's corner stays under the pointer from the first move on.
                                    drag.smoothed: false
                                    onPressed: (mouse) => {
                                        card = band.childAt(mouse.x, mouse.y)
                                        if (!card || card.kind !== "card")
                                            return
                                        const p = mapToItem(page, mouse.x, mouse.y)
                                        dragProxy.x = p.x
                                        dragProxy.y = p.y
                                        dragProxy.width = card.width
                                        dragProxy.frameId = card.frameId
                                        dragProxy.rowId = rowItem.rowId
                                        const icon = card.entry.icon
                                        dragProxy.icon = icon !== undefined ? icon : ""
                                    }
                                    onClicked: (mouse) => {
                                        const at = band.childAt(mouse.x, mouse.y)
                                        if (!at)
                                            return
                                        if (at.kind === "card") {
                                            page.pageState.tapScene(at.frameId, rowItem.rowId)
                                        } else if (at.kind === "placeholder") {
                                            page.pageState.tapPlaceholder(rowItem.rowId)
                                        } else {
                                            // 0: no part; a scene not stored yet has a
                                            // provisional id below 0.
                                            const id = at.partAt(mouse.x - at.x)
                                            if (id !== 0)
                                                page.pageState.tapScene(id, rowItem.rowId)
                                        }
                                    }
                                    onReleased: { if (dragProxy.Drag.active) dragProxy.Drag.drop() }
                                    drag.onActiveChanged: {
                                        if (drag.active) {
                                            dragProxy.Drag.active = true
                                            if (card) card.marked = true
                                            page.pageState.dragStarted()
                                        } else {
                                            dragProxy.Drag.active = false
                                            if (card) card.marked = false
                                            page.pageState.dragEnded()
                                        }
                                    }
                                }
                                // A dragged scene lands before or after the card under it (its
                                // outer thirds; its own card and a card's middle take nothing),
                                // or after the row's last scene when dropped on empty time.
                                DropArea {
                                    id: rowDrop
                                    y: 50
                                    width: parent.width
                                    height: 100
                                    keys: ["scene"]
                                    property Item over: null
                                    function takes(at, source) {
                                        if (!at || at.kind === "strip")
                                            return false
                                        return at.kind === "placeholder" || source.presetId > 0
                                               || page.pageState.cardAccepts(source.frameId, source.rowId, at.frameId, rowItem.rowId)
                                    }
                                    function clear() {
                                        if (over) {
                                            over.target = ""
                                            over.hovered = false
                                        }
                                        over = null
                                    }
                                    function track(x, y, source) {
                                        const at = band.childAt(x, y)
                                        const ok = takes(at, source)
                                        if (over !== (ok ? at : null))
                                            clear()
                                        if (!ok)
                                            return
                                        over = at
                                        at.hovered = true
                                        const dx = x - at.x
                                        at.target = at.kind !== "card" ? ""
                                                    : dx < at.width / 3 ? "before"
                                                    : dx > at.width * 2 / 3 ? "after" : ""
                                    }
                                    onEntered: (drag) => track(drag.x, drag.y, drag.source)
                                    onPositionChanged: (drag) => track(drag.x, drag.y, drag.source)
                                    onExited: clear()
                                    onDropped: (drop) => {
                                        track(drop.x, drop.y, drop.source)
                                        const at = over
                                        const source = drop.source
                                        if (at && at.kind === "placeholder") {
                                            if (source.presetId > 0)
                                                page.pageState.dropPresetOnPlaceholder(source.presetId, rowItem.rowId)
                                            else
                                                page.pageState.dropOnPlaceholder(source.frameId, source.rowId, rowItem.rowId)
                                        } else if (at && at.target !== "") {
                                            if (source.presetId > 0)
                                                page.pageState.dropPresetOnCard(source.presetId, at.frameId, rowItem.rowId, at.target)
                                            else
                                                page.pageState.dropOnCard(source.frameId, source.rowId, at.frameId, rowItem.rowId, at.target)
                                        }
                                        clear()
                                    }
                                }
                                // The name strip stays at the visible left edge.
                                Rectangle {
                                    objectName: "rowHeader"
                                    x: rowArea.contentX
                                    width: page.width
                                    height: 50
                                    color: "black"
                                    Rectangle { width: parent.width; height: 1; color: page.greyListItem }
                                    Label {
                                        anchors { left: parent.left; right: rowSheet.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                                        text: rowItem.modelData.name
                                        maximumLineCount: 2
                                        wrapMode: Text.Wrap
                                        elide: Text.ElideRight
                                        color: "white"
                                        font.pixelSize: 14
                                    }
                                    // Outside a sequence only: the sequence editor has no row sheet.
                                    Loader {
                                        id: rowSheet
                                        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                                        active: page.pageState.sheets !== null
                                        sourceComponent: TimelineRowBottomSheet {
                                            sheets: page.pageState.sheets
                                            rowId: rowItem.rowId
                                        }
                                    }
                                }
                            }
                    }
                }

                // The playhead.
                Rectangle {
                    objectName: "playhead"
                    readonly property double px: page.pageState.progress >= 0 ? page.pageState.playheadX(rowArea.width) : -1
                    visible: px >= 0 && px <= rowArea.width
                    x: px
                    width: 1
                    height: parent.height
                    color: "#F44336"
                }
            }

            Loader {
                Layout.fillWidth: true
                Layout.preferredHeight: item ? item.implicitHeight : 0
                active: page.pageState.selectionOptions !== null
                sourceComponent: TimelineMultipleSelection {
                    selection: page.pageState.selectionOptions
                }
            }

            // The range slider: the window of the show that the rows show.
            Rectangle {
                id: sliderStrip
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                color: page.darkerBlack
                RangeSlider {
                    id: slider
                    objectName: "timelineSlider"
                    anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
                    from: 0
                    to: Math.max(page.pageState.sliderMax, 0.0001)
                    first.value: page.pageState.sliderStart
                    second.value: page.pageState.sliderEnd
                    first.onMoved: page.pageState.sliderMoved(first.value, second.value)
                    second.onMoved: page.pageState.sliderMoved(first.value, second.value)
                    first.onPressedChanged: page.pageState.holdThumb(first.pressed || second.pressed)
                    second.onPressedChanged: page.pageState.holdThumb(first.pressed || second.pressed)
                    background: Rectangle {
                        x: slider.leftPadding
                        y: slider.topPadding + slider.availableHeight / 2 - height / 2
                        width: slider.availableWidth
                        height: 15
                        radius: 7
                        color: "black"
                        Rectangle {
                            x: slider.first.visualPosition * parent.width
                            width: (slider.second.visualPosition - slider.first.visualPosition) * parent.width
                            height: parent.height
                            radius: 7
                            color: page.primaryColor
                        }
                    }
                    first.handle: Rectangle {
                        x: slider.leftPadding + slider.first.visualPosition * slider.availableWidth - width / 2
                        y: slider.topPadding + slider.availableHeight / 2 - height / 2
                        width: 18.6; height: 18.6; radius: 9.3
                        color: page.primaryColor
                        border.color: "white"; border.width: 3
                    }
                    second.handle: Rectangle {
                        x: slider.leftPadding + slider.second.visualPosition * slider.availableWidth - width / 2
                        y: slider.topPadding + slider.availableHeight / 2 - height / 2
                        width: 18.6; height: 18.6; radius: 9.3
                        color: page.primaryColor
                        border.color: "white"; border.width: 3
                    }
                }
                // Dragging the middle of the window pans it.
                MouseArea {
                    id: panHandle
                    objectName: "panHandle"
                    visible: page.pageState.panHandleVisible
                    x: page.pageState.panHandleX
                    width: page.pageState.panHandleWidth
                    height: 30
                    property real lastX: 0
                    onPressed: (mouse) => lastX = mouse.x + x
                    onPositionChanged: (mouse) => {
                        const now = mouse.x + x
                        page.pageState.panBy(now - lastX)
                        lastX = now
                    }
                }
            }
        }
    }

    // ---- player bar ----
    Rectangle {
        id: playerBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 100
        color: "black"
        Rectangle {
            objectName: "progressTrack"
            x: 18; y: 8
            width: parent.width - 36
            height: 5
            radius: 5
            color: "#B3FFFFFF"
            Rectangle {
                objectName: "progressFill"
                width: parent.width * Math.max(0, Math.min(1, page.pageState.progress))
                height: parent.height
                radius: 5
                color: page.primaryColor
            }
        }
        RowLayout {
            anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 20 }
            spacing: 16
            Column {
                ToolButton {
                    objectName: "blackoutButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u25CF"
                    font.pixelSize: 24
                    onClicked: page.pageState.blackout()
                }
                Label { text: "Blackout"; color: "white"; font.pixelSize: 11; anchors.horizontalCenter: parent.horizontalCenter }
            }
            Column {
                width: 100
                ToolButton {
                    objectName: "loopButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u21BB"
                    font.pixelSize: 24
                    opacity: page.pageState.repeatOn ? 1 : 0.3
                    ToolTip.text: "Repeat show"
                    ToolTip.visible: hovered
                    onClicked: page.pageState.toggleRepeat()
                }
                Label { text: "Loop"; color: "white"; font.pixelSize: 11; anchors.horizontalCenter: parent.horizontalCenter }
            }
            Item {
                width: 56; height: 56
                BusyIndicator {
                    objectName: "bufferingIndicator"
                    anchors.fill: parent
                    visible: !page.pageState.buffered
                    running: visible
                    Accessible.name: "Show is buffering"
                }
                ToolButton {
                    objectName: "playButton"
                    anchors.fill: parent
                    visible: page.pageState.buffered
                    text: page.pageState.playing ? "\u25A0" : "\u25B6"
                    font.pixelSize: 32
                    Material.foreground: page.primaryColor
                    onClicked: page.pageState.togglePlay()
                }
            }
            Label {
                objectName: "timeText"
                Layout.preferredWidth: 100
                horizontalAlignment: Text.AlignRight
                text: page.pageState.timeText
                color: "#4DFFFFFF"
                font.pixelSize: 12
            }
        }
    }

    // The trash can while a scene is dragged. It lies over the slider and the player bar, not
    // in the column: the rows keep their height, so every card in view when the drag began
    // stays where it was and takes the drop, and the delete target is where no card was.
    Rectangle {
        id: trashStrip
        objectName: "trashStrip"
        x: 0
        y: body.y + body.height - sliderStrip.height
        z: 50
        width: page.width
        height: 72
        visible: opacity > 0
        opacity: page.pageState.dragging && page.pageState.body === "rows" ? 1 : 0
        color: page.frameBackgroundColor
        Behavior on opacity { NumberAnimation { duration: 250 } }
        DropArea {
            id: trash
            objectName: "trash"
            anchors { fill: parent; leftMargin: 16; rightMargin: 16; topMargin: 8; bottomMargin: 8 }
            enabled: page.pageState.dragging
            keys: ["scene"]
            property bool hovered: false
            onEntered: (drag) => {
                drag.accepted = !drag.source.presetId && page.pageState.trashAccepts(drag.source.frameId, drag.source.rowId)
                hovered = drag.accepted
            }
            onExited: hovered = false
            onDropped: (drop) => {
                hovered = false
                page.pageState.dropOnTrash(drop.source.frameId, drop.source.rowId)
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: trash.hovered ? "#E57373" : "#F44336"
                Text {
                    anchors.centerIn: parent
                    text: "\u2716"
                    color: "white"
                    font.pixelSize: 24
                }
            }
        }
    }

    // ---- the scene sheet ----
    Loader {
        objectName: "sceneSheetLoader"
        anchors.fill: parent
        z: 200
        active: page.pageState.sceneSheet !== null
        sourceComponent: SceneSheet {
            sheetState: page.pageState.sceneSheet
            primaryColor: page.primaryColor
            secondaryColor: page.secondaryColor
            onDismissed: page.pageState.closeSceneSheet()
        }
    }
}
