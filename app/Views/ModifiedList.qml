import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0

// The standard list of the list pages: rows with an optional leading view, title, subtitle and
// a trailing view (or a check box in multi-select mode); a spinner while loading and
// "No Results" when empty. The gesture rules live in ModifiedListState. The leading and
// trailing views are made per row inside a Loader that carries the row's item and index:
//   trailingOf: Component { Button { text: parent.rowItem.name; onClicked: use(parent.rowIndex) } }
Item {
    id: root
    property var items: []
    // Optional: a model of the same items (role "modelData") that changes rows in place, so
    // the list keeps its place and its rows through an edit; `items` still names them.
    property var model: null
    property var titleOf: function(item) { return String(item) }
    property var subtitleOf: function(item) { return "" }
    property Component trailingOf
    property Component leadingWidgetBuilder
    property bool isLoading: false
    // What an empty list says once loaded; empty: the list's own "No Results".
    property string emptyText: ""
    property BoolValueNotifier multiSelectModeNotifier: null
    property var selectedList: []
    property color listItemColor: KLColors.blackBackground
    property bool smallRows: false
    property color checkboxColor: KLColors.purple
    signal itemTapped(var item, int index)
    signal selectItem(bool select, var item)

    ModifiedListState {
        id: listState
        items: root.items
        selectedList: root.selectedList
        multiSelectModeNotifier: root.multiSelectModeNotifier
        isLoading: root.isLoading
        onItemTapped: (item, index) => root.itemTapped(item, index)
        onSelectItemRequested: (select, item) => root.selectItem(select, item)
    }

    DesktopConstrained {
        id: constrained
        anchors.fill: parent
        implicitHeight: 0 // the list fills its place; its rows scroll

        BusyIndicator {
            objectName: "list-spinner"
            visible: listState.showsSpinner
            running: visible
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            z: 2
        }

        Text {
            objectName: "list-empty"
            visible: listState.showsEmptyText
            anchors.centerIn: parent
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.emptyText !== "" ? root.emptyText : listState.emptyText
            color: "white"
            font: KLTextStyles.boldWhite.font
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
        }

        ListView {
            id: view
            objectName: "list-view"
            anchors.fill: parent
            model: root.model !== null ? root.model : root.items
            boundsBehavior: Flickable.StopAtBounds
            footer: Item { width: 1; height: 60 }
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                objectName: "list-row-" + index
                width: view.width
                height: (root.smallRows ? 60 : 80) + 1
                color: "transparent"
                Rectangle {
                    width: parent.width
                    height: parent.height - 1
                    color: root.listItemColor
                    Row {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        spacing: 10
                        Loader {
                            id: leading
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: root.leadingWidgetBuilder
                            property var rowItem: row.modelData
                            property int rowIndex: row.index
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - leading.width - trailing.width - 20
                            Text {
                                objectName: "list-title-" + row.index
                                width: parent.width
                                text: root.titleOf(row.modelData)
                                color: KLTextStyles.listTitle.color
                                font: KLTextStyles.listTitle.font
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                objectName: "list-subtitle-" + row.index
                                width: parent.width
                                text: root.subtitleOf(row.modelData)
                                color: KLColors.lightGrey
                                font: KLTextStyles.listSubtitle.font
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        Item {
                            id: trailing
                            width: listState.multiSelectMode ? check.width : trailingLoader.width
                            height: parent.height
                            Loader {
                                id: trailingLoader
                                visible: !listState.multiSelectMode
                                anchors.verticalCenter: parent.verticalCenter
                                sourceComponent: root.trailingOf
                                property var rowItem: row.modelData
                                property int rowIndex: row.index
                            }
                            CheckBox {
                                id: check
                                objectName: "list-check-" + row.index
                                Material.accent: root.checkboxColor
                                visible: listState.multiSelectMode
                                anchors.verticalCenter: parent.verticalCenter
                                // By value, as the gestures compare: rows given as maps are
                                // new objects on each read, so identity would never match.
                                checked: listState.selectedList, listState.isSelected(row.modelData)
                                onToggled: listState.checkboxChanged(row.index, checked)
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        z: -1
                        onClicked: listState.tap(row.index)
                        onPressAndHold: listState.longPress(row.index)
                    }
                }
            }
        }
    }
}
