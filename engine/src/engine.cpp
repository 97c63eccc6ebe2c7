// The UI engine over Qt Quick: one QML engine and one Quick window per view controller, the
// application library loaded from the project, and the message channels to the plugins.

#include "kl_application.h"
#include "kl_channels.h"
#include "kl_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibrary>
#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// Windows message numbers the top-level hook understands on every platform.
constexpr unsigned int kWmClose = 0x0010;

QString fromWide(const wchar_t* w) {
    return w ? QString::fromWCharArray(w) : QString();
}

// Resolves a project path against the executable's folder.
QString resolveProjectPath(const QString& relative) {
    QString p = relative;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(p).isAbsolute()) return p;
    return QDir(QCoreApplication::applicationDirPath()).filePath(p);
}

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char arg0[] = "kelvora";
    static char* argv[] = {arg0, nullptr};
    new kl::engine::GuardedApplication(argc, argv);
}

} // namespace

struct KLPluginRegistrar {
    QString name;
    kl::engine::BinaryMessenger* messenger = nullptr;
};

struct KLView {
    QPointer<QQuickWindow> window;
};

struct KLEngine final : public kl::engine::AppHost {
    std::unique_ptr<kl::engine::BinaryMessenger> _messenger =
        std::make_unique<kl::engine::BinaryMessenger>();
    std::unique_ptr<QQmlEngine> _qml;
    QPointer<QQuickWindow> _window;
    QStringList _args;
    QString _assets;
    QStringList _requested;
    std::vector<std::unique_ptr<KLPluginRegistrar>> _registrars;
    ExitRequestHandler _exitHandler;
    bool _exitGranted = false;
    bool _exitPending = false;
    KLVoidCallback _frameCallback = nullptr;
    void* _frameUserData = nullptr;
    QMetaObject::Connection _frameConnection;

    QQmlEngine* qmlEngine() override { return _qml.get(); }
    QQuickWindow* window() override { return _window; }
    kl::engine::BinaryMessenger* messenger() override { return _messenger.get(); }
    QStringList arguments() const override { return _args; }
    QString assetsPath() const override { return _assets; }
    void setExitRequestHandler(ExitRequestHandler handler) override {
        _exitHandler = std::move(handler);
    }
    void setTeardownHandler(std::function<void()> handler) override {
        _teardown = std::move(handler);
    }
    std::function<void()> _teardown;
};

struct KLViewController {
    std::unique_ptr<KLEngine> engine;
    std::unique_ptr<KLView> view;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QLibrary> library;
};

