#pragma once
// Identity and information parameters (E1.20): who a device is, and naming, identifying,
// resetting and restoring it. The rules shared by every class are in generic_pid_class.h.

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"

#include <QStringList>

namespace kl {

class RDM_DEVICE_INFO : public RDM_PID_CLASS {
public:
    RDM_DEVICE_INFO(RDMUid uid, Mac mac);
    int rdmVersion() const { return u16(0); }
    int deviceModelId() const { return u16(2); }
    int productCategory() const { return u16(4); }
    quint32 softwareVersionID() const { return u32(6); }
    int dmxFootprint() const { return u16(10); }
    int currentPersonality() const { return u8(12); }
    int personalityCount() const { return u8(13); }
    int dmxStartAddress() const { return u16(14); }
    int subDeviceCount() const { return u16(16); }
    int sensorCount() const { return u8(18); }
    QString toString() const override;
};

class RDM_PRODUCT_DETAIL_ID_LIST : public RDM_PID_CLASS {
public:
    RDM_PRODUCT_DETAIL_ID_LIST(RDMUid uid, Mac mac);
    QStringList detailIds;
    static QString idToString(int id);
    PidTask<void> send(RdmPidLink* link) override;
    PidTask<std::optional<RDMPidResult>> testGet(RDMRawPidDefinition definition,
                                                 RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_DEVICE_MODEL_DESCRIPTION : public RDM_PID_CLASS {
public:
    RDM_DEVICE_MODEL_DESCRIPTION(RDMUid uid, Mac mac);
    QString description() const { return text(0); }
    QByteArray dummyGetData(const QVariantMap* state) const override;
    QString toString() const override { return description(); }
};

class RDM_MANUFACTURER_LABEL : public RDM_PID_CLASS {
public:
    RDM_MANUFACTURER_LABEL(RDMUid uid, Mac mac);
    QString description() const { return text(0); }
    QString pidDescription() const override {
        return QStringLiteral("The manufacturer of this device.");
    }
    QByteArray dummyGetData(const QVariantMap* state) const override;
    QString toString() const override { return description(); }
};

class RDM_SOFTWARE_VERSION_LABEL : public RDM_PID_CLASS {
public:
    RDM_SOFTWARE_VERSION_LABEL(RDMUid uid, Mac mac);
    QString toString() const override { return text(0); }
};

class RDM_DEVICE_LABEL : public RDM_PID_CLASS {
public:
    RDM_DEVICE_LABEL(RDMUid uid, Mac mac, bool isSet = false, QString newLabel = {});
    bool isSet;
    QString newLabel;
    QVariant currentValue() const override;
    QString pidDescription() const override {
        return QStringLiteral("A label describing the device.");
    }
    bool advanced() const override { return false; }
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QByteArray dummyGetData(const QVariantMap* state) const override;
    QString toString() const override;
};

class RDM_FACTORY_DEFAULTS : public RDM_PID_CLASS {
public:
    RDM_FACTORY_DEFAULTS(RDMUid uid, Mac mac, bool isSet = false);
    bool isSet;
    bool isReset() const { return u8(0) == 1; }
    QString inactiveLabel() const override { return QStringLiteral("Factory Reset"); }
    QString confirmationMessage() const override {
        return QStringLiteral(
            "This will restore the device to factory defaults. This action cannot be undone.");
    }
    QString pidDescription() const override {
        return QStringLiteral(
            "Restore every setting of the device to the state it left the factory in.");
    }
    bool needsConfirmation() const override { return true; }
    bool advanced() const override { return false; }
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_LANGUAGE_CAPABILITIES : public RDM_PID_CLASS {
public:
    RDM_LANGUAGE_CAPABILITIES(RDMUid uid, Mac mac);
    QByteArray languageCapabilities() const { return data(); }
    QString toString() const override;
};

class RDM_LANGUAGE : public RDM_PID_CLASS {
public:
    RDM_LANGUAGE(RDMUid uid, Mac mac, bool isSet = false,
                 QString newLanguage = QStringLiteral("en"));
    bool isSet;
    QString newLanguage;
    QStringList availableLanguages;
    QString currentLanguageCode() const { return text(0).trimmed(); }
    QVariant currentValue() const override;
    RdmOptions options() const override;
    int valueCount() const override { return int(availableLanguages.size()); }
    QString pidDescription() const override {
        return QStringLiteral("Set the display language of the device.");
    }
    PidTask<void> send(RdmPidLink* link) override;
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QByteArray dummyGetData(const QVariantMap* state) const override;
    QString toString() const override;
    // The English name of an ISO 639-1 code, "Unknown" for a code the table lacks.
    static QString languageName(const QString& code);
};

class RDM_BOOT_SOFTWARE_VERSION_ID : public RDM_PID_CLASS {
public:
    RDM_BOOT_SOFTWARE_VERSION_ID(RDMUid uid, Mac mac);
    QString label;
    quint32 bootSoftwareVersionId() const { return u32(0); }
    PidTask<void> send(RdmPidLink* link) override;
    QByteArray dummyGetData(const QVariantMap* state) const override;
    QString toString() const override;
};

class RDM_BOOT_SOFTWARE_VERSION_LABEL : public RDM_PID_CLASS {
public:
    RDM_BOOT_SOFTWARE_VERSION_LABEL(RDMUid uid, Mac mac);
    QString bootSoftwareVersionLabel() const { return text(0); }
    QString toString() const override;
};

class RDM_IDENTIFY_DEVICE : public RDM_PID_CLASS {
public:
    RDM_IDENTIFY_DEVICE(RDMUid uid, Mac mac, bool isSet = false, int newIdentify = 0);
    bool isSet;
    int newIdentify;
    QString pidDescription() const override {
        return QStringLiteral("Identify the device by flashing the light or its display.");
    }
    bool toggles() const override { return true; }
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QString toString() const override;
};

// SET only: a GET object (as the factory makes it) has no request and is never sent. A press
// of either reset on its card sends it at once.
class RDM_RESET_DEVICE : public RDM_PID_CLASS {
public:
    RDM_RESET_DEVICE(RDMUid uid, Mac mac, bool isSet = false, int resetType = 0);
    bool isSet;
    int resetType;
    QVariant currentValue() const override { return -1; }
    RdmOptions options() const override;
    int valueCount() const override { return 2; }
    QString pidDescription() const override;
    std::optional<QByteArray> readBackData() const override { return std::nullopt; }
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QString toString() const override { return QStringLiteral("Resets the device"); }
};

} // namespace kl
