// The user settings page: account, engine and display, timecode, MIDI control, home page
// cards and data sync, then "Delete Account" and the legal links. UserSettingsState decides
// everything; this file lays it out, shows the state's one dialog and the pairing sheet.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kelvora 1.0
import "../Home"
import "../Help"

Rectangle {
    id: page
    objectName: "userSettingsPage"
    // While its dialog or sheet is up, the frame's menu bubble takes no tap (the dialog closes
    // only by its own buttons).
    readonly property bool modalOpen: page.pageState.dialog.length > 0 || sheetLoader.active
    required property UserSettingsState pageState
    color: KLColors.darkerBlackBackground
    Material.theme: Material.Dark
    Material.accent: KLColors.blue

    Component.onCompleted: Qt.callLater(page.pageState.start)

    PageHeader {
        id: header
        width: parent.width
        title: "Settings"
        onBack: KLNavigation.pop()
        Button {
            objectName: "logoutButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: "Log Out"
            onClicked: page.pageState.logout()
        }
    }

    Flickable {
        id: scroller
        objectName: "settingsScroller"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.height + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            x: 15
            y: 15
            width: Math.min(scroller.width - 30, 900)
            spacing: 15

            // ---- account ----
            BusyIndicator {
                objectName: "accountSpinner"
                visible: !page.pageState.userKnown
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
            }
            SettingsCard {
                objectName: "accountCard"
                visible: page.pageState.userKnown
                title: "Account"
                description: "This is your basic account info. These are set in stone for the most part, however, if you need to change them please reach out to us and we'll see what we can do."
                Repeater {
                    model: [
                        { key: "since", label: "User Since", value: page.pageState.userSince, shown: true },
                        { key: "name", label: "Name", value: page.pageState.name, shown: page.pageState.nameShown },
                        { key: "email", label: "Email", value: page.pageState.email, shown: true },
                        { key: "version", label: "Version", value: page.pageState.version, shown: true }
                    ]
                    delegate: SettingRow {
                        required property var modelData
                        objectName: "account-" + modelData.key
                        visible: modelData.shown
                        label: modelData.label
                        Text {
                            text: modelData.value
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: modelData.key === "email" ? 12 : 16
                        }
                        onLongPressed: {
                            if (modelData.key === "version") page.pageState.longPressVersion()
                            else if (modelData.key === "since") page.pageState.longPressUserSince()
                        }
                    }
                }
                Text {
                    visible: page.pageState.accountError.length > 0
                    x: 8
                    width: parent.width - 16
                    text: page.pageState.accountError
                    textFormat: Text.PlainText
                    color: KLColors.red
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }

            // ---- engine and display ----
            SettingsCard {
                objectName: "engineCard"
                title: "Settings"
                description: page.pageState.engineDescription
                CheckRow {
                    objectName: "percent"
                    label: "Show % instead of DMX value"
                    checked: page.pageState.showPercent
                    onToggled: value => page.pageState.setShowPercent(value)
                }
                CheckRow {
                    objectName: "tracking"
                    label: "Enable tracking"
                    subtitle: "Preserve channel values when releasing cues and advancing show frames"
                    checked: page.pageState.trackingEnabled
                    onToggled: value => page.pageState.setTrackingEnabled(value)
                }
                CheckRow {
                    objectName: "broadcast"
                    label: "Broadcast DMX to unrouted universes"
                    subtitle: "When no device is found for a universe, broadcast the DMX data to the network"
                    checked: page.pageState.broadcastFallback
                    onToggled: value => page.pageState.setBroadcastFallback(value)
                }
                CheckRow {
                    objectName: "silence"
                    label: "Silence Network Notifications"
                    subtitle: "Hide popups about network changes and connection issues"
                    checked: page.pageState.silenceNotifications
                    onToggled: value => page.pageState.setSilenceNotifications(value)
                }
                SettingRow {
                    label: "Flush Interval"
                    ComboBox {
                        objectName: "flushCombo"
                        width: 220
                        model: page.pageState.flushLabels
                        currentIndex: page.pageState.flushIndex
                        onActivated: index => page.pageState.chooseFlushInterval(index)
                    }
                }
                SettingRow {
                    label: "Full Refresh"
                    ComboBox {
                        objectName: "refreshCombo"
                        width: 220
                        model: page.pageState.refreshLabels
                        currentIndex: page.pageState.refreshIndex
                        onActivated: index => page.pageState.chooseFullRefresh(index)
                    }
                }
                Button {
                    objectName: "resetEngine"
                    visible: page.pageState.engineSettingsChanged
                    width: parent.width
                    text: "\u21BA  Reset to Default"
                    onClicked: page.pageState.resetEngineDefaults()
                }
            }

            // ---- timecode ----
            SettingsCard {
                objectName: "timecodeCard"
                title: "Timecode"
                description: page.pageState.timecodeDescription
                SettingRow {
                    label: "Transport"
                    ComboBox {
                        objectName: "transportCombo"
                        width: 260
                        model: ["Art-Net", "MIDI Timecode (MTC)"]
                        currentIndex: page.pageState.transportIndex
                        onActivated: index => page.pageState.chooseTransport(index)
                    }
                }
                SettingRow {
                    visible: page.pageState.transportIndex === 0
                    label: "Source"
                    ComboBox {
                        objectName: "sourceCombo"
                        width: 260
                        model: page.pageState.sourceLabels
                        currentIndex: page.pageState.sourceIndex
                        onActivated: index => page.pageState.chooseSource(index)
                    }
                }
                SettingRow {
                    visible: page.pageState.transportIndex === 1
                    label: "MIDI device"
                    subtitle: page.pageState.mtcDeviceLine
                    subtitleColor: page.pageState.mtcDeviceLineError ? KLColors.red : KLColors.lightGrey
                    Row {
                        spacing: 4
                        ToolButton {
                            objectName: "mtcRescan"
                            text: "\u21BB"
                            ToolTip.text: "Rescan MIDI devices"
                            ToolTip.visible: hovered
                            onClicked: page.pageState.rescanMtcDevices()
                        }
                        ComboBox {
                            objectName: "mtcDeviceCombo"
                            width: 260
                            model: page.pageState.mtcDeviceLabels
                            currentIndex: page.pageState.mtcDeviceIndex
                            displayText: currentIndex < 0 ? page.pageState.mtcDeviceHint : currentText
                            onActivated: index => page.pageState.chooseMtcDevice(index)
                        }
                    }
                }
                SettingRow {
                    label: "On timecode dropout"
                    subtitle: page.pageState.dropoutExplanation
                    subtitleColor: KLColors.lightGrey
                    ComboBox {
                        objectName: "dropoutCombo"
                        width: 260
                        model: ["Hold until it resumes", "Keep playing & re-lock", "Stop the show"]
                        currentIndex: page.pageState.dropoutIndex
                        onActivated: index => page.pageState.chooseDropout(index)
                    }
                }
                Item {
                    objectName: "timecodeReadout"
                    width: parent.width
                    height: 64
                    Column {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            objectName: "readoutTitle"
                            text: page.pageState.readoutTitle
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 22
                            font.bold: true
                            // Tabular figures, so the digits do not shift as they change.
                            font.family: "monospace"
                        }
                        Text {
                            objectName: "readoutDetail"
                            text: page.pageState.readoutDetail
                            textFormat: Text.PlainText
                            color: "#9E9E9E"
                            font.pixelSize: 12
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Rectangle {
                            width: 10
                            height: 10
                            radius: 5
                            anchors.verticalCenter: parent.verticalCenter
                            color: page.pageState.readoutColor
                        }
                        Text {
                            objectName: "readoutStatus"
                            text: page.pageState.readoutStatus
                            textFormat: Text.PlainText
                            color: page.pageState.readoutColor
                            font.pixelSize: 14
                        }
                    }
                }
            }

            // ---- MIDI control ----
            SettingsCard {
                objectName: "midiCard"
                title: "MIDI Control"
                description: page.pageState.midiDescription
                SettingRow {
                    label: "Enable MIDI control"
                    subtitle: "Let a MIDI pedal or controller drive the panel"
                    Switch {
                        objectName: "midiSwitch"
                        checked: page.pageState.midiEnabled
                        onToggled: page.pageState.setMidiEnabled(checked)
                    }
                }
                Column {
                    width: parent.width
                    visible: page.pageState.midiEnabled
                    SettingRow {
                        label: "Devices"
                        subtitle: page.pageState.midiError
                        subtitleColor: KLColors.red
                        ToolButton {
                            objectName: "midiRescan"
                            text: "\u21BB"
                            ToolTip.text: "Rescan MIDI devices"
                            ToolTip.visible: hovered
                            onClicked: page.pageState.rescanMidiDevices()
                        }
                    }
                    Text {
                        visible: page.pageState.midiDevices.length === 0
                        x: 8
                        width: parent.width - 16
                        height: visible ? 40 : 0
                        verticalAlignment: Text.AlignVCenter
                        text: "No MIDI devices found. Plug in a USB controller, or pair a Bluetooth pedal."
                        textFormat: Text.PlainText
                        color: KLColors.lightGrey
                        wrapMode: Text.Wrap
                    }
                    Repeater {
                        model: page.pageState.midiDevices
                        delegate: SettingRow {
                            required property var modelData
                            objectName: "midi-device-" + modelData.id
                            label: modelData.name
                            subtitle: modelData.typeLabel
                            Switch {
                                objectName: "midi-device-switch-" + modelData.id
                                checked: modelData.connected
                                onToggled: page.pageState.setMidiDeviceConnected(modelData.id, checked)
                            }
                        }
                    }
                    SettingRow {
                        objectName: "pairRow"
                        label: "Pair a Bluetooth MIDI device"
                        HomeIcon {
                            name: "chevron_right"
                            size: 20
                        }
                        onTapped: page.pageState.openPairingSheet()
                    }
                    SettingRow {
                        label: "Listen on channel"
                        ComboBox {
                            objectName: "channelCombo"
                            width: 160
                            model: page.pageState.channelLabels
                            currentIndex: page.pageState.channelIndex
                            onActivated: index => page.pageState.chooseChannel(index)
                        }
                    }
                    SettingRow {
                        label: "Minimum hold"
                        subtitle: "A fast tap keeps its cue on at least this long"
                        ComboBox {
                            objectName: "minHoldCombo"
                            width: 160
                            model: page.pageState.minHoldLabels
                            currentIndex: page.pageState.minHoldIndex
                            onActivated: index => page.pageState.chooseMinHold(index)
                        }
                    }
                    SettingRow {
                        label: "Last MIDI message"
                        subtitle: page.pageState.lastMidiMessage
                    }
                }
            }

            // ---- home page ----
            SettingsCard {
                objectName: "homepageCard"
                title: "Homepage Preferences"
                description: "Customize what shows up on the home page of Kelvora. Make it your home!"
                CheckRow {
                    objectName: "home-showVersionInfo"
                    label: "Version Info"
                    checked: page.pageState.homepage.showVersionInfo
                    onToggled: value => page.pageState.toggleHomePageItem("showVersionInfo", value)
                }
                CheckRow {
                    objectName: "home-showDevMessage"
                    label: "Dev Message"
                    checked: page.pageState.homepage.showDevMessage
                    onToggled: value => page.pageState.toggleHomePageItem("showDevMessage", value)
                }
                CheckRow {
                    objectName: "home-showShows"
                    label: "Recent Show"
                    checked: page.pageState.homepage.showShows
                    onToggled: value => page.pageState.toggleHomePageItem("showShows", value)
                }
                CheckRow {
                    objectName: "home-showSpecificShow"
                    label: "Specific Show"
                    checked: page.pageState.homepage.showSpecificShow
                    onToggled: page.pageState.clearHomePageItem("showSpecificShow")
                }
                ComboBox {
                    objectName: "showCombo"
                    width: parent.width
                    model: page.pageState.showLabels
                    currentIndex: page.pageState.showIndex
                    displayText: currentIndex < 0 ? "" : currentText
                    font.bold: true
                    onActivated: index => page.pageState.chooseShow(index)
                }
                CheckRow {
                    objectName: "home-showPatches"
                    label: "Recent Patches"
                    checked: page.pageState.homepage.showPatches
                    onToggled: value => page.pageState.toggleHomePageItem("showPatches", value)
                }
                CheckRow {
                    objectName: "home-showSpecificPatch"
                    label: "Specific Patch"
                    checked: page.pageState.homepage.showSpecificPatch
                    onToggled: page.pageState.clearHomePageItem("showSpecificPatch")
                }
                ComboBox {
                    objectName: "patchCombo"
                    width: parent.width
                    model: page.pageState.patchLabels
                    currentIndex: page.pageState.patchIndex
                    displayText: currentIndex < 0 ? "" : currentText
                    font.bold: true
                    onActivated: index => page.pageState.choosePatch(index)
                }
                CheckRow {
                    objectName: "home-showPanels"
                    label: "Recent Cue Panel"
                    checked: page.pageState.homepage.showPanels
                    onToggled: value => page.pageState.toggleHomePageItem("showPanels", value)
                }
                CheckRow {
                    objectName: "home-showSpecificPanel"
                    label: "Specific Cue Panel"
                    checked: page.pageState.homepage.showSpecificPanel
                    onToggled: page.pageState.clearHomePageItem("showSpecificPanel")
                }
                ComboBox {
                    objectName: "panelCombo"
                    width: parent.width
                    model: page.pageState.panelLabels
                    currentIndex: page.pageState.panelIndex
                    displayText: currentIndex < 0 ? "" : currentText
                    font.bold: true
                    onActivated: index => page.pageState.choosePanel(index)
                }
                CheckRow {
                    objectName: "home-showDeviceConfig"
                    label: "Device Configuration"
                    checked: page.pageState.homepage.showDeviceConfig
                    onToggled: value => page.pageState.toggleHomePageItem("showDeviceConfig", value)
                }
            }

            // ---- data sync ----
            BusyIndicator {
                visible: !page.pageState.userKnown
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
            }
            SettingsCard {
                objectName: "syncCard"
                visible: page.pageState.userKnown
                title: "Data Sync"
                description: page.pageState.syncDescription
                Button {
                    objectName: "resyncButton"
                    width: parent.width
                    enabled: page.pageState.online
                    text: page.pageState.online ? "\u21BB  Clear Cache and Re-sync" : "\u21BB  Re-sync unavailable offline"
                    onClicked: page.pageState.clearAndResync()
                }
            }

            Button {
                objectName: "deleteAccountButton"
                anchors.horizontalCenter: parent.horizontalCenter
                height: 80
                flat: true
                contentItem: Text {
                    text: "Delete Account"
                    textFormat: Text.PlainText
                    color: KLColors.red
                    font.bold: true
                    font.underline: true
                    font.pixelSize: 16
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: page.pageState.deleteAccount()
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24
                Button {
                    objectName: "termsButton"
                    flat: true
                    text: "Terms of Use"
                    font.pixelSize: 15
                    Material.foreground: "white"
                    onClicked: page.pageState.openTerms()
                }
                Button {
                    objectName: "privacyButton"
                    flat: true
                    text: "Privacy Policy"
                    font.pixelSize: 15
                    Material.foreground: "white"
                    onClicked: page.pageState.openPrivacy()
                }
            }
        }
    }

    // ---- the page's dialog ----
    Rectangle {
        id: scrim
        objectName: "settingsDialog"
        anchors.fill: parent
        visible: page.pageState.dialog.length > 0
        color: "#99000000"
        // Taps outside the dialog do nothing: none of these dialogs closes that way.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
        Keys.onEscapePressed: event => event.accepted = true

        Rectangle {
            id: box
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 520)
            height: content.height + 40
            radius: 12
            color: KLColors.blackBackground

            readonly property string kind: page.pageState.dialog
            readonly property bool progress: kind === "upload" || kind === "resync"

            Column {
                id: content
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 14
                Text {
                    objectName: "dialogTitle"
                    width: parent.width
                    text: ({ logout: "Log Out?", "delete": "Are you sure?", unsaved: "Unsaved Changes",
                             upload: "Uploading Changes", resync: "Syncing Data" })[box.kind] || ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 20
                    font.bold: true
                }
                Text {
                    objectName: "dialogBody"
                    width: parent.width
                    visible: !box.progress
                    text: box.kind === "logout" ? page.pageState.logoutMessage
                        : box.kind === "delete" ? "This will delete ALL of your Kelvora data.\n\nThere is no recovering this data."
                        : box.kind === "unsaved" ? "You have " + page.pageState.unsavedCount + " unsaved changes. Would you like to upload them before clearing local data?"
                        : ""
                    textFormat: Text.PlainText
                    color: "white"
                    wrapMode: Text.Wrap
                    font.pixelSize: 15
                }
                Text {
                    width: parent.width
                    visible: box.kind === "delete" && page.pageState.accountError.length > 0
                    text: page.pageState.accountError
                    textFormat: Text.PlainText
                    color: KLColors.red
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                }
                ProgressBar {
                    objectName: "dialogProgress"
                    width: parent.width
                    visible: box.progress
                    readonly property real v: box.kind === "upload" ? page.pageState.uploadValue : page.pageState.resyncValue
                    indeterminate: v < 0
                    value: v < 0 ? 0 : v
                }
                Text {
                    objectName: "dialogProgressText"
                    width: parent.width
                    visible: box.progress
                    horizontalAlignment: Text.AlignHCenter
                    text: box.kind === "upload" ? page.pageState.uploadText : page.pageState.resyncText
                    textFormat: Text.PlainText
                    color: "white"
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    visible: !box.progress
                    Button {
                        objectName: "dialogCancel"
                        text: "Cancel"
                        flat: true
                        onClicked: page.pageState.cancelDialog()
                    }
                    Button {
                        objectName: "dialogDiscard"
                        visible: box.kind === "unsaved"
                        text: "Discard & Resync"
                        flat: true
                        onClicked: page.pageState.discardAndResync()
                    }
                    Button {
                        objectName: "dialogAction"
                        enabled: !page.pageState.busy
                        text: box.kind === "logout" ? "Yep" : box.kind === "delete" ? "DELETE ACCOUNT" : "Upload First"
                        highlighted: true
                        Material.accent: box.kind === "unsaved" ? "white" : KLColors.red
                        Material.foreground: box.kind === "unsaved" ? "black" : "white"
                        onClicked: {
                            if (box.kind === "logout") page.pageState.confirmLogout()
                            else if (box.kind === "delete") page.pageState.confirmDeleteAccount()
                            else page.pageState.uploadFirst()
                        }
                    }
                }
            }
        }
    }

    // ---- the pairing sheet ----
    Rectangle {
        objectName: "pairingScrim"
        anchors.fill: parent
        visible: sheetLoader.active
        color: "#99000000"
        MouseArea {
            anchors.fill: parent
            onClicked: page.pageState.pairingSheetClosed()
        }
    }
    Loader {
        id: sheetLoader
        objectName: "pairingSheetLoader"
        active: page.pageState.pairingSheetOpen
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        width: Math.min(parent.width, 720)
        height: Math.min(item ? item.implicitHeight : 0, parent.height * 0.85)
        sourceComponent: MidiBlePairingSheet {
            settings: page.pageState
            onCloseRequested: page.pageState.pairingSheetClosed()
        }
    }
}
