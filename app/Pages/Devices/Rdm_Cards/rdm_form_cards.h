#pragma once
// Cards whose body is a few read-only fields, each entered on the number pad, saved together:
// the DMX fail and start-up modes (scene, delay, hold, level) and the preset status (a scene's
// fade and wait times, its programmed state, clearing it after a confirmation). Times are
// shown in seconds with one decimal and sent as tenths. Rules shared with every card:
// rdm_card_state.h. UI thread.

#include "Pages/Devices/Rdm_Cards/rdm_card_state.h"

#include <QVariantList>

namespace kl {

class RdmFieldsCardState : public RdmCardState {
    Q_OBJECT
    // One map per field: "label", "text".
    Q_PROPERTY(QVariantList fields READ fields NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    // A line under the fields ("" for none).
    Q_PROPERTY(QString note READ note NOTIFY changed)
public:
    struct Field {
        QString label;
        QString padTitle;
        bool real = false; // seconds with one decimal, else a whole number
        double min = 0, max = 32;
        double padDefault = 1;
        QString text;
    };

    using RdmCardState::RdmCardState;
    QVariantList fields() const;
    QString fieldText(int i) const { return _fields[std::size_t(i)].text; }
    bool editing() const { return _editing; }
    virtual QString note() const { return {}; }

    Q_INVOKABLE void startEditing() { _editing = true, emit changed(); }
    Q_INVOKABLE void openField(int i, QObject* context);
    // The pad's value for field i (brought into the field's range).
    Q_INVOKABLE virtual void applyField(int i, double value);
    Q_INVOKABLE virtual void save() = 0;

    static QString secondsText(int tenths) { return QString::number(tenths / 10.0, 'f', 1); }

protected:
    void setFields(std::vector<Field> f) { _fields = std::move(f); }
    void setText(int i, const QString& t) { _fields[std::size_t(i)].text = t; }
    void setEditing(bool e) { _editing = e; }
    // Field i as tenths of a second (`fallback` tenths when it does not read as a number).
    int tenthsOf(int i, int fallback = 10) const;
    int wholeOf(int i, int fallback) const;

private:
    std::vector<Field> _fields;
    bool _editing = false;
};

// DMX_FAIL_MODE and DMX_STARTUP_MODE: the same four values, different titles and delay label.
class RdmDmxModeCardState : public RdmFieldsCardState {
    Q_OBJECT
public:
    RdmDmxModeCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                        QObject* parent = nullptr);
    bool startup() const { return _startup; }
    QString title() const override;
    QString description() const override;
    void save() override;
    // What the device holds (as read, or as last acknowledged).
    int scene() const { return _scene; }
    int delay() const { return _delay; }
    int hold() const { return _hold; }
    int level() const { return _level; }

private:
    bool _startup = false;
    int _scene = 0, _delay = 0, _hold = 0, _level = 0;
};

class RdmPresetStatusCardState : public RdmFieldsCardState {
    Q_OBJECT
public:
    RdmPresetStatusCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                             QObject* parent = nullptr);
    QString description() const override {
        return QStringLiteral("Control the device's preset playback.");
    }
    QString note() const override;
    int scene() const { return _scene; }
    int programmed() const { return _programmed; }
    // The scene field asks the device for that scene; the fields change only on its answer.
    void applyField(int i, double value) override;
    void save() override;
    // "Clear Preset": asks first, then clears the shown scene and reads it again.
    Q_INVOKABLE void clearPreset(QObject* context = nullptr);
    void clearConfirmed();
    void selectScene(int scene);

private:
    void takeAnswer(const RDM_PID_CLASS& status);
    int _scene = 0, _up = 0, _down = 0, _wait = 0, _programmed = 0;
};

// PRESET_PLAYBACK: off, all scenes or one scene, at a level.
class RdmPresetPlaybackCardState : public RdmFieldsCardState {
    Q_OBJECT
    // 0 off, 0xFFFF all, else the scene number.
    Q_PROPERTY(int mode READ mode NOTIFY changed)
    Q_PROPERTY(bool sceneChosen READ sceneChosen NOTIFY changed)
public:
    RdmPresetPlaybackCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                               QObject* parent = nullptr);
    QString description() const override {
        return QStringLiteral("Control the device's preset playback.");
    }
    int mode() const { return _mode; }
    bool sceneChosen() const { return _sceneChosen; }
    int storedMode() const { return _storedMode; }
    int storedLevel() const { return _storedLevel; }
    Q_INVOKABLE void chooseOff() { choose(0, false); }
    Q_INVOKABLE void chooseAll() { choose(0xFFFF, false); }
    Q_INVOKABLE void chooseScene() { choose(1, true); }
    void save() override;

private:
    void choose(int mode, bool scene);
    int _mode = 0, _storedMode = 0, _storedLevel = 0;
    bool _sceneChosen = false;
};

// CAPTURE_PRESET: stores the device's present output as a scene with its times.
class RdmCapturePresetCardState : public RdmFieldsCardState {
    Q_OBJECT
public:
    RdmCapturePresetCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                              QObject* parent = nullptr);
    QString description() const override {
        return QStringLiteral("Capture a static scene as a preset.");
    }
    QString note() const override { return _note; }
    void save() override;

private:
    QString _note;
};

// DMX_BLOCK_ADDRESS: the sub-devices' footprint and their base start address.
class RdmBlockAddressCardState : public RdmFieldsCardState {
    Q_OBJECT
public:
    RdmBlockAddressCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                             QObject* parent = nullptr);
    QString description() const override {
        return QStringLiteral("Set the address of multiple sub devices.");
    }
    QString note() const override {
        return QStringLiteral("DMX Footprint: ") + QString::number(_footprint);
    }
    int startAddress() const { return _start; }
    void save() override;

private:
    int _footprint = 0, _start = 0;
};

// REAL_TIME_CLOCK: the device's clock as read; "Sync" sets it to this computer's local time.
class RdmRealTimeClockCardState : public RdmFieldsCardState {
    Q_OBJECT
public:
    RdmRealTimeClockCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                              QObject* parent = nullptr);
    QString description() const override {
        return QStringLiteral(
            "This parameter is used to retrieve or set the real-time clock in a device.");
    }
    // Sends the computer's local time now (through the application clock); the fields show
    // it once the device acknowledged.
    void save() override;

private:
    void show(const QDateTime& t);
};

} // namespace kl
