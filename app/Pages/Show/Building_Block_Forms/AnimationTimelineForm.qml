// The animation editor's page: its channel list inside the scene editor frame, with the play
// and stop button of the preview test. The preview starts once the page is drawn.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

TimelineFormWrapper {
    id: page
    objectName: "animationTimelineForm"

    required property AnimationEditorPage pageState

    formState: pageState.formState
    Component.onCompleted: Qt.callLater(() => page.pageState.form.pageShown())

    floatingActionButton: RoundButton {
        objectName: "testButton"
        width: 64; height: 64
        text: page.pageState.form.testRunning ? "\u25A0" : "\u25B6"
        font.pixelSize: 26
        Material.background: page.primaryColor
        onClicked: page.pageState.form.toggleTest()
    }

    AnimationChannelList {
        anchors.fill: parent
        anchors.margins: 12
        pageState: page.pageState.form
    }
}
