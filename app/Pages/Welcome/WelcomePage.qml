// The first page: the logo on a gradient, played once; the page state decides where to go.
import QtQuick
import QtQuick.Shapes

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

    Text {
        id: logo
        objectName: "welcomeLogo"
        anchors.centerIn: parent
        width: 350
        horizontalAlignment: Text.AlignHCenter
        text: "KELVORA"
        color: "white"
        font.pixelSize: 56
        font.weight: Font.DemiBold
        font.letterSpacing: 8
        opacity: 0

        SequentialAnimation on opacity {
            id: logoAnimation
            running: true
            NumberAnimation {
                from: 0
                to: 1
                duration: 900
                easing.type: Easing.OutCubic
            }
            PauseAnimation {
                duration: 400
            }
            onFinished: if (page.pageState)
                page.pageState.logoFinished()
        }
    }
}
