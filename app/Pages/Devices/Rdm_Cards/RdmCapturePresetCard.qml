// Capture the device's present output as a scene with its fade and wait times.
RdmFieldsCard {
    objectName: "rdmCapturePresetCard"
    saveMode: "save"
    saveLabel: "Save Preset"
}
