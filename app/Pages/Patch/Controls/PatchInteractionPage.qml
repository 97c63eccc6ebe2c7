// The patch interaction page under the routes "patch-interaction", "patch-group-interaction"
// and "patch-fixture-interaction": live control of a group of fixtures with three tabs
// (channel sliders, colour, pan and tilt). The route gives fixtureIds with groupName and
// groupId, or one of groupId (fixtureGroupId), fixtureId or patchId, and patchId (see
// patch_interaction_page.h); everything shown and done comes from the host's state.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../../Views"

Item {
    id: page
    objectName: "patchInteractionPage"

    property int patchId: -1
    property int groupId: -1
    property int fixtureGroupId: -1
    property int fixtureId: -1
    property string groupName: ""
    property var fixtureIds: []
    property PatchInteractionPageHost host: PatchInteractionPageHost {
        patchId: page.patchId
        groupId: page.groupId > 0 ? page.groupId : page.fixtureGroupId
        fixtureId: page.fixtureId
        groupName: page.groupName
        fixtureIds: page.fixtureIds
    }
    readonly property PatchInteractionState pageState: host ? host.state : null

    readonly property color purple: "#6A1B9A"
    readonly property color darkPurple: "#38006B"
    readonly property color blackBackground: "#121212"

    Material.theme: Material.Dark
    Material.accent: "#1F8CF9"

    // After the page is drawn with its group: offer to stop a bound legacy node's own playback.
    property bool legacyChecked: false
    function checkLegacy() {
        if (legacyChecked || !pageState) return;
        legacyChecked = true;
        Qt.callLater(() => { if (page.pageState) page.pageState.checkLegacyPlayback(); });
    }
    onPageStateChanged: checkLegacy()
    Component.onCompleted: checkLegacy()

    Rectangle { anchors.fill: parent; color: page.blackBackground }

    Rectangle {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        // Tall enough that the tabs start below the floating menu bubble (y 16..66),
        // with the back button left of it (x 50..100).
        height: 72
        color: page.purple
        ToolButton {
            objectName: "backButton"
            width: 46
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            text: "\u2190"
            font.pixelSize: 28
            onClicked: page.host.back()
        }
        // Centred, and cut with an ellipsis clear of the back button and the menu bubble.
        Label {
            objectName: "pageTitle"
            anchors.centerIn: parent
            width: parent.width - 2 * 116
            horizontalAlignment: Text.AlignHCenter
            text: page.pageState ? page.pageState.title : ""
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.bold: true
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    TabBar {
        id: tabs
        objectName: "tabs"
        anchors { left: parent.left; right: parent.right; top: bar.bottom }
        visible: page.pageState !== null
        currentIndex: page.pageState ? page.pageState.tab : 0
        onCurrentIndexChanged: if (page.pageState) page.pageState.tab = currentIndex
        background: Rectangle { color: page.purple }
        Repeater {
            model: [
                { glyph: "\u2261", lit: true },
                { glyph: "\u25D0", lit: page.pageState && page.pageState.hasRedChannel },
                { glyph: "\u2295", lit: page.pageState && page.pageState.hasPanChannel }
            ]
            TabButton {
                id: interactionTab
                background: KLLineBackground { control: interactionTab }
                text: modelData.glyph
                font.pixelSize: 26
                Material.foreground: modelData.lit ? "white" : page.darkPurple
            }
        }
    }

    Label {
        anchors.centerIn: parent
        visible: page.host && !page.pageState
        text: page.host && page.host.loading ? "Loading\u2026" : (page.host ? page.host.errorText : "")
        color: "white"
    }

    Loader {
        id: body
        anchors { left: parent.left; right: parent.right; top: tabs.bottom; bottom: parent.bottom }
        active: page.pageState !== null
        sourceComponent: !page.pageState ? null
                         : page.pageState.tab === 0 ? slidersTab
                         : page.pageState.tab === 1 ? colourTab : panTiltTab
    }

    // One channel: the shared DMX fader (number pad, steps, percent display) over the name of
    // the value's segment.
    component Fader: Item {
        id: fader
        property string name
        property real value
        property string valueText
        property string segment
        property var segments: []
        property bool percent: false
        signal moved(real value)
        width: 100
        height: 370
        EffectsPanelDMXSlider {
            anchors { fill: parent; bottomMargin: 45; leftMargin: 15; rightMargin: 15 }
            value: fader.value
            name: fader.name
            isActive: true
            isPercentage: fader.percent
            segments: fader.segments
            onChanged: (level) => fader.moved(level)
        }
        Label {
            anchors { bottom: parent.bottom; left: parent.left; right: parent.right }
            height: 45
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: fader.segment; color: "#BBBBBB"; font.pixelSize: 11
            wrapMode: Text.WordWrap; maximumLineCount: 2
        }
    }

    // A fader of a strip, made from a row of the tab's fader model. The row is updated in
    // place when its value changes, so this fader lives as long as its channel does (a drag
    // keeps its fader from press to release).
    component ChannelFader: Fader {
        required property int channelIndex
        required property string channelName
        required property real level
        required property string levelText
        required property string segmentName
        required property var segmentList
        name: channelName
        value: level
        valueText: levelText
        segment: segmentName
        segments: segmentList
    }

    component SectionHeader: Rectangle {
        id: header
        property string title
        signal whiteOut()
        signal blackOut()
        height: 48
        color: page.darkPurple
        Label {
            anchors { left: parent.left; leftMargin: 12; right: buttons.left; verticalCenter: parent.verticalCenter }
            text: header.title; color: "white"; font.bold: true; elide: Text.ElideRight
        }
        Row {
            id: buttons
            anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
            spacing: 6
            Button {
                width: 70; text: "White\nOut"; font.pixelSize: 11
                font.capitalization: Font.MixedCase
                Material.background: "white"; Material.foreground: "#1F8CF9"
                onClicked: header.whiteOut()
            }
            Button {
                width: 70; text: "Black\nOut"; font.pixelSize: 11
                font.capitalization: Font.MixedCase
                Material.background: "#111111"; Material.foreground: "white"
                onClicked: header.blackOut()
            }
        }
    }

    Component {
        id: slidersTab
        Item {
            // The holder this content was made for (the page replaces it when the tab changes).
            property ChannelSlidersTab tab
            Component.onCompleted: tab = page.pageState.sliders
            Label {
                anchors.centerIn: parent
                visible: tab && tab.empty
                text: "Looks like you don't have any fixtures configured."
                color: "white"
            }
            Flickable {
                objectName: "slidersList"
                anchors.fill: parent
                visible: tab && !tab.empty
                contentHeight: column.height
                clip: true
                Column {
                    id: column
                    width: parent.width
                    Column {
                        width: parent.width
                        visible: tab && tab.showShared
                        SectionHeader {
                            width: parent.width
                            title: "Shared Functions"
                            onWhiteOut: tab.sharedButton(255)
                            onBlackOut: tab.sharedButton(0)
                        }
                        ListView {
                            objectName: "sharedFaders"
                            width: parent.width; height: 370
                            orientation: ListView.Horizontal
                            model: tab ? tab.sharedChannels : null
                            delegate: ChannelFader {
                                objectName: "sharedFader-" + channelIndex
                                percent: tab.showPercent
                                onMoved: (v) => tab.moveSharedChannel(channelIndex, v)
                            }
                        }
                    }
                    Repeater {
                        model: tab ? tab.sections : null
                        Column {
                            id: section
                            required property int fixtureIndex
                            required property string title
                            required property string subtitle
                            required property QtObject channels
                            width: column.width
                            SectionHeader {
                                width: parent.width
                                title: section.title
                                onWhiteOut: tab.fixtureButton(section.fixtureIndex, 255)
                                onBlackOut: tab.fixtureButton(section.fixtureIndex, 0)
                            }
                            Label { leftPadding: 12; text: section.subtitle; color: "#BBBBBB" }
                            ListView {
                                width: parent.width; height: 370
                                orientation: ListView.Horizontal
                                model: section.channels
                                delegate: ChannelFader {
                                    objectName: "fader-" + section.fixtureIndex + "-" + channelIndex
                                    percent: tab.showPercent
                                    onMoved: (v) => tab.moveFixtureChannel(section.fixtureIndex, channelIndex, v)
                                }
                            }
                            Rectangle { width: parent.width; height: 1; color: "#333333" }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: colourTab
        Item {
            // The holder this content was made for (the page replaces it when the tab changes).
            property ColourTab tab
            Component.onCompleted: {
                tab = page.pageState.colour;
                Qt.callLater(() => { if (tab) tab.open(); });
            }
            Label {
                anchors.centerIn: parent
                width: parent.width
                visible: !!tab && !tab.wheelOffered
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: "white"
                text: "We couldn't build a color wheel based on your fixtures.\n\nPlease ensure that your profile contains 'Red', 'Green', and 'Blue' channels."
            }
            RowLayout {
                anchors.fill: parent
                anchors.margins: 20
                visible: !!tab && tab.wheelOffered
                spacing: 30
                ColourWheel {
                    Layout.alignment: Qt.AlignTop
                    picker: tab ? tab.picker : null
                    side: Math.min(page.width - 80, 500, body.height - 150)
                }
                Column {
                    Layout.alignment: Qt.AlignTop
                    spacing: 12
                    Label {
                        objectName: "hexLabel"
                        text: tab ? tab.picker.hexText : ""
                        color: "white"
                        font.pixelSize: 24
                        TapHandler { onTapped: page.host.openHexPad(page) }
                    }
                    ColorPaletteGrid {
                        swatches: tab ? tab.picker.palette : []
                        onSwatchTapped: (index, swatch) => tab.picker.tapSwatch(index)
                    }
                }
                Item { Layout.fillWidth: true }
                Fader {
                    objectName: "dimmerFader"
                    Layout.alignment: Qt.AlignTop
                    visible: !!tab && tab.hasDimmer
                    name: "Dimmer"; value: tab ? tab.dimmer : 0; valueText: tab ? tab.dimmerText : ""
                    percent: !!tab && tab.showPercent
                    onMoved: (v) => tab.moveDimmer(v)
                }
            }
        }
    }

    Component {
        id: panTiltTab
        Item {
            // The holder this content was made for (the page replaces it when the tab changes).
            property PanTiltTab tab
            Component.onCompleted: {
                tab = page.pageState.panTilt;
                Qt.callLater(() => { if (tab) tab.open(); });
            }
            Label {
                anchors.centerIn: parent
                width: parent.width
                visible: !!tab && !tab.padOffered
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: "white"
                text: "We couldn't build a pan/tilt graph for your fixtures.\n\nPlease ensure that your profile contains 'Pan' and 'Tilt' channels."
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !!tab && tab.padOffered
                spacing: 6
                readonly property real side: Math.min(tab ? tab.padSize(page.width) : 0, body.height - 90)
                Item {
                    id: pad
                    objectName: "panTiltPad"
                    width: parent.side; height: parent.side
                    Label {
                        text: "PAN"; color: "white"; rotation: -90
                        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                    }
                    // Whole-pixel lines: the software renderer drops a half-pixel border's right
                    // and bottom edges.
                    Rectangle {
                        objectName: "panTiltGraph"
                        anchors { fill: parent; leftMargin: 40; rightMargin: 40; topMargin: 10; bottomMargin: 10 }
                        color: "black"
                        border.color: Qt.rgba(1, 1, 1, 0.7); border.width: 1
                        Rectangle { anchors.centerIn: parent; width: 20; height: 20; radius: 10; color: "transparent"; border.color: Qt.rgba(1, 1, 1, 0.7); border.width: 2 }
                        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 1; height: parent.height; color: Qt.rgba(1, 1, 1, 0.7) }
                        Rectangle { anchors.verticalCenter: parent.verticalCenter; height: 1; width: parent.width; color: Qt.rgba(1, 1, 1, 0.7) }
                    }
                    Item {
                        width: 80; height: 40
                        x: ((tab ? tab.dotX : 0) + 1) / 2 * (pad.width - width)
                        y: ((tab ? tab.dotY : 0) + 1) / 2 * (pad.height - height)
                        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 10; height: 10; radius: 5; color: "white" }
                        Label { objectName: "panTiltDotText"; anchors.bottom: parent.bottom; anchors.horizontalCenter: parent.horizontalCenter; text: tab ? tab.dotText : ""; color: "white"; font.pixelSize: 11 }
                    }
                    // The pad's own coordinates scaled to the size the rules are drawn for.
                    function report(p) {
                        const s = tab.padSize(page.width) / pad.width;
                        tab.touch(p.x * s, p.y * s, page.width);
                    }
                    TapHandler { onTapped: (point) => pad.report(point.position) }
                    // A drag reports where it starts and every move after.
                    DragHandler {
                        target: null
                        onActiveChanged: if (active) pad.report(centroid.position)
                        onCentroidChanged: if (active) pad.report(centroid.position)
                    }
                }
                Label { anchors.horizontalCenter: parent.horizontalCenter; text: "TILT"; color: "white" }
                // White with black text, drawn by the page: the style's button colour does not
                // take a background set on it here.
                Button {
                    id: resetButton
                    objectName: "panTiltReset"
                    width: pad.width; text: "Reset"
                    font.capitalization: Font.MixedCase
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 4
                        color: resetButton.down ? "#DDDDDD" : "white"
                    }
                    contentItem: Text {
                        text: resetButton.text
                        font: resetButton.font
                        color: "black"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: tab.reset()
                }
            }
        }
    }
}
