// kelvora off Windows: the same start-up as the Windows host, with the platform steps that
// have no counterpart here (timer resolution, console, COM) left out.

#include "engine_window.h"
#include "kl_application.h"
#include "renderer_choice.h"
#include "session_bus.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <functional>
#include <link.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// TERM, INT and HUP close the window as the user would: the application runs its exit
// sequence (the local database is closed last) and the loop ends with code 0. The handler only
// writes to a socket that the loop watches; a second signal ends the process at once.
int signalSockets[2] = {-1, -1};

void restoreDefaultSignals() {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &dfl, nullptr);
}

void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalSockets[1], &byte, 1);
    restoreDefaultSignals();
}

bool watchStopSignals(QObject* context, std::function<void()> onStop) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0) return false;
    auto* notifier = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, onStop] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(signalSockets[0], &byte, 1);
        notifier->setEnabled(false);
        onStop();
    });
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &sa, nullptr);
    return true;
}

// Set once the application object exists (see preloadApplicationLibrary).
std::atomic<bool> applicationObjectMade{false};

// Whether a library whose file name holds `name` is mapped in the process. It takes the
// dynamic loader's list lock only, which a load holds for a moment, not all along.
bool libraryMapped(const char* name) {
    struct Find {
        const char* name;
        bool found;
    } find{name, false};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* f = static_cast<Find*>(data);
            f->found = info->dlpi_name && std::strstr(info->dlpi_name, f->name);
            return f->found ? 1 : 0;
        },
        &find);
    return find.found;
}

// The application library, with the libraries it brings (SQLite, Bluetooth, SVG), loaded on
// a thread of its own while the toolkit connects to the display: they are the largest part of
// what this program loads beyond the toolkit's own window, and the engine's load of the library
// then finds it loaded. A load holds the dynamic loader's lock all along, and the application
// object's set-up loads libraries of its own early on (the platform plugin, then the cursor
// library), each waiting for that lock: so the load waits until the cursor library is mapped,
// after which the set-up mostly talks to the display, or until the application object exists
// (another platform, or no cursor library). Only libraries that register no start-up code with
// the toolkit may load there (such code runs at once, on the loading thread, once the
// application object exists): the Quick Controls libraries, which do, come with the program
// itself (CMakeLists.txt). The path is the one the engine loads: the project's path, either
// separator, taken as it is when absolute and in the executable's folder when not. The handle
// stays open; the engine never unloads the library either. A library that does not load is left
// to the engine, which says why.
std::jthread preloadApplicationLibrary(const kl::EngineProject& project) {
    std::string path;
    for (const wchar_t c : project.applicationLibraryPath)
        path += c == L'\\' ? '/' : static_cast<char>(c);
    if (!path.starts_with('/')) {
        char exe[PATH_MAX] = {};
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return {};
        std::string folder(exe, static_cast<std::size_t>(n));
        path.insert(0, folder, 0, folder.rfind('/') + 1);
    }
    return std::jthread([path = std::move(path)] {
        // At most about 0.1 s, so that a set-up that never signals costs a wait, not the start.
        for (int polls = 0; polls < 500 && !applicationObjectMade.load(std::memory_order_acquire) &&
                            !libraryMapped("/libXcursor.so");
             ++polls)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        (void)::dlopen(path.c_str(), RTLD_LAZY);
    });
}
} // namespace

int main(int argc, char** argv) {
    // Before any thread starts: where no session bus can be reached or launched, the bus's
    // library would fork this process to try (session_bus.h).
    kl::host::skipImpossibleSessionBusLaunch();
    kl::EngineProject project = kl::EngineProject::FromRoot(L"data");
    // Joined before the engine loads it, on the only way there.
    std::jthread appLibrary = preloadApplicationLibrary(project);
    // fontconfig reads its configuration and its caches of the installed fonts on first use,
    // which is the application's font loading, after the toolkit's and the application's own
    // start. Begun here on a thread of its own, it runs beside them. Its set-up is thread-safe:
    // a caller that comes while it runs makes one of its own, and the first one made is kept.
    std::thread([] { FcInit(); }).detach();
    // Qt Quick only: the file dialog, which needs widgets, runs in a program of its own.
    kl::engine::GuardedApplication app(argc, argv);
    applicationObjectMade.store(true, std::memory_order_release);
    // The toolkit connects to the session bus when the window first shows, and waits for it
    // on this thread: the bus's set-up (with no bus running, a failed start of one in a child
    // process) took 10 ms and more there. Begun here on a thread of its own, it runs beside the
    // library's load; the bus connection is made once per process, and the later caller finds it.
    // Joined before the application object goes, on every way out of main.
    std::jthread sessionBus([] { (void)QDBusConnection::sessionBus(); });
    QGuiApplication::setApplicationName(QStringLiteral("Kelvora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kelvora"));
    QGuiApplication::setApplicationVersion(QStringLiteral("12.0.0+219"));

    // The renderer is chosen before the window exists: no GPU, the software backend.
    kl::host::applyQuickBackend();

    // The arguments arrive as UTF-8 already; the program name is not handed on.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);

    int exitCode = 0;
    {
        if (appLibrary.joinable()) appLibrary.join();
        project.entryPointArguments = std::move(arguments);
        EngineWindow window(std::move(project));
        if (!window.OpenWindow(QStringLiteral("Kelvora"), 10, 10, 1280, 720)) {
            std::fprintf(stderr, "kelvora: the main window could not be created\n");
            return 1;
        }
        window.SetExitOnClose(true);
        if (!watchStopSignals(&window, [&window] { window.RequestClose(); }))
            std::fprintf(stderr, "kelvora: stop signals end the process without its exit steps\n");
        exitCode = app.exec();
        restoreDefaultSignals();
    }
    EngineWindow::Trace(QStringLiteral("exit %1").arg(exitCode));
    return exitCode;
}
