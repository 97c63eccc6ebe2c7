// The show-queue page: the queue's shows in order, the overrides strip, the tempo section and
// the queue player at the bottom; an edit mode moves and removes shows and overrides. It only
// lays out and binds: every decision lives in its EffectsPanelState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Common"
import "../../../Views"

Item {
    id: page
    objectName: "showQueuePage"

    required property EffectsPanelState pageState
    readonly property color blue: "#1F8CF9"
    readonly property color darkBlue: "#0E2A44"
    readonly property color black: "#121212"
    readonly property color grey: "#2C2C2C"
    readonly property bool landscape: width > height

    Material.theme: Material.Dark
    Material.accent: blue

    Rectangle {
        anchors.fill: parent
        color: page.black
    }

    // ---- the screens that are not the queue ----
    Item {
        anchors.fill: parent
        visible: page.pageState.screen !== "queue"
        Rectangle {
            width: parent.width
            height: 56
            color: page.darkBlue
            visible: page.pageState.screen === "loading"
            ToolButton {
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2039"
                font.pixelSize: 28
                onClicked: KLNavigation.pop()
            }
        }
        LoadingBar {
            anchors.centerIn: parent
            visible: page.pageState.screen === "loading"
        }
        Label {
            objectName: "showQueueMessage"
            anchors.centerIn: parent
            visible: page.pageState.screen === "error" || page.pageState.screen === "missing"
            text: page.pageState.screen === "error" ? "Error loading panel" : "Panel not found"
            color: "white"
            font.pixelSize: 18
        }
    }

    // ---- the queue ----
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: page.pageState.screen === "queue"

        // App bar: back, the queue's name, the add button and the options button.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: page.darkBlue
            ToolButton {
                objectName: "showQueueBack"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2039"
                font.pixelSize: 28
                onClicked: page.pageState.back()
            }
            Label {
                objectName: "showQueueTitle"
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
                ToolButton {
                    objectName: "showQueueAdd"
                    text: "+"
                    font.pixelSize: 30
                    onClicked: newEffectSheet.open()
                }
                ToolButton {
                    objectName: "showQueueOptions"
                    text: page.pageState.coverage === "ok" ? "\u2699\uFE0E" : "\u26A0\uFE0E"
                    font.pixelSize: 26
                    Material.foreground: page.pageState.coverage === "ok" ? "white" : "#FFB74D"
                    onClicked: {
                        page.pageState.optionsOpened()
                        optionsSheet.open()
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            color: page.grey
            Label {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Show Queue"
                color: "white"
                font.pixelSize: 15
                font.bold: true
            }
        }

        // The show list.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: showList
                objectName: "showQueueShows"
                anchors.fill: parent
                clip: true
                visible: count > 0
                model: page.pageState.shows
                spacing: 2
                delegate: Rectangle {
                    id: row
                    objectName: "showRow_" + index
                    required property var modelData
                    required property int index
                    property real dragOffset: 0
                    transform: Translate { y: row.dragOffset }
                    width: showList.width
                    height: 64
                    color: modelData.isCurrent ? "#050505" : page.grey
                    border.color: modelData.isCurrent ? page.blue : "transparent"
                    border.width: modelData.isCurrent ? 2 : 0
                    MouseArea {
                        anchors.fill: parent
                        onClicked: page.pageState.playShow(row.index)
                    }
                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Label {
                            text: row.modelData.name
                            color: "white"
                            font.pixelSize: 17
                        }
                        Label {
                            text: row.modelData.subtitle
                            color: "#9E9E9E"
                            font.pixelSize: 13
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        ToolButton {
                            objectName: "showRowDelete_" + row.index
                            visible: page.pageState.isEditMode
                            text: "\u2716"
                            onClicked: page.pageState.removeShow(row.modelData.id)
                        }
                        Label {
                            objectName: "showRowHandle_" + row.index
                            visible: !page.pageState.isEditMode
                            width: 40
                            height: 48
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: "\u2261"
                            color: "#BDBDBD"
                            font.pixelSize: 26
                            // The handle drags its row; the drop position goes to the editor
                            // as a list reports it: a downward target counted before the removal.
                            MouseArea {
                                id: handleDrag
                                anchors.fill: parent
                                preventStealing: true
                                property real startY: 0
                                onPressed: function(mouse) {
                                    handleDrag.startY = handleDrag.mapToItem(showList, mouse.x, mouse.y).y
                                    row.z = 10
                                }
                                onPositionChanged: function(mouse) {
                                    row.dragOffset = handleDrag.mapToItem(showList, mouse.x, mouse.y).y
                                        - handleDrag.startY
                                }
                                onReleased: {
                                    const pitch = row.height + showList.spacing
                                    const target = Math.max(0, Math.min(showList.count - 1,
                                        row.index + Math.round(row.dragOffset / pitch)))
                                    row.dragOffset = 0
                                    row.z = 0
                                    if (target > row.index)
                                        page.pageState.moveShow(row.index, target + 1)
                                    else if (target < row.index)
                                        page.pageState.moveShow(row.index, target)
                                }
                                onCanceled: {
                                    row.dragOffset = 0
                                    row.z = 0
                                }
                            }
                        }
                    }
                }
            }

            Column {
                anchors.centerIn: parent
                width: page.landscape ? page.width * 0.65 : page.width
                spacing: 16
                visible: showList.count === 0
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Add your shows here to quickly switch between them, and to take full control of how they play."
                    color: "#BDBDBD"
                    font.pixelSize: 16
                }
                Button {
                    objectName: "addShowPrompt"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Add a show  +"
                    font.pixelSize: 18
                    Material.background: page.blue
                    Material.foreground: "white"
                    onClicked: page.pageState.addShowFlow()
                }
            }
        }

        // The overrides section.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            color: page.darkBlue
            MouseArea {
                anchors.fill: parent
                onClicked: page.pageState.toggleOverridesSection()
            }
            Label {
                objectName: "overridesHeader"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Overrides (" + page.pageState.overrideCount + ")"
                color: "white"
                font.pixelSize: 16
                font.bold: true
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                ToolButton {
                    objectName: "overridesEdit"
                    text: "\u270E"
                    font.pixelSize: 20
                    onClicked: page.pageState.toggleEditMode()
                }
                RoundButton {
                    objectName: "overridesAdd"
                    text: "+"
                    font.pixelSize: 22
                    Material.background: page.blue
                    Material.foreground: "white"
                    onClicked: page.pageState.addOverrideFlow(true)
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.pageState.overridesExpanded ? "\u25B4" : "\u25BE"
                    color: "white"
                    font.pixelSize: 20
                }
            }
        }
        Item {
            id: overridesBody
            Layout.fillWidth: true
            Layout.preferredHeight: page.pageState.overridesExpanded ? (page.height > 675 ? 350 : 275) : 0
            Behavior on Layout.preferredHeight { NumberAnimation { duration: 200 } }
            clip: true

            Column {
                anchors.centerIn: parent
                width: parent.width * 0.8
                spacing: 12
                visible: page.pageState.overrideCount === 0
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "From bumps to master dimmers, overrides can tweak your shows on the fly, or act as custom control of your fixtures."
                    color: "#BDBDBD"
                    font.pixelSize: 15
                }
                Button {
                    objectName: "addOverridePrompt"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Add an override  +"
                    font.pixelSize: 18
                    Material.background: page.blue
                    Material.foreground: "white"
                    onClicked: page.pageState.addOverrideFlow(true)
                }
            }

            // In play mode every pointer over the strip also goes to the play surface without
            // being stopped: a finger sliding across the tiles plays them, faders drive
            // themselves. Dragging does not scroll the strip then; the bar, the wheel and the
            // edges do.
            PlaySurfaceListener {
                id: stripSurface
                objectName: "overridePlaySurface"
                anchors.fill: parent
                anchors.bottomMargin: page.pageState.isEditMode ? 0 : 14
                visible: page.pageState.overrideCount > 0
                active: !page.pageState.isEditMode && page.pageState.overrideCount > 0
                surface: page.pageState
                onPointerMoved: function(sceneX) {
                    if (!edgeScroll.running)
                        edgeScroll.pointerMoved(sceneX, page.width, strip.contentX, strip.contentWidth - strip.width)
                }

                Flickable {
                    id: strip
                    objectName: "overrideStrip"
                    anchors.fill: parent
                    contentWidth: tiles.width
                    contentHeight: height
                    flickableDirection: Flickable.HorizontalFlick
                    interactive: !stripSurface.active
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.horizontal: ScrollBar {
                        objectName: "overrideStripBar"
                        parent: overridesBody
                        x: 0
                        y: overridesBody.height - height
                        width: overridesBody.width
                        height: 12
                        visible: stripSurface.active
                        policy: ScrollBar.AlwaysOn
                        interactive: true
                    }
                    // A flickable that does not take drags takes no wheel either: the wheel
                    // scrolls the strip by hand, a vertical wheel moving it too.
                    function wheelBy(delta) {
                        contentX = Math.max(0, Math.min(contentWidth - width, contentX - delta))
                    }
                    WheelHandler {
                        target: null
                        enabled: !strip.interactive
                        onWheel: event => strip.wheelBy(event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y)
                    }
                    WheelHandler {
                        target: null
                        enabled: !strip.interactive
                        orientation: Qt.Horizontal
                        onWheel: event => strip.wheelBy(event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x)
                    }
                    EdgeAutoScroll {
                        id: edgeScroll
                        onOffsetChanged: strip.contentX = Math.max(0, Math.min(offset, strip.contentWidth - strip.width))
                    }

                    Row {
                        id: tiles
                        height: strip.height
                        spacing: 4
                        Repeater {
                            model: page.pageState.overrides
                            delegate: OverrideTile {
                                required property var modelData
                                width: 100
                                height: tiles.height
                                item: modelData
                                pageState: page.pageState
                            }
                        }
                    }
                }
            }
        }

        // The tempo section, while a show is current.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: page.pageState.hasCurrent ? 48 : 0
            visible: page.pageState.hasCurrent
            color: page.darkBlue
            border.color: "#1B3A57"
            MouseArea {
                anchors.fill: parent
                onClicked: page.pageState.toggleTempoSection()
            }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Label {
                    text: "Tempo"
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                }
                Label {
                    objectName: "tempoHeaderValue"
                    text: page.pageState.tempo + "BPM"
                    color: page.blue
                    font.pixelSize: 16
                }
            }
            Label {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: page.pageState.tempoExpanded ? "\u25B4" : "\u25BE"
                color: "white"
                font.pixelSize: 20
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: page.pageState.hasCurrent && page.pageState.tempoExpanded ? 190 : 0
            Behavior on Layout.preferredHeight { NumberAnimation { duration: 200 } }
            clip: true
            Loader {
                anchors.fill: parent
                active: page.pageState.hasCurrent && page.pageState.tapTempo !== null
                sourceComponent: TapTempoSection {
                    tempoState: page.pageState.tapTempo
                    landscape: page.landscape
                }
            }
        }

        // The bottom bar: "Done Moving" in edit mode, else the queue player.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: page.pageState.bottomBarHeight
            color: "#0A0A0A"
            clip: true
            Button {
                objectName: "doneMoving"
                anchors.centerIn: parent
                visible: page.pageState.isEditMode
                text: "Done Moving"
                font.pixelSize: 18
                Material.background: page.blue
                Material.foreground: "white"
                onClicked: page.pageState.doneMoving()
            }
            Column {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                visible: !page.pageState.isEditMode
                Rectangle {
                    width: parent.width
                    height: 5
                    radius: 5
                    color: "#333333"
                    Rectangle {
                        objectName: "queueProgress"
                        width: parent.width * page.pageState.progress
                        height: parent.height
                        radius: 5
                        color: page.blue
                    }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 24
                    ToolButton {
                        objectName: "queueRepeat"
                        text: page.pageState.repeat === 2 ? "\u21BB\u00B9" : "\u21BB"
                        font.pixelSize: 30
                        opacity: page.pageState.repeat === 0 ? 0.3 : 1
                        ToolTip.text: "Repeat"
                        ToolTip.visible: hovered
                        onClicked: page.pageState.repeatPressed()
                    }
                    ToolButton {
                        objectName: "queuePlay"
                        text: page.pageState.playing ? "\u25A0" : "\u25BA"
                        font.pixelSize: 40
                        onClicked: page.pageState.playPressed()
                    }
                }
            }
        }
    }

    // ---- the "New Effect" sheet ----
    // The sheet stays open under the override editor: it hides while that page is on top
    // (a popup would otherwise cover it) and shows again when the editor returns. The add-show
    // flow closes it at its end, so the user comes back to the queue itself.
    Connections {
        target: page.pageState
        function onAddShowFlowEnded() {
            newEffectSheet.reopen = false
            newEffectSheet.close()
        }
        function onOnTopChanged() {
            if (!page.pageState.onTop && newEffectSheet.visible) {
                newEffectSheet.reopen = true
                newEffectSheet.close()
            } else if (page.pageState.onTop && newEffectSheet.reopen) {
                newEffectSheet.reopen = false
                newEffectSheet.open()
            }
        }
    }

    Popup {
        id: newEffectSheet
        objectName: "newEffectSheet"
        font.capitalization: Font.MixedCase
        property bool reopen: false
        parent: Overlay.overlay
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        padding: 0
        width: Math.min(page.width, 700)
        x: (page.width - width) / 2
        y: page.height - height
        background: Rectangle { color: page.darkBlue }
        contentItem: Column {
            Rectangle {
                width: parent.width
                height: 52
                color: page.blue
                Label {
                    anchors.centerIn: parent
                    text: "New Effect"
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                }
                ToolButton {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2715"
                    onClicked: newEffectSheet.close()
                }
            }
            ItemDelegate {
                id: addShowRow
                background: KLLineBackground { control: addShowRow }
                objectName: "newEffectAddShow"
                width: parent.width
                text: "\uFF0B  Add Show"
                onClicked: page.pageState.addShowFlow()
            }
            ItemDelegate {
                id: addOverrideRow
                background: KLLineBackground { control: addOverrideRow }
                objectName: "newEffectAddOverride"
                width: parent.width
                text: "\u2726  Add Override"
                onClicked: page.pageState.addOverrideFlow(true)
            }
        }
    }

    // ---- the "Panel Options" sheet ----
    Popup {
        id: optionsSheet
        objectName: "panelOptionsSheet"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        padding: 0
        width: Math.min(page.width, 700)
        x: (page.width - width) / 2
        y: page.height - height
        background: Rectangle { color: page.darkBlue }
        contentItem: Column {
            Rectangle {
                width: parent.width
                height: 52
                color: page.blue
                Label {
                    anchors.centerIn: parent
                    text: "Panel Options"
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                }
                ToolButton {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2715"
                    onClicked: optionsSheet.close()
                }
            }
            ItemDelegate {
                id: moveRemoveRow
                background: KLLineBackground { control: moveRemoveRow }
                objectName: "optionsMoveRemove"
                width: parent.width
                text: "\u270E  Move/Remove Items"
                onClicked: {
                    page.pageState.toggleEditMode()
                    optionsSheet.close()
                }
            }
            ItemDelegate {
                id: statusRow
                background: KLLineBackground { control: statusRow }
                objectName: "optionsStatus"
                width: parent.width
                text: page.pageState.isOnline ? "\u25CE  Online" : "\u2298  Offline"
                onClicked: {
                    optionsSheet.close()
                    statusInfo.open()
                }
            }
            ItemDelegate {
                objectName: "optionsDevices"
                width: parent.width
                text: page.pageState.coverage === "ok" ? "\u2699\uFE0E  Manage Fixtures"
                    : page.pageState.coverage === "warn" ? "\u26A0\uFE0E  Paired device offline"
                    : "\u26A0\uFE0E  Missing device on universe!"
                Material.foreground: page.pageState.coverage === "ok" ? "white"
                    : page.pageState.coverage === "warn" ? "#FFB74D" : "#F44336"
                background: Rectangle {
                    color: page.pageState.coverage === "ok" ? page.darkBlue : page.black
                }
                onClicked: {
                    optionsSheet.close()
                    page.pageState.openDeviceSync()
                }
            }
            ItemDelegate {
                id: blackoutRow
                background: KLLineBackground { control: blackoutRow }
                objectName: "optionsBlackout"
                width: parent.width
                text: "\u2620  Blackout All Fixtures"
                onClicked: {
                    optionsSheet.close()
                    page.pageState.blackoutAll()
                }
            }
        }
    }

    Popup {
        id: statusInfo
        objectName: "connectivityInfo"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        x: (page.width - width) / 2
        y: (page.height - height) / 2
        width: 560
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        padding: 20
        background: Rectangle { color: "#2C2C2C"; radius: 8 }
        contentItem: Column {
            spacing: 16
            Label {
                text: page.pageState.isOnline ? "Connected Online" : "Saving Locally"
                color: page.blue
                font.pixelSize: 20
                font.bold: true
            }
            Label {
                width: 520
                wrapMode: Text.WordWrap
                color: "white"
                text: "All of your changes are saved automatically, regardless of connectivity.\n\nIf you're online, your changes will be saved to the cloud. This is ideal in case your device decides to clear the app's cache, or if you want to use Kelvora on multiple devices."
            }
            Button {
                anchors.right: parent.right
                text: "Continue"
                flat: true
                onClicked: statusInfo.close()
            }
        }
    }
}
