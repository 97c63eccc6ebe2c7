// kelvora: prepares the process, opens the main window with the UI engine running the
// application library from the data folder, and runs the message loop until it is closed.

#include "command_line.h"
#include "console.h"
#include "engine_window.h"

#include <windows.h>

#include <mmsystem.h>
#include <objbase.h>

int APIENTRY wWinMain(HINSTANCE instance, HINSTANCE previousInstance, wchar_t* commandLine,
                      int showCommand) {
    // The arguments are read again from the process's command line, with the program name.
    (void)instance;
    (void)previousInstance;
    (void)commandLine;
    (void)showCommand;

    // Timers, animations and DMX output rely on 1 ms timer resolution for the whole run.
    ::timeBeginPeriod(1);

    kl::AttachParentOrDebugConsole();

    // Plugins and the engine expect a single-threaded apartment on the platform thread.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    kl::EngineProject project = kl::EngineProject::FromRoot(L"data");
    project.entryPointArguments = kl::CommandLineArgumentsUtf8();

    int exitCode = 0;
    {
        kl::EngineWindow window(project);
        if (!window.OpenWindow(L"Kelvora", {10, 10}, {1280, 720})) {
            exitCode = 1;
        } else {
            window.SetExitOnClose(true);
            MSG message;
            while (::GetMessageW(&message, nullptr, 0, 0)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
            ::CoUninitialize();
            ::timeEndPeriod(1);
        }
    }
    return exitCode;
}
