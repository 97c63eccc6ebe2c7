// One product: its picture, description, the patch and web buttons and its manuals.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../Home"
import "../Help"
import "../../Views"

Rectangle {
    id: page
    objectName: "productDetails"
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    property var product: ({})
    property var pageState: null
    readonly property bool landscape: width > height

    PageHeader {
        id: header
        width: parent.width
        title: page.product.name || ""
        barColor: KLColors.darkerBlackBackground
        onBack: KLNavigation.pop()
        Button {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            background: Rectangle {
                color: "white"
                radius: 6
            }
            contentItem: Text {
                text: "Register"
                textFormat: Text.PlainText
                color: KLColors.purple
                font.pixelSize: 15
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: if (page.pageState) page.pageState.openRegistration()
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: layout.height + 40
        clip: true
        Flow {
            id: layout
            x: 20
            y: 20
            width: page.width - 40
            spacing: 24
            Item {
                width: page.landscape ? layout.width * 0.6 - 12 : layout.width
                height: picture.height
                ProductPicture {
                    id: picture
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(page.landscape ? 600 : 200, parent.width)
                    height: width
                    source: page.product.imageUrl || ""
                }
            }
            Column {
                width: page.landscape ? layout.width * 0.4 - 12 : layout.width
                spacing: 14
                Text {
                    width: parent.width
                    text: page.product.name || ""
                    textFormat: Text.PlainText
                    color: KLColors.textPurple
                    font.pixelSize: 40
                    font.weight: Font.Bold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 14
                    horizontalAlignment: page.landscape ? Text.AlignLeft : Text.AlignHCenter
                }
                Text {
                    objectName: "productLine"
                    width: parent.width
                    text: page.product.detailLine || ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 30
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 12
                    horizontalAlignment: page.landscape ? Text.AlignLeft : Text.AlignHCenter
                }
                Row {
                    spacing: 12
                    Button {
                        objectName: "productPatch"
                        visible: page.product.fixtureId !== undefined && page.product.fixtureId !== null && page.pageState && page.pageState.canPatch
                        text: "Patch"
                        Material.background: KLColors.purple
                        Material.foreground: "white"
                        onClicked: page.pageState.patchFixture(page.product.fixtureId)
                    }
                    Button {
                        objectName: "productMoreInfo"
                        background: Rectangle {
                            color: "white"
                            radius: 4
                        }
                        contentItem: Text {
                            text: "More Info \u2197"
                            textFormat: Text.PlainText
                            color: KLColors.purple
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: if (page.pageState) page.pageState.goToWebsite(page.product.id)
                    }
                }
                Rectangle {
                    objectName: "productManuals"
                    visible: (page.product.manuals || []).length > 0
                    width: parent.width
                    height: manuals.height + 20
                    radius: 10
                    color: KLColors.greyListItem
                    Column {
                        id: manuals
                        x: 12
                        y: 10
                        width: parent.width - 24
                        Text {
                            text: "Manuals"
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            bottomPadding: 6
                        }
                        Repeater {
                            model: page.product.manuals || []
                            delegate: ItemDelegate {
                                id: manualLine
                                background: KLLineBackground { control: manualLine }
                                required property var modelData
                                width: manuals.width
                                height: 40
                                contentItem: Text {
                                    text: modelData.name
                                    textFormat: Text.PlainText
                                    color: KLColors.textBlue
                                    font.pixelSize: 15
                                    elide: Text.ElideMiddle
                                    verticalAlignment: Text.AlignVCenter
                                }
                                onClicked: if (page.pageState) page.pageState.showManual(modelData.address)
                            }
                        }
                    }
                }
            }
        }
    }
}
