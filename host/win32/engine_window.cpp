/*
 * Ties the life of one engine view controller to a native window. Creating the window builds the
 * controller, registers the plugins, places the view and arranges for Show to run on the next
 * frame. Messages then go to the engine first and to the base window only if the engine does not
 * take them. Closing, reopening and destruction share one teardown, which may run more than once.
 */
#include "engine_window.h"

#include "plugins.h"

namespace kl {

EngineWindow::EngineWindow(const EngineProject& project) : project(project) {}

EngineWindow::~EngineWindow() {
    DestroyViewController();
}

void EngineWindow::DestroyViewController() {
    if (!viewController) return;
    KLViewControllerRef controller = viewController;
    // The member is cleared first, so that a message arriving during the destroy call finds no
    // controller in HandleMessage and goes to the base class.
    viewController = nullptr;
    KLViewControllerDestroy(controller);
}

void EngineWindow::RegisterPlugins(KLEngineRef engine) {
    KLRegisterPlugins(engine);
}

bool EngineWindow::OnCreated() {
    if (!Win32Window::OnCreated()) return false;

    RECT frame{};
    ::GetClientRect(GetHandle(), &frame);

    // The pointers refer to the strings inside project, so that list must not change while they
    // are in use.
    argumentPointers.clear();
    for (const std::string& argument : project.entryPointArguments) {
        argumentPointers.push_back(argument.c_str());
    }
    KLEngineProject engineProject{};
    engineProject.struct_size = sizeof(engineProject);
    engineProject.assets_path = project.assetsPath.c_str();
    engineProject.icu_data_path = project.icuDataPath.c_str();
    engineProject.application_library_path = project.applicationLibraryPath.c_str();
    engineProject.entry_point = project.entryPoint.c_str();
    engineProject.entry_point_argc = static_cast<int>(argumentPointers.size());
    engineProject.entry_point_argv = argumentPointers.empty() ? nullptr : argumentPointers.data();

    DestroyViewController();
    viewController =
        KLViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, &engineProject);
    if (!viewController) return false;
    KLEngineRef engine = KLViewControllerGetEngine(viewController);
    KLViewRef view = KLViewControllerGetView(viewController);
    // The controller stays in its member on this path; OnClosing or the destructor releases it.
    if (!engine || !view) return false;

    // Plugins come before the redraw request below, so their channels exist when the first
    // requested frame is drawn.
    RegisterPlugins(engine);
    SetContent(reinterpret_cast<HWND>(KLViewGetNativeWindow(view)));

    KLEngineSetNextFrameCallback(
        engine, [](void* self) { static_cast<EngineWindow*>(self)->Show(); }, this);

    // The engine may have drawn its first frame before the callback was set: ask for another.
    KLViewControllerForceRedraw(viewController);
    return true;
}

void EngineWindow::OnClosing() {
    DestroyViewController();
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
    if (viewController) {
        intptr_t result = 0;
        if (KLViewControllerHandleTopLevelWindowProc(
                viewController, reinterpret_cast<intptr_t>(window), message,
                static_cast<uintptr_t>(wparam), static_cast<intptr_t>(lparam), &result)) {
            return static_cast<LRESULT>(result);
        }
    }

    switch (message) {
    case WM_FONTCHANGE:
        if (viewController) KLEngineReloadSystemFonts(KLViewControllerGetEngine(viewController));
        break;
    }

    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

} // namespace kl
