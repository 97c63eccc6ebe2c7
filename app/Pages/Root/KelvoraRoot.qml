// The frame around every page: the slide-out menu below, the page layer (shifted and scaled
// while the menu is open), the overlay, and the floating menu bubble.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../Common"
import "../../Views"

Item {
    id: root
    objectName: "kelvoraRoot"
    anchors.fill: parent

    // Set by the application: the frame's state and the navigator.
    required property var frameState
    required property var navigator
    property url assetsUrl: ""
    property alias stackView: stack

    // The application's theme (KLThemes.mainTheme) for every page below the frame.
    Material.theme: KLThemes.mainTheme.dark ? Material.Dark : Material.Light
    Material.primary: KLThemes.mainTheme.primarySwatch
    Material.accent: KLThemes.mainTheme.inputDecoration.focusedBorder.color

    onWidthChanged: frameState.frameWidth = width
    Component.onCompleted: frameState.frameWidth = width

    // 1. The main menu.
    Item {
        id: menuLayer
        objectName: "mainMenuLayer"
        anchors.fill: parent
        // By address, not by type: the menu's screens are then compiled only when it first
        // opens, not with the root before the first frame.
        Loader {
            id: menuLoader
            objectName: "mainMenuLoader"
            anchors.fill: parent
            active: root.frameState.menuWanted
            source: "qrc:/Pages/Menu/MainMenu.qml"
        }
        Binding {
            target: menuLoader.item
            property: "animation"
            value: root.frameState.menu
            when: menuLoader.status === Loader.Ready
        }
        Binding {
            target: menuLoader.item
            property: "currentRoute"
            value: root.frameState.currentPage
            when: menuLoader.status === Loader.Ready
        }
        Connections {
            target: menuLoader.item
            ignoreUnknownSignals: true
            function onClose() {
                root.frameState.closeMenu();
            }
        }
    }

    // 2. The page layer.
    Rectangle {
        id: pageLayer
        objectName: "pageLayer"
        width: root.width
        height: root.height
        color: KLColors.darkerBlackBackground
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
            // Material draws button, tab and tool button labels in capitals; every page reads
            // its labels as worded. Popups take their font from the window, so each sets it too.
            font.capitalization: Font.MixedCase
            // The page on top takes the keyboard, also after the page above it has gone (its
            // focused field goes with it), so a page's own keys work without a click first.
            focus: true
            onCurrentItemChanged: if (currentItem)
                currentItem.forceActiveFocus()
            onBusyChanged: settle()

            // An operation that starts while another's transition runs stops that transition
            // where it stands: a page pushed over one still fading in would leave it nearly
            // transparent, and it came back so after the pop. Once the stack is still, the page
            // on top is at rest, whatever was cut short on the way.
            function settle() {
                if (busy || !currentItem)
                    return;
                if (currentItem.opacity !== 1)
                    currentItem.opacity = 1;
                if (currentItem.x !== 0)
                    currentItem.x = 0;
                if (currentItem.y !== 0)
                    currentItem.y = 0;
            }

            // The kind of each route on the stack, bottom first: a page leaves the way it came.
            property var kinds: []
            readonly property int duration: 300

            // The page below never moves; it stays visible while the new page comes in.
            Transition {
                id: stay
                PauseAnimation {
                    duration: stack.duration
                }
            }
            Transition {
                id: none
            }
            Transition {
                id: fadeIn
                NumberAnimation {
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: stack.duration
                }
            }
            Transition {
                id: fadeOut
                NumberAnimation {
                    property: "opacity"
                    from: 1
                    to: 0
                    duration: stack.duration
                }
            }
            Transition {
                id: slideUpIn
                NumberAnimation {
                    property: "y"
                    from: stack.height
                    to: 0
                    duration: stack.duration
                    easing.type: Easing.InOutCubic
                }
            }
            Transition {
                id: slideUpOut
                NumberAnimation {
                    property: "y"
                    from: 0
                    to: stack.height
                    duration: stack.duration
                    easing.type: Easing.InOutCubic
                }
            }
            Transition {
                id: slideLeftIn
                NumberAnimation {
                    property: "x"
                    from: stack.width
                    to: 0
                    duration: stack.duration
                    easing.type: Easing.InOutCubic
                }
            }
            Transition {
                id: slideLeftOut
                NumberAnimation {
                    property: "x"
                    from: 0
                    to: stack.width
                    duration: stack.duration
                    easing.type: Easing.InOutCubic
                }
            }

            // Kinds: 0 none, 1 fade, 2 slide up, 3 slide left, 4 swipeable.
            function enterFor(kind) {
                switch (kind) {
                case 1:
                    return fadeIn;
                case 2:
                    return slideUpIn;
                case 3:
                case 4:
                    return slideLeftIn;
                default:
                    return none;
                }
            }
            function exitFor(kind) {
                switch (kind) {
                case 1:
                    return fadeOut;
                case 2:
                    return slideUpOut;
                case 3:
                case 4:
                    return slideLeftOut;
                default:
                    return none;
                }
            }
            function topKind() {
                return kinds.length > 0 ? kinds[kinds.length - 1] : 0;
            }
        }

        // A swipeable page closes on a swipe that starts at its left edge.
        SwipeBackGesture {
            id: swipe
        }
        MouseArea {
            objectName: "swipeBackEdge"
            x: 0
            y: stack.y
            width: 20
            height: stack.height
            enabled: stack.topKind() === 4 && stack.depth > 1
            onPressed: mouse => swipe.press(mouse.x, stack.width)
            onPositionChanged: mouse => swipe.move(mouse.x)
            onReleased: {
                if (swipe.release())
                    root.navigator.pop();
            }
            onCanceled: swipe.cancel()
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
        // A component in the overlay slot is made here; an item is shown in place.
        Loader {
            anchors.fill: parent
            active: AppOverlay.component !== null
            sourceComponent: AppOverlay.component
        }
        Connections {
            target: AppOverlay
            function onValueChanged() {
                if (AppOverlay.item) {
                    AppOverlay.item.parent = overlayLayer;
                    AppOverlay.item.anchors.fill = overlayLayer;
                }
            }
        }
    }

    // Short messages along the bottom, above everything, dialogs and their veils included: a
    // message that comes while a dialog is up (a sync that failed while the engine's error
    // dialog waits) is read in its own colour, not dimmed behind the dialog.
    ToastHost {
        objectName: "toastHost"
        // Beside the window's popup overlay (z 1000001), and above it.
        parent: root.Window.window ? root.Window.window.contentItem : root
        z: 2000000
    }

    // 4. The menu bubble, in a safe area at the top left: below the frame's top inset, which
    // the desktop raises by 16.
    DesktopTopInset {
        id: bubbleArea
        objectName: "appMenuBubbleArea"
        anchors.fill: parent
        Item {
            id: bubble
            objectName: "appMenuBubble"
            visible: root.frameState.bubbleVisible
            x: root.frameState.bubbleMargin
            y: 0 // the frame's top inset places it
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
            // The lock's text is set only while locked: laid out while hidden, the emoji would open
            // the colour emoji font before the first frame.
            Text {
                anchors.centerIn: parent
                visible: root.frameState.locked
                text: root.frameState.locked ? "\u{1F512}" : ""
                color: "white"
                font.pixelSize: 24
            }
            // The menu button animation, its progress driven by the menu position. Built the first
            // time the bubble shows (never on the start pages), so the frame itself does not load
            // the animation module before its first frame.
            Loader {
                id: menuButton
                objectName: "appMenuButton"
                anchors.fill: parent
                anchors.margins: 8
                active: bubble.visible || status === Loader.Ready
                visible: !root.frameState.locked
                // Gives way to the cross as the menu opens: its dark lines vanish on the grey the
                // bubble turns to.
                opacity: 1 - 2 * root.frameState.menuPosition
                source: "qrc:/Pages/Root/MenuButtonAnimation.qml"
            }
            Binding {
                target: menuButton.item
                property: "progress"
                value: root.frameState.menuPosition
                when: menuButton.status === Loader.Ready
            }
            // The open menu's close button: a white cross on the grey bubble.
            Item {
                objectName: "appMenuClose"
                anchors.fill: parent
                visible: !root.frameState.locked && opacity > 0
                opacity: 2 * root.frameState.menuPosition
                Repeater {
                    model: [45, -45]
                    Rectangle {
                        required property int modelData
                        anchors.centerIn: parent
                        width: 24
                        height: 3
                        radius: 1.5
                        rotation: modelData
                        antialiasing: true
                        color: "white"
                    }
                }
            }
            Rectangle {
                objectName: "appMenuBadge"
                visible: root.frameState.badgeVisible
                x: 30
                width: 20
                height: 20
                radius: 10
                color: KLColors.darkOrange
            }
            MouseArea {
                objectName: "appMenuBubbleTap"
                anchors.fill: parent
                // A dialog or sheet is closed by its own buttons: the menu does not open over it,
                // whether it is the dialog host's or a page's own (a page says so by `modalOpen`).
                enabled: !dialogHost.hasOpen
                         && !(stack.currentItem && stack.currentItem.modalOpen === true)
                onClicked: root.frameState.tapBubble()
            }
        }
    }

    // Dialogs and bottom sheets open above everything else.
    KLDialogHost {
        id: dialogHost
        objectName: "dialogHost"
        anchors.fill: parent
    }

    // A page that fails to build shows the error page instead.
    Component {
        id: errorPageComponent
        ErrorPage {
            text: root.frameState.errorPageText
        }
    }
    function pageOrError(page) {
        const c = Qt.createComponent(page);
        if (c.status === Component.Ready)
            return c;
        console.warn("Page failed to build:", page, c.errorString());
        return errorPageComponent;
    }

    Connections {
        target: root.navigator
        function onOperation(op, pageUrl, kind, properties) {
            const page = (op === "push" || op === "replace" || op === "clear") ? root.pageOrError(pageUrl) : null;
            let kinds = stack.kinds.slice();
            if (op === "push") {
                stack.pushEnter = stack.enterFor(kind);
                stack.pushExit = kind === 0 ? none : stay;
                kinds.push(kind);
                stack.kinds = kinds;
                stack.push(page, properties);
            } else if (op === "replace" || op === "clear") {
                stack.replaceEnter = stack.enterFor(kind);
                stack.replaceExit = kind === 0 ? none : stay;
                if (op === "clear")
                    kinds = [kind];
                else
                    kinds[Math.max(0, kinds.length - 1)] = kind;
                stack.kinds = kinds;
                if (op === "clear" || stack.depth === 0)
                    stack.replace(null, page, properties);
                else
                    stack.replace(stack.currentItem, page, properties);
            } else if (op === "pop") {
                stack.popExit = stack.exitFor(stack.topKind());
                stack.popEnter = none;
                kinds.pop();
                stack.kinds = kinds;
                stack.pop();
            } else if (op === "popToFirst") {
                stack.popExit = stack.exitFor(stack.topKind());
                stack.popEnter = none;
                stack.kinds = kinds.slice(0, 1);
                stack.pop(null);
            }
            stack.settle();
        }
    }
}
