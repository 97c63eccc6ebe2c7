// The admin page: nine diagnostic tabs, the export and wipe menu and a snack bar.
// DriftDebugPageState decides everything; each tab's state is made afresh when it shows.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Rectangle {
    id: page
    objectName: "driftDebugPage"
    required property var pageState
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.zazezevuBlue
    Component.onCompleted: pageState.attachTo(page)

    readonly property var tabKeys: ["overview", "browse", "mutations", "sql", "sync", "upload", "firmware", "server", "ble"]

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: KLColors.greyListItem
            ToolButton {
                objectName: "adminBack"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2190"
                font.pixelSize: 24
                onClicked: KLNavigation.pop()
            }
            Label {
                anchors.centerIn: parent
                text: "Admin Panel"
                color: "white"
                font.pixelSize: 20
                font.bold: true
            }
            ToolButton {
                objectName: "adminMenuButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "\u22EE"
                font.pixelSize: 24
                onClicked: menu.open()
                Menu {
                    id: menu
                    objectName: "adminMenu"
                    font.capitalization: Font.MixedCase
                    MenuItem {
                        objectName: "menuExport"
                        text: "Export DB to Clipboard"
                        onTriggered: page.pageState.handleMenuAction("export")
                    }
                    MenuItem {
                        objectName: "menuWipe"
                        contentItem: Label {
                            text: "Wipe Database"
                            color: KLColors.red
                            leftPadding: 12
                            verticalAlignment: Text.AlignVCenter
                        }
                        onTriggered: page.pageState.handleMenuAction("wipe")
                    }
                }
            }
        }
        TabBar {
            id: tabs
            objectName: "adminTabs"
            Layout.fillWidth: true
            background: Rectangle {
                color: KLColors.greyListItem
            }
            Repeater {
                model: page.pageState.tabTitles
                TabButton {
                    required property string modelData
                    text: modelData
                    width: implicitWidth + 12
                }
            }
        }
        Loader {
            id: tabView
            objectName: "adminTabView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A fresh view (and state) each time a tab comes into view.
            sourceComponent: {
                const key = page.tabKeys[tabs.currentIndex];
                if (key === "browse")
                    return browseTab;
                if (key === "mutations")
                    return mutationsTab;
                if (key === "sql")
                    return sqlTab;
                if (key === "sync")
                    return syncTab;
                if (key === "upload")
                    return uploadTab;
                return linesTab;
            }
        }
    }

    Component {
        id: linesTab
        AdminLines {
            tabState: page.pageState.makeTab(page.tabKeys[tabs.currentIndex])
        }
    }
    Component {
        id: browseTab
        AdminBrowseTab {
            tabState: page.pageState.makeTab("browse")
        }
    }
    Component {
        id: mutationsTab
        AdminMutationsTab {
            tabState: page.pageState.makeTab("mutations")
        }
    }
    Component {
        id: sqlTab
        AdminSqlTab {
            tabState: page.pageState.makeTab("sql")
        }
    }
    Component {
        id: syncTab
        // The sync status page itself, without its own header.
        Loader {
            id: syncView
            objectName: "adminSyncView"
            Component.onCompleted: setSource("qrc:/Pages/Settings/SyncStatusPage.qml", {
                pageState: StatusPages.syncStatusState(syncView),
                showHeader: false
            })
        }
    }
    Component {
        id: uploadTab
        // The upload status page itself, without its own header.
        Loader {
            id: uploadView
            objectName: "adminUploadView"
            Component.onCompleted: setSource("qrc:/Pages/Settings/UploadStatusPage.qml", {
                pageState: StatusPages.uploadStatusState(uploadView),
                showHeader: false
            })
        }
    }

    Rectangle {
        objectName: "adminSnack"
        visible: page.pageState.snackText !== ""
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, snackLabel.implicitWidth + 48)
        height: 48
        radius: 4
        color: "#323232"
        Label {
            id: snackLabel
            objectName: "adminSnackText"
            anchors.centerIn: parent
            width: parent.width - 32
            elide: Text.ElideRight
            text: page.pageState.snackText
            color: "white"
        }
    }
}
