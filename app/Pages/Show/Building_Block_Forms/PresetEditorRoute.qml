// The route "edit-preset": the sliders, colour or pan and tilt editor in preset mode, chosen by
// the preset's effect type.
import QtQuick
import Kelvora 1.0

Item {
    id: route
    objectName: "presetEditorRoute"

    property QtObject request: null

    SceneEditorSession {
        id: session
        kind: "preset"
        request: route.request
    }

    Component {
        id: slidersForm
        SlidersTimelineForm { pageState: session.pageState }
    }
    Component {
        id: colorForm
        ColorTimelineForm { pageState: session.pageState }
    }
    Component {
        id: graphForm
        GraphTimelineForm { pageState: session.pageState }
    }
    Loader {
        anchors.fill: parent
        // One binding, so the form is chosen with the state it is made for.
        sourceComponent: session.pageState === null ? null
                         : session.openedKind === "color" ? colorForm
                         : session.openedKind === "graph" ? graphForm : slidersForm
    }
}
