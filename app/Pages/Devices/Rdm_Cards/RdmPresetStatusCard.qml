// One stored scene: its fade and wait times, whether it is programmed, and "Clear Preset".
RdmFieldsCard {
    objectName: "rdmPresetStatusCard"
    clearButton: true
}
