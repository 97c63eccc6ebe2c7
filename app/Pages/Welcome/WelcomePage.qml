// The first page: the logo on a gradient, played once; the page state decides where to go.
import QtQuick
import QtQuick.Shapes
import Qt.labs.lottieqt

Item {
    id: page
    objectName: "welcomePage"
    property var pageState: welcomePageState
    property url assetsUrl: ""

    // The gradient runs from the top left to the bottom right.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: page.width
                y2: page.height
                GradientStop {
                    position: 0
                    color: Qt.rgba(0, 193 / 255, 222 / 255, 1)
                }
                GradientStop {
                    position: 1
                    color: Qt.rgba(87 / 255, 77 / 255, 230 / 255, 1)
                }
            }
            startX: 0
            startY: 0
            PathLine {
                x: page.width
                y: 0
            }
            PathLine {
                x: page.width
                y: page.height
            }
            PathLine {
                x: 0
                y: page.height
            }
            PathLine {
                x: 0
                y: 0
            }
        }
    }

    // The logo animation, played once; its length decides how long the page shows.
    LottieAnimation {
        id: logoAnimation
        objectName: "welcomeLogo"
        anchors.centerIn: parent
        width: 350
        height: 120
        source: "qrc:/assets/lottie/full_logo_with_orvan_blue.json"
        autoPlay: true
        loops: 1
        // The bars' entrance is drawn here: Qt Lottie 6.4 draws nothing for layers whose
        // opacity or scale is animated, so the file's layers are static.
        opacity: 0
        transform: Scale {
            id: grow
            origin.x: logoAnimation.width / 2
            xScale: 0
        }
        ParallelAnimation {
            id: entrance
            NumberAnimation {
                target: logoAnimation
                property: "opacity"
                to: 1
                duration: 350
                easing.type: Easing.OutCubic
            }
            NumberAnimation {
                target: grow
                property: "xScale"
                to: 1
                duration: 500
                easing.type: Easing.OutCubic
            }
        }
        onStatusChanged: {
            if (status === LottieAnimation.Error)
                fallback.start();
            else if (status === LottieAnimation.Ready) {
                entrance.start();
                if (page.pageState)
                    page.pageState.logoStarted((endFrame - startFrame) * 1000 / frameRate);
            }
        }
        onFinished: page.logoDone()
    }

    // Without a playable animation the page still moves on after a short pause.
    Timer {
        id: fallback
        interval: 1500
        onTriggered: page.logoDone()
    }

    property bool done: false
    function logoDone() {
        if (done)
            return;
        done = true;
        if (page.pageState)
            page.pageState.logoFinished();
    }
}
