#pragma once
// IntValueBLoC and DoubleValueBLoC: event-driven holders of one value, shared by the widgets
// and the consoles (the new miniconsole's universe and master level). A set event (`add`)
// makes its value the new state, and every listener of `stateChanged` sees it.
//
//   DoubleValueBLoC level;            // 0.0
//   level.add(127.5);                 // SetDoubleValueBLoCEvent: state() == 127.5
//
// UI thread only.

#include <QObject>

namespace kl {

class IntValueBLoC : public QObject {
    Q_OBJECT
    Q_PROPERTY(int state READ state NOTIFY stateChanged)
public:
    explicit IntValueBLoC(QObject* parent = nullptr) : QObject(parent) {}
    int state() const { return _state; }
    // SetIntValueBLoCEvent
    Q_INVOKABLE void add(int setValue) {
        _state = setValue;
        emit stateChanged(_state);
    }
signals:
    void stateChanged(int state);

private:
    int _state = 0;
};

class DoubleValueBLoC : public QObject {
    Q_OBJECT
    Q_PROPERTY(double state READ state NOTIFY stateChanged)
public:
    explicit DoubleValueBLoC(QObject* parent = nullptr) : QObject(parent) {}
    double state() const { return _state; }
    // SetDoubleValueBLoCEvent
    Q_INVOKABLE void add(double setValue) {
        _state = setValue;
        emit stateChanged(_state);
    }
signals:
    void stateChanged(double state);

private:
    double _state = 0.0;
};

} // namespace kl
