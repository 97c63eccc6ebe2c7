// The route "ez-animation-maker": the animation player for the node `mac`, its state made for
// the route and gone with it (which puts back the channels the player wrote).
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "ezAnimationRoute"
    property string mac: ""
    property QtObject state: null
    Component.onCompleted: route.state = NodeCardPages.animationState(route, route.mac)
    Loader {
        anchors.fill: parent
        active: route.state !== null
        sourceComponent: EzAnimationPlayerPage {
            pageState: route.state as EzAnimationPlayerState
            onClosed: NodeCardPages.pop()
        }
    }
}
