// A device's promised late answer: a small ring filling over the announced delay, spinning
// once there is no fill to show (`fill` below 0).
import QtQuick
import Kelvora 1.0

Item {
    id: indicator
    property real fill: -1
    width: 11
    height: 11
    Canvas {
        id: ring
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 2
            ctx.strokeStyle = Qt.rgba(KLColors.lightGrey.r, KLColors.lightGrey.g, KLColors.lightGrey.b, 0.25)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 1, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = KLColors.blue
            ctx.beginPath()
            const part = indicator.fill < 0 ? 0.25 : indicator.fill
            ctx.arc(width / 2, height / 2, width / 2 - 1, -Math.PI / 2, -Math.PI / 2 + part * 2 * Math.PI)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            running: indicator.fill < 0 && indicator.visible
            from: 0; to: 360; duration: 1000; loops: Animation.Infinite
        }
    }
    onFillChanged: ring.requestPaint()
}
