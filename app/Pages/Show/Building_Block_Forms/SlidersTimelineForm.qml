// The custom scene editor: the channel faders inside the scene editor frame.
import QtQuick
import Kelvora 1.0

Item {
    id: page
    objectName: "slidersTimelineForm"
    required property SlidersTimelineFormState pageState

    TimelineFormWrapper {
        anchors.fill: parent
        formState: page.pageState.frame
        SlidersEditorView {
            anchors.fill: parent
            body: page.pageState.body
        }
    }
}
