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
                objectName: "display"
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
                        Label {
                            text: "AND " + page.mc.andFieldText; font.pixelSize: 20
                            color: page.tint(page.cyanOn, false, page.mc.currentModifier === 2, page.mc.error && page.mc.currentModifier === 2)
                        }
                        Label {
                            text: "BUMP"; font.bold: true
                            color: page.mc.bumpHeld && page.mc.state === 3 ? "white" : Qt.rgba(1, 1, 1, 48 / 255)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { text: "THRU"; color: page.tint(page.orangeOn, page.mc.thru, page.mc.currentModifier === 1, false) }
                        Label { text: "AND"; color: page.tint(page.orangeOn, false, page.mc.currentModifier === 2, false) }
                        Label { text: "EXCEPT"; color: page.tint(page.orangeOn, page.mc.except, page.mc.currentModifier === 3, false) }
                        Label { text: "AT"; color: page.tint(page.orangeOn, page.mc.state === 4, page.mc.state === 3, false) }
                        Label {
                            objectName: "level"
                            text: page.mc.levelText; font.pixelSize: 40
                            color: page.tint(page.cyanOn, page.mc.state >= 3, page.mc.state >= 3, page.mc.error && page.mc.state >= 3)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label { text: "CHANNEL"; color: page.tint(page.cyanOn, page.mc.thru, page.mc.currentModifier === 1, false) }
                        Label {
                            text: page.mc.thruEndText; font.pixelSize: 40
                            color: page.tint(page.cyanOn, page.mc.thru, page.mc.currentModifier === 1, page.mc.error && page.mc.currentModifier === 1)
                        }
                        Label {
                            text: "EXCEPT " + page.mc.exceptFieldText; font.pixelSize: 20
                            color: page.tint(page.cyanOn, page.mc.except, page.mc.currentModifier === 3, page.mc.error && page.mc.currentModifier === 3)
                        }
                        Label {
                            text: "STROBE"; font.bold: true
                            color: page.mc.strobeOn ? "white" : Qt.rgba(1, 1, 1, 48 / 255)
                        }
                    }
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

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: column.shared * 8 / 13
            Layout.leftMargin: 5
            GridLayout {
                objectName: "keypad"
                Layout.fillWidth: true
                Layout.fillHeight: true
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
                        Layout.fillWidth: true
                        Layout.fillHeight: true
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
            Slider {
                objectName: "fader"
                Layout.fillHeight: true
                Layout.preferredWidth: 70
                orientation: Qt.Vertical
                from: 0; to: 255
                value: page.mc ? page.mc.level : 0
                onMoved: page.mc.moveFader(value)
            }
        }
    }
}
