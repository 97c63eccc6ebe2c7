// What's new in version 12: a banner, two features and a button that closes the page.
import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Kelvora 1.0
import "../Home"

Item {
    id: page
    objectName: "versionTwelvePage"
    readonly property bool landscape: width > height

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: page.width
                y2: page.height
                GradientStop { position: 0; color: "#23AFE5" }
                GradientStop { position: 0.7; color: "#0578CE" }
                GradientStop { position: 1.0; color: "#574DE6" }
            }
            startX: 0
            startY: 0
            PathLine { x: page.width; y: 0 }
            PathLine { x: page.width; y: page.height }
            PathLine { x: 0; y: page.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 60
        clip: true
        Column {
            id: column
            y: 40
            anchors.horizontalCenter: parent.horizontalCenter
            width: page.landscape ? 568 : page.width - 36
            spacing: 18

            Row {
                spacing: 16
                Rectangle {
                    visible: page.landscape
                    width: 70
                    height: 70
                    radius: 16
                    color: "white"
                    Text {
                        anchors.centerIn: parent
                        text: "K"
                        color: "#0578CE"
                        font.pixelSize: 44
                        font.weight: Font.Black
                    }
                }
                Shape {
                    width: banner.width + 40
                    height: 70
                    ShapePath {
                        fillColor: "white"
                        strokeWidth: -1
                        startX: 0; startY: 0
                        PathLine { x: banner.width + 40; y: 0 }
                        PathLine { x: banner.width + 40; y: 70 }
                        PathLine { x: 18; y: 70 }
                        PathLine { x: 0; y: 52 }
                        PathLine { x: 0; y: 0 }
                    }
                    Text {
                        id: banner
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: "V12: Now Live"
                        textFormat: Text.PlainText
                        color: "black"
                        font.pixelSize: 40
                        font.weight: Font.Bold
                    }
                }
            }

            Rectangle {
                objectName: "whatsNewCard"
                width: page.landscape ? 550 : page.width - 54
                height: features.height + 40
                color: "black"
                radius: 4
                Column {
                    id: features
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 18
                    Text {
                        text: "What's New"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 26
                        font.weight: Font.Bold
                    }
                    Repeater {
                        model: [
                            { icon: "music_note", title: "MIDI Control", text: "Play your panels hands on. Plug in a pad, a pedal or a controller over USB or Bluetooth, turn on MIDI Control in Settings, then flip on MIDI Learn on any panel: tap a cue, hit a control, and it is bound. Pads fire cues, knobs ride faders, and a pedal can hold a Flash cue for as long as you stand on it." },
                            { icon: "grid", title: "Flow View", text: "A new way to lay out a panel. Place your cues, faders and widgets anywhere on a free-form grid, drag to move and pull a corner to resize, until the panel fits your show instead of the other way round. The new Color Wheel and DMX Map widgets come along for the ride." }
                        ]
                        delegate: Row {
                            required property var modelData
                            width: features.width
                            spacing: 14
                            HomeIcon {
                                name: modelData.icon
                                size: 28
                            }
                            Column {
                                width: parent.width - 42
                                spacing: 4
                                Text {
                                    text: modelData.title
                                    textFormat: Text.PlainText
                                    color: "white"
                                    font.pixelSize: 19
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    width: parent.width
                                    text: modelData.text
                                    textFormat: Text.PlainText
                                    color: "#CCFFFFFF"
                                    font.pixelSize: 15
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }

            Button {
                objectName: "letsGo"
                width: page.landscape ? 568 : page.width - 36
                height: 80
                background: Rectangle {
                    color: parent.down ? "#111111" : "#1A1A1A"
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 10
                        Text {
                            text: "Let's Go!"
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 24
                            font.weight: Font.Bold
                        }
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            source: "qrc:/Views/assets/icons/arrow_forward.svg"
                            sourceSize: Qt.size(48, 48)
                            width: 24
                            height: 24
                        }
                    }
                }
                onClicked: KLNavigation.pop()
            }
        }
    }
}
