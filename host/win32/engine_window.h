// The main window of kelvora: a Win32Window whose client area is the UI engine's view. It
// creates the engine for its project, registers the platform plugins and shows itself once the
// engine has drawn its first frame.
#ifndef KL_HOST_ENGINE_WINDOW_H
#define KL_HOST_ENGINE_WINDOW_H

#ifdef _WIN32

#include "engine_project.h"
#include "kl_engine.h"
#include "win32_window.h"

#include <string>
#include <vector>

namespace kl {

class EngineWindow : public Win32Window {
public:
    explicit EngineWindow(const EngineProject& project);
    ~EngineWindow() override;

    // Registers the platform plugins with engine, in their fixed order.
    static void RegisterPlugins(KLEngineRef engine);

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam) noexcept override;
    bool OnCreated() override;
    void OnClosing() override;

private:
    void DestroyViewController();

    EngineProject project;
    // The C form of entryPointArguments, kept as long as the controller that was given it.
    std::vector<const char*> argumentPointers;
    KLViewControllerRef viewController = nullptr; // owned
};

} // namespace kl

#endif // _WIN32

#endif
