#pragma once
// StandardRgbColorMode (standardRgbColorModeProvider): the application-wide switch that sends
// every colour as plain red, green and blue, ignoring a fixture's extra emitters (amber, lime,
// white...). Stored under "use-standard-rgb-color" (missing: false). The holder starts false,
// reads the stored value on the next turn of the event loop, and keeps the colour conversion's
// copy (setUseStandardRgbColor, read by convertHueToDMXValues) equal to its state.
//
// setValue changes the state and the copy first, then writes and syncs the store; a failed
// read or write is logged as a warning and never undoes the state. UI thread only.
//
//   container.read(standardRgbColorModeProvider)->setValue(true);

#include "Controllers/Helpers/clock.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <memory>

namespace kl {

class StandardRgbColorMode : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ state WRITE setValue NOTIFY changed)
public:
    static constexpr const char* kKey = "use-standard-rgb-color";

    StandardRgbColorMode();
    bool state() const { return _state; }
    void setValue(bool on);

signals:
    void changed();

private:
    void load();
    bool _state = false;
    bool _touched = false;
    Timer _loadTimer;
};

extern Provider<StandardRgbColorMode> standardRgbColorModeProvider;

} // namespace kl
