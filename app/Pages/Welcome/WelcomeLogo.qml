// The welcome page's logo: the animation played once, with the entrance of its bars. The page
// loads it apart from itself (see WelcomePage.qml) and follows ready, failed and finished.
import QtQuick
import Qt.labs.lottieqt

LottieAnimation {
    id: logoAnimation
    objectName: "welcomeLogo"
    width: 350
    height: 120
    source: "qrc:/assets/lottie/full_logo_with_orvan_blue.json"
    autoPlay: true
    loops: 1

    readonly property bool ready: status === LottieAnimation.Ready
    readonly property bool failed: status === LottieAnimation.Error
    // How long one play lasts, once ready.
    readonly property real durationMs: (endFrame - startFrame) * 1000 / frameRate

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
    // The animation may turn ready while the logo is still being built, or after.
    property bool entered: false
    function enter() {
        if (entered)
            return;
        entered = true;
        entrance.start();
    }
    onReadyChanged: {
        if (ready)
            enter();
    }
    Component.onCompleted: {
        if (ready)
            enter();
    }
}
