#pragma once
// Cards whose body is a few read-only fields, each entered on the number pad, saved together:
// the DMX fail and start-up modes (scene, delay, hold, level) and the preset status (a scene's
// fade and wait times, its programmed state, clearing it). Times are shown in seconds with one
// decimal and sent as tenths. Rules shared with every card: rdm_card_state.h. UI thread.

#include "Pages/Devices/Rdm_Cards/rdm_card_state.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariantList>
#include <functional>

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
    Q_INVOKABLE virtual void openField(int i, QObject* context);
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
    // "Clear Preset": clears the shown scene at once, then reads it again.
    Q_INVOKABLE void clearPreset();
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

// A time of day as hours and minutes in the UI's own time format.
QString hoursAndMinutes(QTime t);

// The date editor of the clock card: a month at a time, stepped within a fixed range; the
// picked day is handed on only when confirmed.
class RdmDatePickerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int year READ year NOTIFY changed)
    // 1..12, the month on show.
    Q_PROPERTY(int month READ month NOTIFY changed)
    // The shown month's English name.
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
    Q_PROPERTY(bool canStepBack READ canStepBack NOTIFY changed)
    Q_PROPERTY(bool canStepForward READ canStepForward NOTIFY changed)
public:
    RdmDatePickerState(QDate start, QDate first, QDate last, std::function<void(QDate)> onPick,
                       QObject* parent = nullptr);
    int year() const { return _year; }
    int month() const { return _month; }
    QDate selected() const { return _selected; }
    QString monthTitle() const;
    QString selectedText() const;
    bool canStepBack() const;
    bool canStepForward() const;
    // Whether a day can be picked (inside the range).
    Q_INVOKABLE bool allows(int year, int month, int day) const;
    Q_INVOKABLE bool isSelected(int year, int month, int day) const;
    Q_INVOKABLE void stepMonth(int delta);
    Q_INVOKABLE void stepYear(int delta);
    Q_INVOKABLE void select(int year, int month, int day);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel() { emit closeRequested(); }

signals:
    void changed();
    void closeRequested();

private:
    void show(QDate month);
    QDate _first, _last, _selected;
    int _year = 0, _month = 0;
    std::function<void(QDate)> _onPick;
};

// The time editor of the clock card: an hour and a minute, handed on only when confirmed.
class RdmTimePickerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int hour READ hour NOTIFY changed)
    Q_PROPERTY(int minute READ minute NOTIFY changed)
    // The pick in the UI's own time format.
    Q_PROPERTY(QString text READ text NOTIFY changed)
public:
    RdmTimePickerState(QTime start, std::function<void(QTime)> onPick, QObject* parent = nullptr);
    int hour() const { return _hour; }
    int minute() const { return _minute; }
    QString text() const;
    Q_INVOKABLE void setHour(int h);
    Q_INVOKABLE void setMinute(int m);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel() { emit closeRequested(); }

signals:
    void changed();
    void closeRequested();

private:
    int _hour = 0, _minute = 0;
    std::function<void(QTime)> _onPick;
};

// REAL_TIME_CLOCK: the device's clock as read, edited field by field (date, time of day,
// seconds). Before any edit the button is "Sync" and sends this computer's local time; after
// one it sends the edited value, for the card's whole life.
class RdmRealTimeClockCardState : public RdmFieldsCardState {
    Q_OBJECT
    Q_PROPERTY(bool edited READ edited NOTIFY changed)
public:
    static inline const QDate firstDate{2015, 1, 1};
    static inline const QDate lastDate{2101, 1, 1};

    RdmRealTimeClockCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                              QObject* parent = nullptr);
    QString description() const override {
        return QStringLiteral(
            "This parameter is used to retrieve or set the real-time clock in a device.");
    }
    bool edited() const { return _edited; }
    // The clock value: calendar date and time, free of any time zone's gaps. Invalid when the
    // device answered a date that does not exist.
    QDateTime value() const { return _value; }
    QTime timeOfDay() const { return _timeOfDay; }

    // 0: the date picker, 1: the time picker, 2: the "Set Seconds" pad.
    void openField(int i, QObject* context) override;
    void applyField(int i, double value) override;
    void applyDate(QDate picked);
    void applyTime(QTime picked);
    // "Sync" (before any edit): the computer's local time now; afterwards the edited value.
    void save() override;

private:
    void refresh();
    QDateTime now() const;
    QDateTime _value;
    QTime _timeOfDay;
    bool _edited = false;
};

} // namespace kl
