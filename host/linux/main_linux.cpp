// kelvora off Windows: the same start-up as the Windows host, with the platform steps that
// have no counterpart here (timer resolution, console, COM) left out.

#include "engine_window.h"
#include "renderer_choice.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    // Qt Quick only: the file dialog, which needs widgets, runs in a program of its own.
    QGuiApplication app(argc, argv);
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
        kl::EngineProject project = kl::EngineProject::FromRoot(L"data");
        project.entryPointArguments = std::move(arguments);
        EngineWindow window(std::move(project));
        if (!window.OpenWindow(QStringLiteral("Kelvora"), 10, 10, 1280, 720)) {
            std::fprintf(stderr, "kelvora: the main window could not be created\n");
            return 1;
        }
        window.SetExitOnClose(true);
        exitCode = app.exec();
    }
    EngineWindow::Trace(QStringLiteral("exit %1").arg(exitCode));
    return exitCode;
}
