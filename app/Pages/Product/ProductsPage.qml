// The maker's product catalogue: search and list (ProductsPageState).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../Home"
import "../Help"
import "../../Views"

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

    // The products in the shared list: picture, name and description, and on wide windows
    // the info and website buttons. The page says itself when nothing matches.
    ModifiedList {
        id: list
        objectName: "productsList"
        anchors.top: search.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        readonly property int count: page.pageState.shownProducts.length
        visible: count > 0
        items: page.pageState.shownProducts
        listItemColor: "transparent"
        titleOf: function(product) { return product.name }
        subtitleOf: function(product) { return product.description }
        onItemTapped: (product) => page.pageState.goToProductInfo(product.id)
        leadingWidgetBuilder: Component {
            ProductPicture {
                width: 60
                height: 60
                source: parent && parent.rowItem ? parent.rowItem.imageUrl : ""
            }
        }
        trailingOf: Component {
            Row {
                id: buttons
                readonly property var product: parent ? parent.rowItem : ({})
                visible: page.showButtons
                width: visible ? implicitWidth : 0
                ToolButton {
                    contentItem: HomeIcon { name: "info" }
                    onClicked: page.pageState.goToProductInfo(buttons.product.id)
                }
                ToolButton {
                    contentItem: HomeIcon { name: "open_in_new" }
                    onClicked: page.pageState.goToWebsite(buttons.product.id)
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
