// One node's configuration page: the app bar (back, the tab's title, battery or temperature),
// the cards of the current tab, and the tab bar. While the node is gone: "Disconnected".
// The cards come from the node card registry, which chooses them by the node's profile.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0
import "../../Views"

Rectangle {
    id: page
    objectName: "deviceConfigPage"
    required property DeviceConfigPageState pageState
    color: KLColors.blackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.orange

    // The cards drawn: the state's list, made while the page shows. Cards made while another
    // page covers this one (the node's entry changed meanwhile) are laid out hidden, and Qt's
    // layouts keep the heights they had then once the page is back: the tab would end above
    // its last cards. So a list that comes while the page is covered takes the old cards
    // away (their states go with the old list) and is made when the page shows again.
    property var shownCards: pageState.hostedCards
    property bool cardsWaiting: false
    function takeCards() {
        cardsWaiting = !page.visible;
        shownCards = cardsWaiting ? [] : pageState.hostedCards;
    }
    onVisibleChanged: if (visible && cardsWaiting) takeCards()
    Connections {
        target: page.pageState
        function onHostedCardsChanged() { page.takeCards() }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: KLColors.darkerBlackBackground
        ToolButton {
            objectName: "configBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2190"
            font.pixelSize: 26
            onClicked: page.pageState.back()
        }
        Label {
            objectName: "configTitle"
            anchors.centerIn: parent
            text: page.pageState.disconnected ? "Disconnected" : page.pageState.title
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
        Label {
            objectName: "configBadge"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: !page.pageState.disconnected
            text: page.pageState.badge
            color: "white"
            font.pixelSize: 18
        }
        BatteryGlyph {
            objectName: "configBattery"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: !page.pageState.disconnected && page.pageState.battery.level !== undefined
            level: page.pageState.battery.level || 0
            charging: page.pageState.battery.charging === true
            tint: "white"
            size: 36
        }
    }

    Label {
        objectName: "disconnectedText"
        visible: page.pageState.disconnected
        anchors.centerIn: parent
        text: "This device has lost connection"
        color: "white"
        font.bold: true
        font.pixelSize: 18
    }

    Flickable {
        objectName: "configScroller"
        visible: !page.pageState.disconnected
        // The cards end above the bar's floating disc, which would cover what passes under it.
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: tabBar.top }
        anchors.bottomMargin: tabBar.visible ? tabBar.overhang : 0
        contentHeight: column.implicitHeight + 40
        clip: true
        // Tabs change only through the tab bar.
        flickableDirection: Flickable.VerticalFlick
        // The cards keep to the desktop content width, centred.
        DesktopConstrained {
            id: constrained
            x: 24
            y: 20
            width: parent.width - 48
            height: column.implicitHeight
        ColumnLayout {
            id: column
            objectName: "configCards"
            width: parent.width
            spacing: 12
            ColumnLayout {
                objectName: "networkHeader"
                visible: page.pageState.title === "Network"
                Layout.fillWidth: true
                spacing: 4
                readonly property var h: page.pageState.header
                Rectangle {
                    visible: parent.h.name !== undefined
                    Layout.fillWidth: true
                    height: 64
                    radius: 12
                    color: KLColors.blackBackground
                    border.color: KLColors.darkGrey
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 12
                        Label { text: "\u25AE".repeat(Math.max(0, parent.parent.parent.h.signal || 0)); color: KLColors.creatorGreen }
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: parent.parent.parent.h.name || ""
                            color: "white"; font.bold: true; font.pixelSize: 20
                            elide: Text.ElideRight
                        }
                        Label { text: parent.parent.parent.h.battery || ""; color: "white" }
                    }
                }
                Label { Layout.alignment: Qt.AlignHCenter; text: "IP Address"; color: KLColors.lightGrey }
                Label { objectName: "headerAddress"; Layout.alignment: Qt.AlignHCenter; text: parent.h.address || "0.0.0.0"; color: "white"; font.pixelSize: 28; font.bold: true }
                Label { Layout.alignment: Qt.AlignHCenter; text: "MAC Address"; color: KLColors.lightGrey }
                Label { Layout.alignment: Qt.AlignHCenter; text: parent.h.mac || ""; color: "white"; font.pixelSize: 28; font.bold: true }
                Label { objectName: "headerUniverses"; Layout.alignment: Qt.AlignHCenter; text: parent.h.universes || ""; color: KLColors.lightGrey; Layout.bottomMargin: 20 }
            }
            Repeater {
                model: page.shownCards
                Loader {
                    required property var modelData
                    Layout.fillWidth: true
                    // Given at creation: some cards require their state.
                    Component.onCompleted: setSource(modelData.qml, { cardState: modelData.state })
                }
            }
            Loader {
                objectName: "miniconsole"
                active: page.pageState.title === "Miniconsole"
                // Only the Miniconsole tab gives it room: on the other tabs the page ends at its
                // last card.
                visible: active
                Layout.fillWidth: true
                Layout.preferredHeight: active ? page.height - bar.height - tabBar.height - tabBar.overhang - 40 : 0
                Component.onCompleted: setSource("qrc:/Pages/Device_Configuration/MiniconsoleNewSubPage.qml",
                                                 { mac: page.pageState.broadcast ? "" : page.pageState.mac })
            }
        }
        }
    }

    // The cards' request dialogs (loading, information).
    Dialog {
        objectName: "cardLoadingDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        closePolicy: Popup.NoAutoClose
        visible: page.pageState.dialogs ? page.pageState.dialogs.loading : false
        title: page.pageState.dialogs ? page.pageState.dialogs.loadingTitle : ""
        Label { text: page.pageState.dialogs ? page.pageState.dialogs.loadingMessage : "" }
    }
    Dialog {
        objectName: "cardInfoDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        closePolicy: Popup.NoAutoClose
        visible: page.pageState.dialogs ? page.pageState.dialogs.info : false
        title: page.pageState.dialogs ? page.pageState.dialogs.infoTitle : ""
        Label { text: page.pageState.dialogs ? page.pageState.dialogs.infoMessage : ""; wrapMode: Text.Wrap; width: 400 }
        footer: DialogButtonBox {
            Button { text: "Continue"; onClicked: page.pageState.dialogs.closeInfo() }
        }
    }

    // The animated bottom bar: a tap reports the tab, the state selects it, and the bar
    // follows the state's selection (also when it changes from code).
    ModifiedFancyBottomNavigation {
        id: tabBar
        objectName: "configTabs"
        visible: !page.pageState.disconnected
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        barColor: KLColors.darkGrey
        initialSelection: page.pageState.currentTab
        tabs: page.pageState.tabs.map(t => ({ iconData: t.toLowerCase(), title: t, color: KLColors.orange }))
        onTabChanged: (index) => page.pageState.selectTab(index)
    }
    Connections {
        target: page.pageState
        function onTabChanged() {
            if (tabBar.state.currentIndex !== page.pageState.currentTab)
                tabBar.setPage(page.pageState.currentTab)
        }
    }
}
