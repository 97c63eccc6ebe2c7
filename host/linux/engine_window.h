#pragma once
// The main window off Windows. The engine's Quick window is the top-level window itself;
// this object gives it the main window's behaviour: hidden until the first frame is drawn,
// DPI-scaled geometry, the close request asked of the application first, and the end of
// the message loop when it is destroyed.

#include "../common/engine_project.h"
#include "kl_engine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QWindow;

class EngineWindow : public QObject {
public:
    explicit EngineWindow(kl::EngineProject project);
    ~EngineWindow() override;

    bool OpenWindow(const QString& title, int x, int y, int width, int height);
    void CloseWindow();
    void SetExitOnClose(bool exitOnClose) { _exitOnClose = exitOnClose; }
    // Asks the window to close as the user's close button does (the application decides).
    void RequestClose();
    bool Show();

    // Diagnostics for tests: a trace of what the window did, written when KELVORA_HOST_TRACE
    // names a file.
    static void Trace(const QString& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnCreated();
    void OnClosing();

    kl::EngineProject _project;
    KLViewControllerRef _viewController = nullptr;
    QPointer<QWindow> _window;
    bool _exitOnClose = false;
    bool _shown = false;
    int _x = 0, _y = 0, _width = 0, _height = 0;
    QString _title;
    std::vector<const char*> _argv;
};