extern "C" {

unsigned int KLEngineGetDpiForMonitor(intptr_t monitor) {
    ensureApplication();
    QScreen* screen = nullptr;
    if (monitor) {
        const auto screens = QGuiApplication::screens();
        const auto index = static_cast<qsizetype>(monitor - 1);
        if (index >= 0 && index < screens.size()) screen = screens[index];
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    // A setting for machines whose screen reports no useful DPI (and for tests).
    const QByteArray forced = qgetenv("KELVORA_DPI");
    if (!forced.isEmpty()) {
        bool ok = false;
        const unsigned v = forced.toUInt(&ok);
        if (ok && v > 0) return v;
    }
    if (!screen) return 96;
    return static_cast<unsigned int>(screen->logicalDotsPerInch() * screen->devicePixelRatio() +
                                     0.5);
}

KLViewControllerRef KLViewControllerCreate(int width, int height, const KLEngineProject* project) {
    ensureApplication();
    auto controller = new KLViewController();
    if (!project || width <= 0 || height <= 0) return controller;

    auto engine = std::make_unique<KLEngine>();
    for (int i = 0; i < project->entry_point_argc; ++i)
        engine->_args << QString::fromUtf8(project->entry_point_argv[i]);
    engine->_assets = resolveProjectPath(fromWide(project->assets_path));

    auto library =
        std::make_unique<QLibrary>(resolveProjectPath(fromWide(project->application_library_path)));
    if (!library->load()) {
        std::fprintf(stderr, "kelvora: cannot load the application library: %s\n",
                     library->errorString().toLocal8Bit().constData());
        return controller;
    }
    const char* entryName =
        (project->entry_point && project->entry_point[0]) ? project->entry_point : "kl_app_main";
    auto entry = reinterpret_cast<kl::engine::AppEntryPoint>(library->resolve(entryName));
    if (!entry) {
        std::fprintf(stderr, "kelvora: the application library has no entry point %s\n", entryName);
        return controller;
    }

    engine->_qml = std::make_unique<QQmlEngine>();
    engine->_qml->addImportPath(engine->_assets);
    auto window = std::make_unique<QQuickWindow>();
    const qreal dpr = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    window->resize(static_cast<int>(width / dpr), static_cast<int>(height / dpr));
    window->setColor(Qt::black);
    engine->_window = window.get();

    auto view = std::make_unique<KLView>();
    view->window = window.get();

    controller->engine = std::move(engine);
    controller->view = std::move(view);
    controller->window = std::move(window);
    controller->library = std::move(library);

    // The application's entry runs now; the host registers its plugins right after, and
    // channel calls are queued, so nothing the application sends is lost.
    const int rc = entry(controller->engine.get());
    if (rc != 0) {
        std::fprintf(stderr, "kelvora: the application library failed to start (%d)\n", rc);
        controller->view.reset();
        controller->window.reset();
        controller->engine.reset();
    }
    return controller;
}

void KLViewControllerDestroy(KLViewControllerRef controller) {
    if (!controller) return;
    // The application lets go of its objects first, then the QML engine goes before the
    // window and the library whose code it runs.
    if (controller->engine) {
        auto teardown = std::move(controller->engine->_teardown);
        if (teardown) teardown();
        controller->engine->_qml.reset();
    }
    controller->window.reset();
    controller->view.reset();
    controller->engine.reset();
    // The library stays loaded: static objects of the application may still be destroyed at
    // process exit, and unloading under them would crash. Destroying the QLibrary object does
    // not unload it (only unload() does), so the handle goes and the code stays.
    controller->library.reset();
    delete controller;
}

KLEngineRef KLViewControllerGetEngine(KLViewControllerRef controller) {
    return controller ? controller->engine.get() : nullptr;
}

KLViewRef KLViewControllerGetView(KLViewControllerRef controller) {
    return controller ? controller->view.get() : nullptr;
}

void KLViewControllerForceRedraw(KLViewControllerRef controller) {
    if (controller && controller->window) controller->window->update();
}

bool KLViewControllerHandleTopLevelWindowProc(KLViewControllerRef controller, intptr_t window,
                                              unsigned int message, uintptr_t, intptr_t,
                                              intptr_t* result) {
    if (!controller || !controller->engine) return false;
    KLEngine* engine = controller->engine.get();
    if (message != kWmClose) return false;
    if (engine->_exitGranted || !engine->_exitHandler) return false;
    if (result) *result = 0;
    if (engine->_exitPending) return true;
    engine->_exitPending = true;
    // The application answers when its exit handling is done; then the close goes through.
    QPointer<QWindow> top(reinterpret_cast<QWindow*>(window));
    auto* messenger = engine->_messenger.get();
    engine->_exitHandler([engine, messenger, top](bool exit) {
        QMetaObject::invokeMethod(
            messenger,
            [engine, top, exit] {
                engine->_exitPending = false;
                if (!exit) return;
                engine->_exitGranted = true;
#ifndef _WIN32
                if (top) top->close();
#endif
            },
            Qt::QueuedConnection);
    });
    return true;
}

intptr_t KLViewGetNativeWindow(KLViewRef view) {
    if (!view || !view->window) return 0;
#ifdef _WIN32
    return static_cast<intptr_t>(view->window->winId());
#else
    // Off Windows the host embeds the Quick window itself.
    return reinterpret_cast<intptr_t>(view->window.data());
#endif
}

void KLEngineReloadSystemFonts(KLEngineRef) {
    // Qt watches the system's fonts itself; there is nothing cached here to drop.
}

void KLEngineSetNextFrameCallback(KLEngineRef engine, KLVoidCallback callback, void* user_data) {
    if (!engine || !engine->_window) return;
    QObject::disconnect(engine->_frameConnection);
    engine->_frameCallback = callback;
    engine->_frameUserData = user_data;
    if (!callback) return;
    engine->_frameConnection = QObject::connect(
        engine->_window.data(), &QQuickWindow::frameSwapped, engine->_messenger.get(),
        [engine] {
            QObject::disconnect(engine->_frameConnection);
            auto cb = engine->_frameCallback;
            engine->_frameCallback = nullptr;
            if (cb) cb(engine->_frameUserData);
        },
        Qt::QueuedConnection);
}

KLPluginRegistrarRef KLEngineGetPluginRegistrar(KLEngineRef engine, const char* plugin_name) {
    if (!engine) return nullptr;
    auto r = std::make_unique<KLPluginRegistrar>();
    r->name = QString::fromUtf8(plugin_name ? plugin_name : "");
    r->messenger = engine->_messenger.get();
    engine->_requested << r->name;
    engine->_registrars.push_back(std::move(r));
    return engine->_registrars.back().get();
}

void KLEngineResyncOutputStreams(void) {
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
}

} // extern "C"

namespace kl::engine {

BinaryMessenger* registrarMessenger(KLPluginRegistrarRef registrar) {
    return registrar ? registrar->messenger : nullptr;
}

QString registrarName(KLPluginRegistrarRef registrar) {
    return registrar ? registrar->name : QString();
}

QStringList requestedPluginNames(KLEngineRef engine) {
    return engine ? engine->_requested : QStringList();
}

BinaryMessenger* engineMessenger(KLEngineRef engine) {
    return engine ? engine->_messenger.get() : nullptr;
}

QQuickWindow* engineWindow(KLEngineRef engine) {
    return engine ? engine->_window.data() : nullptr;
}

} // namespace kl::engine
