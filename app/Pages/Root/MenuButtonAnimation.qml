// The menu bubble's button: the animation's frame follows progress (0 closed, 0.5 open).
import QtQuick
import Qt.labs.lottieqt

LottieAnimation {
    source: "qrc:/assets/lottie/menu_button.json"
    autoPlay: false
    property real progress: 0
    onProgressChanged: gotoAndStop(Math.round(progress * (endFrame - startFrame)) + startFrame)
    onStatusChanged: {
        if (status === LottieAnimation.Ready)
            gotoAndStop(Math.round(progress * (endFrame - startFrame)) + startFrame);
    }
}
