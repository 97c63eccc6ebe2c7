// The device's clock as read; "Sync" sets it to this computer's time.
RdmFieldsCard {
    objectName: "rdmRealTimeClockCard"
    saveMode: "save"
    saveLabel: "Sync"
}
