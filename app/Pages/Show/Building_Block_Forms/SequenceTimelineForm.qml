// The sequence editor's page: the timeline in its sequence mode (the children as the frames
// of one row, with the preview player under them) inside the scene editor frame. The sequence
// is handed to its holder once the page is drawn.
import QtQuick
import Kelvora 1.0
import "../Timeline"

TimelineFormWrapper {
    id: page
    objectName: "sequenceTimelineForm"

    required property SequenceEditorPage pageState

    formState: pageState.formState
    Component.onCompleted: Qt.callLater(() => page.pageState.form.pageShown())

    TimelinePage {
        anchors.fill: parent
        pageState: page.pageState.timeline
    }
}
