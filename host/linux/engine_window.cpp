/*
 * Puts the engine's view in a top-level Qt window and steers it from creation to close. OpenWindow
 * scales the geometry; OnCreated builds the controller, registers the plugins and maps the window
 * transparent, and the next-frame callback calls Show to make it opaque. Close events reach
 * eventFilter, which asks the engine first and queues the teardown. CloseWindow also serves
 * reopening and destruction, and can be repeated because OnClosing clears the controller handle.
 */
#include "engine_window.h"

#include "../common/plugins.h"
#include "../common/window_geometry.h"
#include "kl_channels.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTextStream>

void EngineWindow::Trace(const QString& line) {
    // Read once per process: a later change of the variable has no effect. The file is opened and
    // closed for each line, so earlier lines are already written if the process ends abruptly.
    static const QString path = qEnvironmentVariable("KELVORA_HOST_TRACE");
    if (path.isEmpty()) return;
    QFile f(path);
    if (f.open(QIODevice::Append | QIODevice::Text)) QTextStream(&f) << line << "\n";
}

EngineWindow::EngineWindow(kl::EngineProject project) : _project(std::move(project)) {}

EngineWindow::~EngineWindow() {
    CloseWindow();
}

bool EngineWindow::OpenWindow(const QString& title, int x, int y, int width, int height) {
    CloseWindow();
    const unsigned dpi = KLEngineGetDpiForMonitor(0);
    // At 144 dpi the scale is 1.5, so 10, 10, 1280, 720 becomes 15, 15, 1920, 1080.
    const KLWindowRect r = KLScaleWindowRect(x, y, width, height, dpi);
    _title = title;
    _x = r.x;
    _y = r.y;
    _width = r.width;
    _height = r.height;
    Trace(QStringLiteral("create dpi=%1 x=%2 y=%3 w=%4 h=%5")
              .arg(dpi)
              .arg(r.x)
              .arg(r.y)
              .arg(r.width)
              .arg(r.height));
    return OnCreated();
}

bool EngineWindow::OnCreated() {
    KLEngineProject project{};
    project.struct_size = sizeof(project);
    project.assets_path = _project.assetsPath.c_str();
    project.icu_data_path = _project.icuDataPath.c_str();
    project.application_library_path = _project.applicationLibraryPath.c_str();
    project.entry_point = _project.entryPoint.c_str();
    // _argv borrows the characters of the strings in _project, so those strings must not change
    // while the pointers are in use.
    _argv.clear();
    for (const auto& a : _project.entryPointArguments)
        _argv.push_back(a.c_str());
    project.entry_point_argc = static_cast<int>(_argv.size());
    project.entry_point_argv = _argv.data();

    if (_viewController) KLViewControllerDestroy(_viewController);
    _viewController = KLViewControllerCreate(_width, _height, &project);
    KLEngineRef engine = KLViewControllerGetEngine(_viewController);
    KLViewRef view = KLViewControllerGetView(_viewController);
    // On failure the controller stays in _viewController, and the next CloseWindow or the
    // destructor destroys it.
    if (!engine || !view) {
        Trace(QStringLiteral("engine-failed"));
        return false;
    }
    KLRegisterPlugins(engine);
    Trace(QStringLiteral("plugins %1").arg(kl::engine::requestedPluginNames(engine).join(',')));

    // Off Windows the view's window is the top-level window.
    _window = reinterpret_cast<QWindow*>(KLViewGetNativeWindow(view));
    if (!_window) return false;
    _window->setTitle(_title);
    // Qt takes device-independent units, so the physical values are divided back: a width of 1920
    // at ratio 1.5 is set as 1280.
    const qreal dpr = _window->devicePixelRatio() > 0 ? _window->devicePixelRatio() : 1.0;
    _window->setGeometry(static_cast<int>(_x / dpr), static_cast<int>(_y / dpr),
                         static_cast<int>(_width / dpr), static_cast<int>(_height / dpr));
    _window->installEventFilter(this);

    // Set before the window is mapped and redrawn, so that the first frame finds the callback in
    // place.
    KLEngineSetNextFrameCallback(
        engine, [](void* self) { static_cast<EngineWindow*>(self)->Show(); }, this);
    // A Quick window draws only once it is mapped, so it is mapped fully transparent and
    // becomes visible when its first frame is there.
    _window->setOpacity(0.0);
    _window->setVisible(true);
    KLViewControllerForceRedraw(_viewController);
    return true;
}

// Returns whether the window had been shown before this call. _shown is never reset, so the
// first-show steps run once per object, even if the window is opened again.
bool EngineWindow::Show() {
    const bool wasShown = _shown;
    if (!_window) return wasShown;
    _window->setOpacity(1.0);
    _window->showNormal();
    if (!_shown) {
        Trace(QStringLiteral("shown"));
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (statm.open(QIODevice::ReadOnly)) {
            const auto fields = statm.readAll().split(' ');
            // The second field is the resident set in pages, counted as 4 KB each: 25000 pages are
            // traced as 100000.
            if (fields.size() > 1)
                Trace(QStringLiteral("rss_kb %1").arg(fields[1].toLongLong() * 4));
        }
        // Test runs close the window the way a user would, once it is up.
        if (qEnvironmentVariableIsSet("KELVORA_CLOSE_AFTER_FIRST_FRAME")) {
            // The queued call runs after Show has returned, and the QPointer turns null if the
            // window is deleted before then.
            QPointer<QWindow> w = _window;
            QMetaObject::invokeMethod(
                this,
                [w] {
                    if (w) w->close();
                },
                Qt::QueuedConnection);
        }
    }
    _shown = true;
    return wasShown;
}

bool EngineWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Close) {
        intptr_t result = 0;
        // A true return means the engine side has dealt with the close itself, so the window stays
        // open.
        if (_viewController && KLViewControllerHandleTopLevelWindowProc(
                                   _viewController, reinterpret_cast<intptr_t>(_window.data()),
                                   0x0010, 0, 0, &result)) {
            event->ignore();
            return true;
        }
        // The application allowed the close: the window goes, and with it the loop.
        event->ignore();
        // Queued so that the controller is not destroyed while the window's close event is still
        // being delivered. With this object as context, Qt drops the call if the object goes
        // first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Trace(QStringLiteral("destroyed"));
                CloseWindow();
                if (_exitOnClose) QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void EngineWindow::RequestClose() {
    Trace(QStringLiteral("close-requested"));
    // The window's close event leads to eventFilter; without a window there is nobody to ask, and
    // the loop ends directly.
    if (_window)
        _window->close();
    else if (_exitOnClose)
        QCoreApplication::exit(0);
}

void EngineWindow::OnClosing() {
    if (_viewController) {
        KLViewControllerRef c = _viewController;
        // The handle is cleared before the controller is destroyed, so a nested call finds nothing
        // to do, and the filter is removed first so that teardown events do not come back here.
        _viewController = nullptr;
        if (_window) _window->removeEventFilter(this);
        _window = nullptr;
        KLViewControllerDestroy(c);
    }
}

void EngineWindow::CloseWindow() {
    OnClosing();
}
