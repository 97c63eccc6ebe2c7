// The home page: a dashboard of shortcut cards chosen on the settings page; its state decides
// the cards and drives what follows sign-in (HomePageState).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

Rectangle {
    id: page
    objectName: "homePage"
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark

    property HomePageState pageState: HomePageState {}
    readonly property real gap: 16

    onWidthChanged: pageState.setSize(width, height)
    onHeightChanged: pageState.setSize(width, height)
    Component.onCompleted: {
        pageState.dialogContext = page;
        pageState.setSize(width, height);
        Qt.callLater(pageState.start);
    }

    Component {
        id: onboarding
        HomeOnboardingOverlay {
            onDismissed: AppOverlay.clear()
        }
    }
    Connections {
        target: page.pageState
        function onOnboardingRequested() {
            AppOverlay.value = onboarding;
        }
    }

    // The bar above the body: the user icon opens the settings page.
    Item {
        id: topBar
        width: parent.width
        height: 50
        ToolButton {
            objectName: "homeUserButton"
            visible: page.pageState.settingsAvailable
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            contentItem: HomeIcon {
                name: "person"
                size: 28
            }
            onClicked: page.pageState.openSettings()
        }
        // The fixture library's entry until the patch pages offer it.
        Button {
            objectName: "customFixtureEntry"
            flat: true
            anchors.right: parent.right
            anchors.rightMargin: page.pageState.settingsAvailable ? 72 : 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Custom Fixture"
            onClicked: ProfileRoutes.openCustomFixture()
        }
    }

    // No card chosen: a hint, and a tap anywhere opens the settings page.
    Item {
        objectName: "homeEmptyChoice"
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !page.pageState.hasCards
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            spacing: 16
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "You can change what is displayed here on the settings page."
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
            }
            HomeIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "person"
                size: 40
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: page.pageState.openSettings()
        }
    }

    Flickable {
        id: body
        objectName: "homeCards"
        visible: page.pageState.hasCards
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: blocks.height + 2 * page.gap
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: blocks
            x: page.gap
            y: page.gap / 2
            width: body.width - 2 * page.gap
            spacing: page.gap

            Repeater {
                model: [page.pageState.patchBlock, page.pageState.secondBlock, page.pageState.thirdBlock]
                delegate: Item {
                    id: block
                    required property var modelData
                    readonly property var cards: modelData
                    readonly property bool inRow: page.pageState.wide
                    readonly property real weights: {
                        let w = 0;
                        for (const c of cards)
                            w += c.weight || 1;
                        return w;
                    }
                    width: blocks.width
                    height: cards.length === 0 ? 0 : (inRow ? 150 : cards.length * 150 + (cards.length - 1) * page.gap)
                    visible: cards.length > 0
                    Flow {
                        anchors.fill: parent
                        spacing: page.gap
                        Repeater {
                            model: block.cards
                            delegate: HomeCard {
                                required property var modelData
                                card: modelData
                                width: block.inRow ? (block.width - (block.cards.length - 1) * page.gap) * (modelData.weight || 1) / block.weights : block.width
                                onTapped: c => page.pageState.openCard(c)
                            }
                        }
                    }
                }
            }

            // The makers' news, only online.
            Rectangle {
                objectName: "homeNews"
                visible: page.pageState.newsVisible
                width: blocks.width
                height: Math.max(110, newsColumn.height + 32)
                radius: 18
                color: KLColors.blackBackground
                border.color: KLColors.greyListItem
                Column {
                    id: newsColumn
                    x: 18
                    y: 16
                    width: parent.width - 80
                    spacing: 6
                    Text {
                        text: "Kelvora News:"
                        textFormat: Text.PlainText
                        color: KLColors.blue
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "homeNewsText"
                        width: parent.width
                        text: page.pageState.newsText
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 18
                        wrapMode: Text.Wrap
                    }
                }
                ToolButton {
                    objectName: "homeNewsClose"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 6
                    contentItem: Image {
                        source: "qrc:/Views/assets/icons/close.svg"
                        sourceSize: Qt.size(40, 40)
                        width: 20
                        height: 20
                        fillMode: Image.PreserveAspectFit
                    }
                    onClicked: page.pageState.closeNews()
                    ToolTip.visible: hovered
                    ToolTip.text: "New Update Info"
                }
            }
        }
    }
}
