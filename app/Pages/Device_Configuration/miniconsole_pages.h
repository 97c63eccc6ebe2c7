#pragma once
// The keypad consoles' page hosts for QML. The route "new-miniconsole" gives the page a `mac`
// (text "XX:XX:XX:XX:XX:XX"; empty: the broadcast MAC, every node; unreadable: no node); the route
// "old-miniconsole" a `mac` and `showPercent`. The host builds its console over the
// application's container when the component is complete, starts it, and closes it when the
// page goes. The old console's frames go to consoleRecordingProvider (console_recording.h)
// and out as frameSent. Tests hand a console of their own (setConsole).
// UI thread only.

#include "Controllers/Helpers/help_controller.h"
#include "Controllers/Helpers/page_container.h"
#include "Controllers/LiveControl/new_miniconsole.h"
#include "Controllers/LiveControl/old_miniconsole.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <QQmlParserStatus>
#include <memory>

namespace kl {

// The MAC a route's text names: empty gives the broadcast MAC, unreadable text a MAC of no node.
Mac consoleMacOf(const QString& text);

class NewMiniconsoleHost : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString mac MEMBER _mac NOTIFY consoleChanged)
    Q_PROPERTY(NewMiniconsole* console READ console NOTIFY consoleChanged)
public:
    using QObject::QObject;
    void classBegin() override {}
    void componentComplete() override;
    void setConsole(std::unique_ptr<NewMiniconsole> console);
    // The container to drive (the page engine's unless set; tests).
    void setContainer(ProviderContainer* container) { _container = container; }
    NewMiniconsole* console() const { return _console.get(); }
    Q_INVOKABLE void back();

signals:
    void consoleChanged();

private:
    // The given container, else the one of the QML engine that made the host (the run's).
    ProviderContainer& container() const { return _container ? *_container : containerOf(this); }
    ProviderContainer* _container = nullptr;
    QString _mac;
    std::unique_ptr<NewMiniconsole> _console;
};

class OldMiniconsoleHost : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString mac MEMBER _mac NOTIFY consoleChanged)
    Q_PROPERTY(bool showPercent MEMBER _showPercent NOTIFY consoleChanged)
    Q_PROPERTY(OldMiniconsole* console READ console NOTIFY consoleChanged)
    // The notifiers of the walkthrough that guides this console (none: no walkthrough).
    Q_PROPERTY(HelpKeyHighlight* keyHighlight READ keyHighlight WRITE setKeyHighlight NOTIFY
                   keyHighlightChanged)
public:
    using QObject::QObject;
    void classBegin() override {}
    void componentComplete() override;
    void setConsole(std::unique_ptr<OldMiniconsole> console);
    // The container to drive (the page engine's unless set; tests).
    void setContainer(ProviderContainer* container) { _container = container; }
    OldMiniconsole* console() const { return _console.get(); }
    HelpKeyHighlight* keyHighlight() const { return _keyHighlight.data(); }
    void setKeyHighlight(HelpKeyHighlight* keyHighlight);
    // The key of the walkthrough's text publishes itself (its drawn item) with its tap action;
    // BUMP and STROBE act while held, so they publish no action.
    Q_INVOKABLE void publishHighlightedKey(const QString& key, QObject* item);
    Q_INVOKABLE void back();

signals:
    void consoleChanged();
    void keyHighlightChanged();
    // Every frame the console sent (512 slot values), for the recording of the host page.
    void frameSent(const QByteArray& dmxSlots);

private:
    // The given container, else the one of the QML engine that made the host (the run's).
    ProviderContainer& container() const { return _container ? *_container : containerOf(this); }
    ProviderContainer* _container = nullptr;
    QString _mac;
    bool _showPercent = false;
    QPointer<HelpKeyHighlight> _keyHighlight;
    std::unique_ptr<OldMiniconsole> _console;
};

} // namespace kl
