// One patch (route "single-patch"): the tabs Fixtures (All and Groups), Shows and Panels, the
// floating button that adds what the visible tab holds, and the entries to the patch map and
// to live control. Everything it shows and does comes from its SinglePatchPageState.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../Show/Show_Queue" as Queues
import "../../Views"
import Kelvora 1.0

Page {
    id: page
    // Labels read as they are worded: the style would draw button texts in capitals.
    font.capitalization: Font.MixedCase
    objectName: "singlePatchPage"
    property var pageState
    Material.theme: Material.Dark
    Material.accent: Material.Purple

    Component.onCompleted: {
        openPanelsOnTab();
        Qt.callLater(() => page.pageState.firstFrameShown());
    }

    header: ToolBar {
        background: Rectangle {
            color: "#4A148C"
        }
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                ToolButton {
                    objectName: "backButton"
                    text: "‹"
                    font.pixelSize: 28
                    onClicked: page.pageState.back()
                }
                Label {
                    objectName: "patchTitle"
                    text: page.pageState.title
                    font.pixelSize: 20
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.leftMargin: 56 // past the floating menu bubble
                }
                ToolButton {
                    objectName: "patchMapButton"
                    text: "▦ Patch Map"
                    ToolTip.visible: hovered
                    ToolTip.text: "Patch Map"
                    onClicked: page.pageState.openPatchMap()
                }
                ToolButton {
                    objectName: "allButton"
                    text: "All ▶"
                    visible: page.pageState.interactionAvailable
                    onClicked: page.pageState.interactAll()
                }
            }
            TabBar {
                id: tabBar
                objectName: "tabBar"
                Layout.fillWidth: true
                Material.background: "#4A148C"
                Material.accent: "white"
                currentIndex: page.pageState.tab
                Repeater {
                    model: ["Fixtures", "Shows", "Panels"]
                    TabButton {
                        id: patchTab
                        background: KLLineBackground { control: patchTab }
                        required property string modelData
                        required property int index
                        text: modelData
                        onClicked: {
                            page.pageState.selectTab(index);
                            tabBar.currentIndex = page.pageState.tab;
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: page.pageState
        function onChanged() {
            tabBar.currentIndex = page.pageState.tab;
            page.openPanelsOnTab();
        }
    }
    // The panel list is made when its tab first shows: over many panels it watches each one's
    // items, work a patch opened on its fixtures or shows does not wait for.
    function openPanelsOnTab() {
        if (page.pageState.tab === 2 && page.pageState.patchId > 0)
            managedPanels.active = true;
    }

    background: Rectangle {
        color: "#1B1325"
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: page.pageState.loading
        visible: running
    }
    Label {
        objectName: "missingText"
        anchors.centerIn: parent
        visible: page.pageState.missing
        text: "This patch is not stored on this device."
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: page.pageState.tab
        visible: !page.pageState.loading && !page.pageState.missing

        // Fixtures: the All list or the Groups list, the sub-tab bar under them.
        Item {
            Label {
                objectName: "noFixturesText"
                anchors.centerIn: parent
                horizontalAlignment: Text.AlignHCenter
                visible: page.pageState.subTab === 0 && fixtureList.items.length === 0
                text: "No fixtures configured... yet. \n \n Hit the (+) to get started!"
            }
            Label {
                objectName: "noGroupsText"
                anchors.centerIn: parent
                horizontalAlignment: Text.AlignHCenter
                visible: page.pageState.subTab === 1 && groupList.items.length === 0
                text: "No groups configured... yet. \n \n Hit the (+) to get started!"
            }
            // The page's multi-select mode as the shared list sees it: the list turns it on by
            // a long press; the page's state turns it off (the main button, the cancel button).
            BoolValueNotifier {
                id: fixtureMultiMode
                value: page.pageState.multiSelect
            }
            // The fixtures in the shared list with multi-select (only where the user may edit
            // the patch), over the model that changes a row in place: a tick or an edit keeps
            // the list's place. A row's trailing part is its address and live-control button.
            ModifiedList {
                id: fixtureList
                objectName: "fixtureList"
                anchors { left: parent.left; right: parent.right; top: parent.top; bottom: subTabBar.top }
                visible: page.pageState.subTab === 0 && items.length > 0
                clip: true
                model: page.pageState.fixtureModel
                items: page.pageState.fixtureModel.items
                listItemColor: "#2A1F38"
                checkboxColor: "#7B1FA2"
                multiSelectModeNotifier: page.pageState.canEdit ? fixtureMultiMode : null
                selectedList: items.filter(row => row.selected)
                titleOf: function(row) { return row.name }
                subtitleOf: function(row) { return row.subtitle }
                onItemTapped: (row) => page.pageState.openFixture(row.id)
                // The page's state keeps the ticks: the first long press starts choosing with
                // that fixture, and then a tap, a long press or a check box ticks or unticks.
                onSelectItem: (select, row) => {
                    if (page.pageState.multiSelect) page.pageState.openFixture(row.id)
                    else page.pageState.longPressFixture(row.id)
                }
                // `=== true`: on close the page's state may go before its rows.
                trailingOf: Component {
                    Row {
                        id: fixtureActions
                        readonly property var fixture: parent ? parent.rowItem : ({})
                        spacing: 12
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: fixtureActions.fixture.address || ""
                            opacity: 0.6
                            visible: text !== ""
                        }
                        PatchButton {
                            anchors.verticalCenter: parent.verticalCenter
                            objectName: "interact-" + fixtureActions.fixture.id
                            text: "▶"
                            fill: "white"
                            corner: 20
                            Material.foreground: "#6A1B9A"
                            visible: page.pageState.interactionAvailable === true
                            onClicked: page.pageState.interactFixture(fixtureActions.fixture.id)
                        }
                    }
                }
            }
            // The groups in the shared list, without multi-select.
            ModifiedList {
                id: groupList
                objectName: "groupList"
                anchors { left: parent.left; right: parent.right; top: parent.top; bottom: subTabBar.top }
                visible: page.pageState.subTab === 1 && items.length > 0
                clip: true
                model: page.pageState.groupModel
                items: page.pageState.groupModel.items
                listItemColor: "#2A1F38"
                titleOf: function(row) { return row.name }
                subtitleOf: function(row) { return row.subtitle }
                onItemTapped: (row) => page.pageState.openGroup(row.id)
                trailingOf: Component {
                    PatchButton {
                        readonly property var group: parent ? parent.rowItem : ({})
                        objectName: "interact-group-" + group.id
                        text: "▶"
                        fill: "white"
                        corner: 20
                        Material.foreground: "#6A1B9A"
                        visible: page.pageState.interactionAvailable === true
                        onClicked: page.pageState.interactGroup(group.id)
                    }
                }
            }
            Rectangle {
                id: subTabBar
                objectName: "subTabBar"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: page.pageState.hasFixtures ? 80 : 0
                visible: page.pageState.hasFixtures
                color: "#120C1A"
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    Repeater {
                        model: [{ "label": "All", "icon": "☰" }, { "label": "Groups", "icon": "◎" }]
                        ItemDelegate {
                            id: subTab
                            required property var modelData
                            required property int index
                            Layout.preferredWidth: subTabBar.width / 2
                            Layout.fillHeight: true
                            readonly property bool selected: page.pageState.subTab === index
                            background: Rectangle {
                                color: subTab.selected ? "transparent" : "#0A0610"
                            }
                            contentItem: Column {
                                spacing: 4
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: subTab.modelData.icon
                                    font.pixelSize: 22
                                    color: subTab.selected ? "white" : "#B388FF"
                                }
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: subTab.modelData.label
                                    color: subTab.selected ? "white" : "#B388FF"
                                }
                            }
                            onClicked: page.pageState.selectSubTab(index)
                        }
                    }
                }
            }
        }

        // Shows of the patch, or its show queues; the sub-tabs once it has a show.
        Item {
            // The show list's own state: a spinner while it loads, its error in place of the
            // list (an empty list would say the patch has no shows).
            readonly property bool showsLoading: page.pageState.showsSubTab === 0
                                                 && page.pageState.showList !== null
                                                 && page.pageState.showList.loading
            readonly property bool showsFailed: page.pageState.showsSubTab === 0
                                                && page.pageState.showList !== null
                                                && page.pageState.showList.failed
            BusyIndicator {
                anchors.centerIn: parent
                running: parent.showsLoading
                visible: running
            }
            Label {
                objectName: "showListError"
                anchors.centerIn: parent
                visible: parent.showsFailed
                text: "Error loading shows"
            }
            Label {
                anchors.centerIn: parent
                visible: page.pageState.showsSubTab === 0
                         ? page.pageState.shows.length === 0 && !parent.showsLoading && !parent.showsFailed
                         : page.pageState.queueList === null && page.pageState.queues.length === 0
                horizontalAlignment: Text.AlignHCenter
                text: page.pageState.showsSubTab !== 0 ? "No show queues yet."
                      : page.pageState.showList !== null ? page.pageState.showList.emptyText
                      : "No shows yet."
            }
            // The timeline editor's list in the shared list, sorted, each row with its delete,
            // edit, play and open buttons; over the model that changes a row in place, so the
            // list keeps its place. The tab's own texts above stand for "No Results".
            ModifiedList {
                id: managedShows
                objectName: "managedShowList"
                readonly property var listState: page.pageState.showList
                readonly property bool active: listState !== null && page.pageState.showsSubTab === 0
                visible: active && items.length > 0
                anchors { left: parent.left; right: parent.right; top: parent.top; bottom: showsBar.top }
                clip: true
                model: active ? listState.rowsModel : null
                items: active ? listState.rowsModel.items : []
                listItemColor: "#2A1F38"
                titleOf: function(row) { return row.name }
                subtitleOf: function(row) { return row.subtitle }
                onItemTapped: (row) => managedShows.listState.tapRow(row.id)
                trailingOf: Component {
                    Row {
                        id: actions
                        readonly property var show: parent ? parent.rowItem : ({})
                        objectName: "showButtons-" + actions.show.id
                        ToolButton {
                            implicitWidth: 40
                            implicitHeight: 80
                            objectName: "deleteShowButton"
                            text: "\u2716"
                            onClicked: {
                                deleteDialog.showId = actions.show.id
                                deleteDialog.open()
                            }
                        }
                        ToolButton {
                            implicitWidth: 40
                            implicitHeight: 80
                            objectName: "editShowButton"
                            text: "\u270E"
                            onClicked: managedShows.listState.edit(actions.show.id)
                        }
                        ToolButton {
                            implicitWidth: 40
                            implicitHeight: 80
                            objectName: "playShowButton"
                            text: "\u25B6"
                            onClicked: managedShows.listState.play(actions.show.id)
                        }
                        ToolButton {
                            implicitWidth: 40
                            implicitHeight: 80
                            objectName: "openShowButton"
                            text: "\u2630"
                            onClicked: managedShows.listState.openTimeline(actions.show.id)
                        }
                    }
                }
            }
            Dialog {
                id: deleteDialog
                font.capitalization: Font.MixedCase
                objectName: "deleteShowDialog"
                property int showId: 0
                anchors.centerIn: parent
                modal: true
                closePolicy: Popup.NoAutoClose
                title: "Destroy this show?"
                width: Math.min(parent.width - 48, 480)
                Label {
                    width: deleteDialog.availableWidth
                    wrapMode: Text.Wrap
                    text: managedShows.listState && deleteDialog.showId > 0
                          ? managedShows.listState.deleteBody(deleteDialog.showId) : ""
                }
                footer: DialogButtonBox {
                    Button {
                        objectName: "deleteCancel"
                        text: "Cancel"
                        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    }
                    Button {
                        objectName: "deleteConfirm"
                        text: "Delete"
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                }
                onAccepted: managedShows.listState.deleteShow(showId)
            }
            // The show-queue pages' own list of the patch's queues.
            Loader {
                id: managedQueues
                readonly property var listState: page.pageState.queueList
                active: listState !== null && page.pageState.showsSubTab !== 0
                visible: active
                anchors { left: parent.left; right: parent.right; top: parent.top; bottom: showsBar.top }
                sourceComponent: Component {
                    Queues.ShowQueueList {
                        listState: managedQueues.listState
                    }
                }
            }
            // The plain rows of `shows` or `queues` where this build lacks the lists above; a
            // row whose page this version lacks says why in its subtitle.
            ModifiedList {
                objectName: "showList"
                visible: !managedShows.active && !managedQueues.visible && items.length > 0
                anchors { left: parent.left; right: parent.right; top: parent.top; bottom: showsBar.top }
                clip: true
                items: page.pageState.showsSubTab === 0 ? page.pageState.shows : page.pageState.queues
                listItemColor: "#2A1F38"
                titleOf: function(row) { return row.name }
                subtitleOf: function(row) {
                    return row.reason !== "" ? row.reason
                           : page.pageState.showsSubTab === 0 ? "Show" : "Show Queue"
                }
                onItemTapped: (row) => page.pageState.showsSubTab === 0 ? page.pageState.openShow(row.id)
                                                                         : page.pageState.openShowQueue(row.id)
            }
            Rectangle {
                id: showsBar
                objectName: "showsSubTabBar"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: page.pageState.shows.length > 0 ? 80 : 0
                visible: page.pageState.shows.length > 0
                color: "#120C1A"
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    Repeater {
                        model: [{ "label": "Shows", "icon": "▶" }, { "label": "Queues", "icon": "☰" }]
                        ItemDelegate {
                            id: showsTab
                            required property var modelData
                            required property int index
                            Layout.preferredWidth: showsBar.width / 2
                            Layout.fillHeight: true
                            readonly property bool selected: page.pageState.showsSubTab === index
                            background: Rectangle {
                                color: showsTab.selected ? "transparent" : "#0A0610"
                            }
                            contentItem: Column {
                                spacing: 4
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: showsTab.modelData.icon
                                    font.pixelSize: 22
                                    color: showsTab.selected ? "white" : "#B388FF"
                                }
                                Label {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: showsTab.modelData.label
                                    color: showsTab.selected ? "white" : "#B388FF"
                                }
                            }
                            onClicked: page.pageState.selectShowsSubTab(index)
                        }
                    }
                }
            }
        }

        // Queue playback panels of the patch: the panel pages' own list (counts, rename,
        // delete) when this build has it, else the plain rows of `panels`.
        Item {
            Loader {
                id: managedPanels
                anchors.fill: parent
                active: false
                source: "qrc:/Pages/Show/Queue_Playback/QueuePlaybackList.qml"
                onLoaded: item.patchId = page.pageState.patchId
            }
            Label {
                anchors.centerIn: parent
                visible: managedPanels.status !== Loader.Ready && page.pageState.panels.length === 0
                text: "No panels yet."
            }
            ModifiedList {
                objectName: "panelList"
                visible: managedPanels.status !== Loader.Ready && items.length > 0
                anchors.fill: parent
                clip: true
                items: page.pageState.panels
                listItemColor: "#2A1F38"
                titleOf: function(row) { return row.name }
                subtitleOf: function(row) { return row.reason !== "" ? row.reason : "Cue Panel" }
                onItemTapped: (row) => page.pageState.openPanel(row.id)
            }
        }
    }

    // The floating buttons, higher while the list has rows under them.
    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        anchors.bottomMargin: page.pageState.raisedButtons ? 100 : 20
        spacing: 15
        Behavior on anchors.bottomMargin {
            NumberAnimation { duration: 200 }
        }
        PatchButton {
            objectName: "cancelMultiSelectButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            corner: 22
            fill: "#616161"
            visible: page.pageState.multiSelect
            text: "✕"
            onClicked: page.pageState.cancelMultiSelect()
        }
        PatchButton {
            objectName: "mainButton"
            width: 64
            height: 64
            corner: 32
            visible: page.pageState.mainButtonVisible
            text: page.pageState.mainButtonIcon === "edit" ? "✎" : "+"
            font.pixelSize: 28
            // Dimmed while its page is missing from this version; a tap says why.
            fill: page.pageState.mainButtonReason === "" ? "#7B1FA2" : "#3A3340"
            ToolTip.visible: hovered && page.pageState.mainButtonReason !== ""
            ToolTip.text: page.pageState.mainButtonReason
            onClicked: {
                if (page.pageState.mainButton() === "group") {
                    groupNameField.text = "";
                    newGroupDialog.open();
                }
            }
        }
    }

    Dialog {
        id: newGroupDialog
        font.capitalization: Font.MixedCase
        // The dark scrim of every dialog (the style's own is light in the dark theme).
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        objectName: "newGroupDialog"
        title: "New Fixture Group"
        modal: true
        Material.theme: Material.Dark
        background: Rectangle {
            color: "#424242"
            radius: 4
        }
        anchors.centerIn: parent
        width: Math.min(page.width, 600)
        TextField {
            id: groupNameField
            width: newGroupDialog.availableWidth
            placeholderText: page.pageState.newGroupProposal
            onAccepted: {
                // Once per opening: a second Return while the dialog closes opens no second page.
                if (!newGroupDialog.opened)
                    return;
                newGroupDialog.close();
                page.pageState.createGroup(text);
            }
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                flat: true
                onClicked: {
                    groupNameField.text = "";
                    newGroupDialog.close();
                }
            }
            Button {
                text: "Create"
                flat: true
                enabled: newGroupDialog.opened
                onClicked: {
                    newGroupDialog.close();
                    page.pageState.createGroup(groupNameField.text);
                }
            }
        }
    }
}
