// The device monitor of the legacy node: the 512 channels of its first port's universe as
// percentages (8 a row, active channels bright), the recorder controls at the bottom. Drawn
// from its DeviceMonitorPageState; the page closes itself when the state asks.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kelvora 1.0

Page {
    id: page
    property var pageState
    signal closed()
    Material.theme: Material.Dark

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                text: "←"
                onClicked: page.closed()
            }
            Label {
                text: qsTr("Device Monitor")
                font.pixelSize: 20
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { width: 48 }
        }
    }

    Connections {
        target: page.pageState
        function onCloseRequested() { page.closed() }
    }

    // The recorder card's request dialogs (loading, information); this page has no
    // configuration page around it to show them.
    Dialog {
        objectName: "monitorLoadingDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        closePolicy: Popup.NoAutoClose
        visible: page.pageState && page.pageState.dialogs ? page.pageState.dialogs.loading : false
        title: page.pageState && page.pageState.dialogs ? page.pageState.dialogs.loadingTitle : ""
        Label { text: page.pageState && page.pageState.dialogs ? page.pageState.dialogs.loadingMessage : "" }
    }
    Dialog {
        objectName: "monitorInfoDialog"
        font.capitalization: Font.MixedCase
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: Rectangle { color: KLColors.modalVeil }
        closePolicy: Popup.NoAutoClose
        visible: page.pageState && page.pageState.dialogs ? page.pageState.dialogs.info : false
        title: page.pageState && page.pageState.dialogs ? page.pageState.dialogs.infoTitle : ""
        Label {
            text: page.pageState && page.pageState.dialogs ? page.pageState.dialogs.infoMessage : ""
            wrapMode: Text.Wrap
            width: 400
        }
        footer: DialogButtonBox {
            Button {
                objectName: "monitorInfoContinue"
                text: "Continue"
                onClicked: page.pageState.dialogs.closeInfo()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "white"
            GridView {
                id: grid
                objectName: "dmxGrid"
                anchors.fill: parent
                anchors.margins: 6
                visible: page.pageState && page.pageState.online
                clip: true
                cellWidth: width / 8
                cellHeight: 54
                model: page.pageState ? page.pageState.cells : []
                delegate: Rectangle {
                    required property var modelData
                    width: grid.cellWidth - 4
                    height: grid.cellHeight - 4
                    radius: 4
                    color: "#20232b"
                    border.width: 2
                    border.color: modelData.active ? "white" : Qt.rgba(1, 1, 1, 48 / 255)
                    Column {
                        anchors.centerIn: parent
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.channel
                            font.pixelSize: 11
                            color: modelData.active ? "white" : Qt.rgba(1, 1, 1, 48 / 255)
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.percent + "%"
                            font.pixelSize: 16
                            color: "white"
                        }
                    }
                }
            }
        }

        Loader {
            objectName: "recorderArea"
            Layout.fillWidth: true
            Layout.preferredHeight: 150
            source: "qrc:/Pages/Devices/Node_Cards/ConfigurationCard.qml"
            onLoaded: item.cardState = page.pageState.recorder
        }
    }
}
