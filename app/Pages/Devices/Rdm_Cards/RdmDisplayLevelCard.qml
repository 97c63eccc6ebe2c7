// The display's brightness: a slider that sends while it is dragged.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmDisplayLevelCard"
    Column {
        width: parent.width
        topPadding: 10
        bottomPadding: 10
        Text {
            text: "Brightness of the display"
            color: KLColors.lightGrey
            font: KLTextStyles.timeline.font
        }
        Slider {
            objectName: "levelSlider"
            width: parent.width
            from: 0
            to: 255
            value: card.cardState.level
            onMoved: card.cardState.changeLevel(value)
        }
    }
}
