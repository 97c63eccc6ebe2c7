// The dimmer: maximum and minimum level sliders (moved after "Edit", sent with "Save"), the
// behaviour below the minimum, the resolution and the number of curves.
import QtQuick
import QtQuick.Controls
import Kelvora 1.0

RdmCardFrame {
    id: card
    objectName: "rdmDimmerInfoCard"
    saveMode: "edit"
    editing: card.cardState.modified
    onSaveClicked: card.cardState.save()
    onEditClicked: card.cardState.startEditing()
    Column {
        width: parent.width
        spacing: 2
        Text { text: "Maximum Value: " + Math.round(card.cardState.maximum); color: "white"; font: KLTextStyles.timeline.font }
        Slider {
            objectName: "maximumSlider"
            width: parent.width
            from: card.cardState.maximumFrom
            to: card.cardState.maximumTo
            value: card.cardState.maximum
            enabled: card.cardState.editing
            onMoved: card.cardState.moveMaximum(value)
        }
        Text {
            text: (card.cardState.split ? "Minimum Increasing Value: " : "Minimum Value: ") + Math.round(card.cardState.minimumIncreasing)
            color: "white"
            font: KLTextStyles.timeline.font
        }
        Slider {
            width: parent.width
            from: card.cardState.minimumFrom
            to: card.cardState.minimumTo
            value: card.cardState.minimumIncreasing
            enabled: card.cardState.editing
            onMoved: card.cardState.moveMinimumIncreasing(value)
        }
        Text {
            visible: card.cardState.split
            text: "Minimum Decreasing Value: " + Math.round(card.cardState.minimumDecreasing)
            color: "white"
            font: KLTextStyles.timeline.font
        }
        Slider {
            visible: card.cardState.split
            width: parent.width
            from: card.cardState.minimumFrom
            to: card.cardState.minimumTo
            value: card.cardState.minimumDecreasing
            enabled: card.cardState.editing
            onMoved: card.cardState.moveMinimumDecreasing(value)
        }
        Text { text: "Below Zero Behavior:"; color: "white"; font: KLTextStyles.timeline.font; anchors.horizontalCenter: parent.horizontalCenter }
        RdmCardButton {
            width: parent.width
            label: card.cardState.holdMinimum ? "Hold Minimum" : "No Output"
            active: card.cardState.holdMinimum
            enabled: !card.cardState.busy
            onClicked: card.cardState.toggleBelowMinimum()
        }
        Text { text: card.cardState.resolutionText; color: "white"; font: KLTextStyles.timeline.font; anchors.horizontalCenter: parent.horizontalCenter }
        Text { text: card.cardState.curvesText; color: "white"; font: KLTextStyles.timeline.font; anchors.horizontalCenter: parent.horizontalCenter }
    }
}
