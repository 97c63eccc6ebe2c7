// The older keypad console under the route "old-miniconsole" (properties `mac` and
// `showPercent`): three screens (DMX grid, display, universe) over the keypad and its fader.
// BUMP and STROBE act while held. The keyboard drives the keypad too: digits, - and +, @,
// D DMX, U UNIVERSE, A AND, E EXCEPT, T THRU, F FULL, R or Backspace REDRUM, Enter GO BABY GO.
// Every sent frame is handed on as the host's frameSent for the recording.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Item {
    id: page
    objectName: "oldMiniconsolePage"
    focus: true

    property string mac: ""
    property bool showPercent: false
    // The notifiers of a walkthrough that guides the console (the recording page's).
    property HelpKeyHighlight keyHighlight: null
    property OldMiniconsoleHost host: OldMiniconsoleHost {
        mac: page.mac
        showPercent: page.showPercent
        keyHighlight: page.keyHighlight
    }
    // The key the walkthrough asks for; empty: every key is drawn as usual.
    readonly property string helpKey: host && host.keyHighlight ? host.keyHighlight.keyText : ""
    readonly property OldMiniconsole mc: host ? host.console : null

    readonly property color cyanOn: "#90CAF9"
    readonly property color orangeOn: "#FF9800"

    Material.theme: Material.Dark

    Keys.onPressed: (event) => {
        const key = page.mc ? page.mc.keyForKeyboard(event.key, event.text) : "";
        if (key !== "") {
            page.mc.press(key);
            event.accepted = true;
        }
    }

    function tint(c, on, selected, error) {
        if (error) return "#F44336";
        if (selected) return "white";
        return on ? c : Qt.rgba(c.r, c.g, c.b, 48 / 255);
    }

    Rectangle { anchors.fill: parent; color: "#212121" }

    // After the first frame the keypad area, the AND and EXCEPT boxes and markers and the
    // display screen are measured; the fader and the connectors are drawn from then on. A
    // new size of the page (a resized window) or of its parts measures them again after the
    // next frame, so the fader keeps the keypad's length and the connectors their boxes.
    // Positions are taken in the page's own coordinates: a page that slides in or scales with
    // the menu measures the same.
    property bool layoutStale: true
    onWidthChanged: layoutStale = true
    onHeightChanged: layoutStale = true
    function pageRect(item) {
        const p = item.mapToItem(page, 0, 0);
        return { width: item.width, height: item.height, x: p.x, y: p.y };
    }
    function measureLayout() {
        if (!page.mc || keypadArea.height <= 0) return;
        page.layoutStale = false;
        page.mc.measureLayout([pageRect(keypadArea), pageRect(andBox), pageRect(andMarker),
                               pageRect(exceptBox), pageRect(exceptMarker), pageRect(display)]);
    }
    Connections {
        target: page.Window.window
        enabled: page.mc !== null && page.layoutStale
        function onFrameSwapped() { page.measureLayout() }
    }

    ColumnLayout {
        id: column
        // The screens take 5 parts and the keypad 8 of what the header and banner leave.
        readonly property real shared: height - 72 - (banner.visible ? banner.height : 0) - 20
        anchors.fill: parent
        anchors.bottomMargin: 40
        visible: page.mc !== null
        spacing: 5

        // ---- header: back, then the title past the floating menu bubble ----
        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: 72 // what lies below starts past the bubble's lower edge (y 66)
            spacing: 4
            ToolButton {
                objectName: "backButton"
                Layout.preferredWidth: 46
                text: "\u2190"
                font.pixelSize: 24
                focusPolicy: Qt.NoFocus
                onClicked: page.host.back()
            }
            Label {
                objectName: "title"
                Layout.leftMargin: 56 // past the floating menu bubble
                Layout.fillWidth: true
                text: "Mini-Console"
                font.pixelSize: 20
                color: "white"
            }
        }

        Label {
            id: banner
            Layout.fillWidth: true
            visible: page.mc && !page.mc.reaching
            text: page.mc ? page.mc.reachText : ""
            color: "white"; padding: 6
            background: Rectangle { color: "#B71C1C"; radius: 4 }
        }

        SwipeView {
            id: screens
            objectName: "screens"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: column.shared * 5 / 13
            Layout.margins: 5
            clip: true
            currentIndex: page.mc ? page.mc.page : 1
            onCurrentIndexChanged: if (page.mc) page.mc.setPage(currentIndex)

            GridView {
                id: grid
                cellWidth: width / 8; cellHeight: 40
                clip: true
                model: page.mc ? page.mc.gridValues : []
                delegate: Rectangle {
                    width: grid.cellWidth - 2; height: 38; radius: 3
                    color: modelData !== 0 ? "#37474F" : Qt.rgba(0.22, 0.28, 0.31, 48 / 255)
                    Label { anchors { top: parent.top; left: parent.left; margins: 2 } text: index + 1; font.pixelSize: 9; color: "#BBBBBB" }
                    Label {
                        anchors.centerIn: parent
                        text: page.mc.showPercent ? Math.round(modelData / 255 * 100) + "%" : modelData
                        color: modelData !== 0 ? "white" : "#666666"
                    }
                }
            }

            Rectangle {
                id: display
                objectName: "display"
                onWidthChanged: page.layoutStale = true
                onHeightChanged: page.layoutStale = true
                color: "transparent"
                border.color: Qt.rgba(0.56, 0.79, 0.98, 0.4); radius: 12
                RowLayout {
                    anchors.fill: parent; anchors.margins: 8
                    spacing: 16
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { text: "CHANNEL"; color: page.tint(page.cyanOn, page.mc.state !== 0, page.mc.state === 1, false) }
                        Label {
                            text: page.mc.firstChannelText; font.pixelSize: 40
                            color: page.tint(page.cyanOn, page.mc.state !== 0, page.mc.state === 1, page.mc.error && page.mc.state === 1)
                        }
                        Rectangle {
                            id: andBox
                            objectName: "andBox"
                            Layout.preferredWidth: andField.implicitWidth + 16
                            Layout.preferredHeight: andField.implicitHeight + 8
                            color: "transparent"; radius: 6
                            border.color: page.tint(page.orangeOn, false, page.mc.currentModifier === 2, false)
                            Label {
                                id: andField
                                anchors.centerIn: parent
                                text: page.mc.andFieldText; font.pixelSize: 20
                                color: page.tint(page.cyanOn, false, page.mc.currentModifier === 2, page.mc.error && page.mc.currentModifier === 2)
                            }
                        }
                        Label {
                            text: "BUMP"; font.bold: true
                            color: page.mc.bumpHeld && page.mc.state === 3 ? "white" : Qt.rgba(1, 1, 1, 48 / 255)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        component Marker: Rectangle {
                            property alias text: markerText.text
                            property color tone: "white"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: markerText.implicitWidth + 20
                            Layout.preferredHeight: markerText.implicitHeight + 6
                            radius: height / 2
                            color: "transparent"
                            border.color: tone
                            Label { id: markerText; anchors.centerIn: parent; color: parent.tone }
                        }
                        Marker { text: "THRU"; tone: page.tint(page.orangeOn, page.mc.thru, page.mc.currentModifier === 1, false) }
                        Marker { id: andMarker; objectName: "andMarker"; text: "AND"; tone: page.tint(page.orangeOn, false, page.mc.currentModifier === 2, false) }
                        Marker { id: exceptMarker; objectName: "exceptMarker"; text: "EXCEPT"; tone: page.tint(page.orangeOn, page.mc.except, page.mc.currentModifier === 3, false) }
                        Marker { text: "AT"; tone: page.tint(page.orangeOn, page.mc.state === 4, page.mc.state === 3, false) }
                        Label {
                            objectName: "level"
                            Layout.alignment: Qt.AlignHCenter
                            text: page.mc.levelText; font.pixelSize: 40
                            color: page.tint(page.cyanOn, page.mc.state >= 3, page.mc.state >= 3, page.mc.error && page.mc.state >= 3)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { Layout.alignment: Qt.AlignRight; text: "CHANNEL"; color: page.tint(page.cyanOn, page.mc.thru, page.mc.currentModifier === 1, false) }
                        Label {
                            Layout.alignment: Qt.AlignRight
                            text: page.mc.thruEndText; font.pixelSize: 40
                            color: page.tint(page.cyanOn, page.mc.thru, page.mc.currentModifier === 1, page.mc.error && page.mc.currentModifier === 1)
                        }
                        Rectangle {
                            id: exceptBox
                            objectName: "exceptBox"
                            Layout.alignment: Qt.AlignRight
                            Layout.preferredWidth: exceptField.implicitWidth + 16
                            Layout.preferredHeight: exceptField.implicitHeight + 8
                            color: "transparent"; radius: 6
                            border.color: page.tint(page.orangeOn, page.mc.except, page.mc.currentModifier === 3, false)
                            Label {
                                id: exceptField
                                anchors.centerIn: parent
                                text: page.mc.exceptFieldText; font.pixelSize: 20
                                color: page.tint(page.cyanOn, page.mc.except, page.mc.currentModifier === 3, page.mc.error && page.mc.currentModifier === 3)
                            }
                        }
                        Label {
                            Layout.alignment: Qt.AlignRight
                            text: "STROBE"; font.bold: true
                            color: page.mc.strobeOn ? "white" : Qt.rgba(1, 1, 1, 48 / 255)
                        }
                    }
                }
                // The connectors, in the screen's own coordinates, from the measured layout.
                AndExceptPainter {
                    objectName: "andExceptConnectors"
                    anchors.fill: parent
                    visible: page.mc.layoutReady
                    readonly property var at: page.mc.layoutPositions
                    positions: at.length === 6 ? [at[5], at[1], at[2], at[3], at[4]] : []
                    andColor: page.tint(page.orangeOn, false, page.mc.currentModifier === 2, false)
                    exceptColor: page.tint(page.orangeOn, page.mc.except, page.mc.currentModifier === 3, false)
                }
            }

            Column {
                spacing: 10
                Label {
                    width: parent.width; horizontalAlignment: Text.AlignHCenter
                    text: "CURRENT UNIVERSE"; color: "white"; font.pixelSize: 30
                    fontSizeMode: Text.HorizontalFit
                }
                Label {
                    width: parent.width; horizontalAlignment: Text.AlignHCenter
                    text: page.mc ? page.mc.universeText : ""
                    color: "#2196F3"; font.pixelSize: 50
                }
            }
        }

        // The keypad area: a 5-unit gap, the key grid (4 parts of the width), the fader (1).
        // The parts are placed by their own bindings, not by a row layout: a layout takes a
        // share bound to its own width only from the pass after, so the first layout gave the
        // grid everything and the fader no room, past the window's right edge.
        Item {
            id: keypadArea
            objectName: "keypadArea"
            onHeightChanged: page.layoutStale = true
            onWidthChanged: page.layoutStale = true
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: column.shared * 8 / 13
            Layout.leftMargin: 5
            GridLayout {
                objectName: "keypad"
                width: keypadArea.width * 4 / 5
                height: keypadArea.height
                columns: 4
                rowSpacing: 4; columnSpacing: 4
                Repeater {
                    model: [
                        "DMX", "BUMP", "STROBE", "UNIVERSE", "-", "AND", "EXCEPT", "+",
                        "7", "8", "9", "THRU", "4", "5", "6", "@", "1", "2", "3", "FULL",
                        "REDRUM", "0", "GO BABY GO"
                    ]
                    Button {
                        id: key
                        readonly property bool held: modelData === "BUMP" || modelData === "STROBE"
                        readonly property bool selected:
                            (modelData === "DMX" && page.mc.page === 0)
                            || (modelData === "UNIVERSE" && page.mc.page === 2)
                            || (modelData === "GO BABY GO" && page.mc.state === 4)
                            || (modelData === "BUMP" && page.mc.bumpHeld)
                            || (modelData === "STROBE" && page.mc.strobeHeld)
                        readonly property color family:
                            held ? "white"
                            : modelData === "GO BABY GO" ? "#4CAF50"
                            : ["-", "+", "FULL"].indexOf(modelData) >= 0 ? "#2196F3"
                            : /^[0-9]$/.test(modelData) ? "#616161" : "#E65100"
                        // Four equal columns and six equal rows, whatever the key texts.
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: Layout.columnSpan
                        Layout.preferredHeight: 1
                        Layout.columnSpan: modelData === "GO BABY GO" ? 2 : 1
                        text: modelData
                        objectName: "key-" + modelData
                        // While a walkthrough asks for a key, the others fade back and that
                        // key hands itself to the walkthrough's tap target.
                        readonly property string helpKey: page.helpKey
                        opacity: helpKey === "" || helpKey === modelData ? 1 : 0.1
                        function publishIfAsked() {
                            if (helpKey !== "" && helpKey === modelData)
                                page.host.publishHighlightedKey(modelData, key);
                        }
                        onHelpKeyChanged: publishIfAsked()
                        Component.onCompleted: publishIfAsked()
                        focusPolicy: Qt.NoFocus
                        font.family: "Gilroy"; font.pixelSize: 18; font.weight: Font.Light
                        contentItem: Label {
                            text: key.text
                            font: key.font
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            fontSizeMode: Text.HorizontalFit
                            color: key.selected ? "black" : "#E0E0E0"
                        }
                        background: Rectangle {
                            radius: 8
                            color: key.selected ? key.family : "#1A1A1A"
                            border.color: key.family
                            border.width: 1
                        }
                        onClicked: if (!held) page.mc.press(modelData)
                        onPressed: if (held) page.mc.hold(modelData)
                        onReleased: if (held) page.mc.release(modelData)
                        onCanceled: if (held) page.mc.release(modelData)
                    }
                }
            }
            // The fader, as long as the measured keypad area: the level 0..255 on a cyan track
            // that brightens with it.
            Item {
                objectName: "faderColumn"
                x: keypadArea.width * 4 / 5
                width: keypadArea.width / 5
                height: keypadArea.height
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 60.5
                    height: page.mc && page.mc.layoutReady ? page.mc.layoutPositions[0].height : 0
                    ModifiedFluidVerticalSlider {
                        objectName: "fader"
                        visible: page.mc !== null && page.mc.layoutReady
                        value: page.mc ? page.mc.level : 0
                        min: 0
                        max: 255
                        isPercentage: page.showPercent
                        sliderColor: Qt.rgba(KLColors.miniconsoleCyan.r, KLColors.miniconsoleCyan.g,
                                             KLColors.miniconsoleCyan.b, (page.mc ? page.mc.level : 0) / 255)
                        thumbColor: "#212121"
                        outlineColor: KLColors.lightGrey
                        onChanged: (level) => page.mc.moveFader(level)
                    }
                }
            }
        }
    }
}
