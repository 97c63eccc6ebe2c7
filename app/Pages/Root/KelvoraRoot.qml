// The frame around every page: the slide-out menu below, the page layer (shifted and scaled
// while the menu is open), the overlay, and the floating menu bubble.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Qt.labs.lottieqt

Item {
    id: root
    objectName: "kelvoraRoot"
    anchors.fill: parent

    // Set by the application: the frame's state and the navigator.
    required property var frameState
    required property var navigator
    property url assetsUrl: ""
    property alias stackView: stack

    Material.theme: Material.Dark
    Material.accent: "#1f8cf9"

    onWidthChanged: frameState.frameWidth = width
    Component.onCompleted: frameState.frameWidth = width

    // 1. The main menu.
    Item {
        id: menuLayer
        objectName: "mainMenuLayer"
        anchors.fill: parent
    }

    // 2. The page layer.
    Rectangle {
        id: pageLayer
        objectName: "pageLayer"
        width: root.width
        height: root.height
        color: "#0d0f12"
        transform: [
            Scale {
                origin.x: pageLayer.width / 2
                origin.y: pageLayer.height / 2
                xScale: root.frameState.pageScale
                yScale: root.frameState.pageScale
            },
            Translate {
                x: root.frameState.pageShift
            }
        ]

        StackView {
            id: stack
            objectName: "navigatorStack"
            anchors.fill: parent
            anchors.topMargin: 16
        }

        // While the menu is not dismissed the page takes no input; a tap-down closes the menu.
        MouseArea {
            objectName: "pageBlocker"
            anchors.fill: parent
            enabled: !root.frameState.pageInteractive
            visible: enabled
            onPressed: root.frameState.tapPage()
        }
    }

    // 3. The overlay layer.
    Item {
        id: overlayLayer
        objectName: "overlayLayer"
        anchors.fill: parent
    }

    // 4. The menu bubble.
    Item {
        id: bubble
        objectName: "appMenuBubble"
        visible: root.frameState.bubbleVisible
        x: root.frameState.bubbleMargin
        y: 16
        width: 50
        height: 50
        Behavior on x {
            NumberAnimation {
                duration: 200
                easing.type: Easing.InCubic
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: root.frameState.bubbleColor
        }
        Text {
            anchors.centerIn: parent
            visible: root.frameState.locked
            text: "\u{1F512}"
            color: "white"
            font.pixelSize: 24
        }
        // The menu button animation, its progress driven by the menu position.
        LottieAnimation {
            id: menuButton
            anchors.fill: parent
            anchors.margins: 8
            visible: !root.frameState.locked
            source: "qrc:/assets/lottie/menu_button.json"
            autoPlay: false
            property real progress: root.frameState.menuPosition
            onProgressChanged: gotoAndStop(Math.round(progress * (endFrame - startFrame)) + startFrame)
            onStatusChanged: if (status === LottieAnimation.Ready)
                gotoAndStop(startFrame)
        }
        Rectangle {
            objectName: "appMenuBadge"
            visible: root.frameState.badgeVisible
            x: 30
            width: 20
            height: 20
            radius: 10
            color: "#b84400"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.frameState.tapBubble()
        }
    }

    Connections {
        target: root.navigator
        function onOperation(op, page, kind, properties) {
            if (op === "push")
                stack.push(page, properties);
            else if (op === "replace")
                stack.replace(stack.currentItem, page, properties);
            else if (op === "clear")
                stack.replace(null, page, properties);
            else if (op === "pop")
                stack.pop();
            else if (op === "popToFirst")
                stack.pop(null);
        }
    }
}
