// One read-only text: what the device answered, in the parameter's text form.
import QtQuick
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmStaticInfoCard"
    Text {
        objectName: "staticBody"
        width: parent.width
        topPadding: 8
        bottomPadding: 8
        leftPadding: 9
        rightPadding: 9
        text: card.cardState.body
        color: "white"
        font: KLTextStyles.timeline.font
        wrapMode: Text.Wrap
    }
}
