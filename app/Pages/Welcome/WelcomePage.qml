// The first page: the logo on a gradient, played once; the page state decides where to go.
import QtQuick
import Kelvora 1.0

Item {
    id: page
    objectName: "welcomePage"
    property var pageState: welcomePageState
    property url assetsUrl: ""

    // The gradient runs from the top left to the bottom right. Drawn by an item of the
    // application's own module, the first frame loads no shapes module for it.
    DiagonalGradient {
        objectName: "welcomeGradient"
        anchors.fill: parent
        startColor: Qt.rgba(0, 193 / 255, 222 / 255, 1)
        endColor: Qt.rgba(87 / 255, 77 / 255, 230 / 255, 1)
    }

    // The logo animation, played once; its length decides how long the page shows. It is
    // loaded on its own, off the page's build: the animation module (and the library under
    // it) then loads while the first frame, the bare gradient, is drawn. The logo is
    // transparent until its entrance starts, so that frame looks the same either way.
    Loader {
        id: logoLoader
        anchors.centerIn: parent
        asynchronous: true
        source: "qrc:/Pages/Welcome/WelcomeLogo.qml"
        // Whether the logo turned ready before or after the loader handed it over.
        readonly property bool logoReady: status === Loader.Ready && item.ready
        readonly property bool logoFailed: status === Loader.Error || (status === Loader.Ready && item.failed)
        onLogoReadyChanged: {
            if (logoReady && page.pageState)
                page.pageState.logoStarted(item.durationMs);
        }
        onLogoFailedChanged: {
            if (logoFailed)
                fallback.start();
        }
    }
    Connections {
        target: logoLoader.item
        ignoreUnknownSignals: true
        function onFinished() {
            page.logoDone();
        }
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
