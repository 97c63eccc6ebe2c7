// The maker's product catalogue: search and list (ProductsPageState).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../Home"
import "../Help"

Rectangle {
    id: page
    objectName: "productsPage"
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    property ProductsPageState pageState: ProductsPageState {}
    readonly property bool showButtons: width >= height
    Component.onCompleted: pageState.load()

    PageHeader {
        id: header
        width: parent.width
        title: "Products"
        barColor: KLColors.darkPurple
        onBack: KLNavigation.pop()
        Button {
            objectName: "productsRegister"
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
            onClicked: page.pageState.openRegistration()
        }
    }

    Rectangle {
        id: search
        anchors.top: header.bottom
        anchors.topMargin: 12
        x: 16
        width: parent.width - 32
        height: 46
        radius: 23
        color: KLColors.greyListItem
        Image {
            id: searchIcon
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/Views/assets/icons/search.svg"
            sourceSize: Qt.size(44, 44)
            width: 22
            height: 22
        }
        TextField {
            objectName: "productsSearch"
            anchors.left: searchIcon.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            background: null
            color: "white"
            font.pixelSize: 16
            onTextChanged: page.pageState.onSearchChanged(text)
        }
    }

    ListView {
        id: list
        objectName: "productsList"
        anchors.top: search.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: page.pageState.shownProducts
        ScrollBar.vertical: ScrollBar {}
        delegate: ItemDelegate {
            id: row
            required property var modelData
            width: list.width
            height: 80
            onClicked: page.pageState.goToProductInfo(modelData.id)
            contentItem: Item {
                ProductPicture {
                    id: avatar
                    width: 60
                    height: 60
                    anchors.verticalCenter: parent.verticalCenter
                    source: row.modelData.imageUrl
                }
                Column {
                    anchors.left: avatar.right
                    anchors.leftMargin: 14
                    anchors.right: buttons.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        text: row.modelData.name
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        text: row.modelData.description
                        textFormat: Text.PlainText
                        color: "#BBFFFFFF"
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                }
                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.showButtons
                    width: visible ? implicitWidth : 0
                    ToolButton {
                        contentItem: HomeIcon { name: "info" }
                        onClicked: page.pageState.goToProductInfo(row.modelData.id)
                    }
                    ToolButton {
                        contentItem: HomeIcon { name: "open_in_new" }
                        onClicked: page.pageState.goToWebsite(row.modelData.id)
                    }
                }
            }
        }
    }
    BusyIndicator {
        anchors.centerIn: list
        visible: list.count === 0 && page.pageState.isLoading && page.pageState.searchText.length === 0
        running: visible
    }
    Text {
        objectName: "productsEmpty"
        anchors.centerIn: list
        visible: list.count === 0 && !(page.pageState.isLoading && page.pageState.searchText.length === 0)
        text: "We couldn't find any products with that name."
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 17
    }
}
