/*
 * Opens, sizes and closes one native top-level window per object and routes its messages to that
 * object. OpenWindow registers the shared window class when needed and passes the object to
 * CreateWindowExW; WM_NCCREATE stores that pointer in the window's user data, and from then on
 * WindowProc hands messages to HandleMessage. WM_DESTROY leads to CloseWindow as well, so the
 * closing steps also run when the window is destroyed from elsewhere. A count of live objects
 * decides when the class is unregistered.
 */
#include "win32_window.h"

#include "kl_engine.h"
#include "resources/resource.h"
#include "window_geometry.h"

#include <dwmapi.h>

namespace kl {

namespace {

constexpr const wchar_t kWindowClassName[] = L"KELVORA_QT_QUICK_RUNNER_WINDOW";

// The attribute that asks for a dark title bar (DWMWA_USE_IMMERSIVE_DARK_MODE, Windows 10
// 20H1 and later); older headers do not name it.
constexpr DWORD kUseImmersiveDarkMode = 20;

constexpr const wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

int liveWindowCount = 0;

// Whether the window class is registered; the class lives from the first window opened until
// the last window object is gone.
bool& windowClassRegistered() {
    static bool registered = false;
    return registered;
}

void UnregisterWindowClass() {
    ::UnregisterClassW(kWindowClassName, ::GetModuleHandleW(nullptr));
    windowClassRegistered() = false;
}

// Scales the non-client area (title bar, borders) with the monitor's DPI where the system
// offers it; without it the non-client area is simply not scaled.
void EnableFullDpiSupportIfAvailable(HWND window) {
    HMODULE user32 = ::LoadLibraryA("User32.dll");
    if (!user32) return;
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void (*)()>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) enable(window);
    ::FreeLibrary(user32);
}

} // namespace

Win32Window::SetWindowAttributeFn Win32Window::setWindowAttribute = &::DwmSetWindowAttribute;

Win32Window::Win32Window() {
    ++liveWindowCount;
}

Win32Window::~Win32Window() {
    // Must drop before CloseWindow, whose zero test unregisters the class once the last object
    // goes. Virtual calls made from here reach this class's own OnClosing, so a derived class that
    // needs its override to run must call CloseWindow in its own destructor.
    --liveWindowCount;
    CloseWindow();
}

const wchar_t* Win32Window::WindowClassName() {
    return kWindowClassName;
}

bool Win32Window::IsWindowClassRegistered() {
    return windowClassRegistered();
}

int Win32Window::LiveWindowCount() {
    return liveWindowCount;
}

bool Win32Window::OpenWindow(const std::wstring& title, const Point& origin, const Size& size) {
    CloseWindow();

    if (!windowClassRegistered()) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 0;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = nullptr;
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kWindowClassName;
        ::RegisterClassW(&windowClass);
        windowClassRegistered() = true;
    }

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const UINT dpi = KLEngineGetDpiForMonitor(reinterpret_cast<intptr_t>(monitor));
    const KLWindowRect r =
        KLScaleWindowRect(static_cast<int>(origin.x), static_cast<int>(origin.y),
                          static_cast<int>(size.width), static_cast<int>(size.height), dpi);

    HWND window =
        ::CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, r.x, r.y,
                          r.width, r.height, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!window) return false;

    ApplyTitleBarTheme(window);
    return OnCreated();
}

bool Win32Window::Show() {
    // ShowWindow reports the previous state, so the first call on a hidden window returns false;
    // that is no sign of failure.
    return ::ShowWindow(windowHandle, SW_SHOWNORMAL) != 0;
}

void Win32Window::CloseWindow() {
    // DestroyWindow sends WM_DESTROY before it returns, and the handler calls CloseWindow again.
    // OnClosing can therefore run twice for one close, and also when no window was opened, so an
    // override must cope with repeated calls.
    OnClosing();
    if (windowHandle) {
        ::DestroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    // Comes after DestroyWindow because a class cannot be unregistered while one of its windows
    // exists.
    if (liveWindowCount == 0) UnregisterWindowClass();
}

void Win32Window::SetContent(HWND child) {
    // The child is reparented before it is moved: MoveWindow takes a child's position relative to
    // its parent, so the client rectangle fits only once this window is the parent.
    contentWindow = child;
    ::SetParent(child, windowHandle);
    RECT frame{};
    ::GetClientRect(windowHandle, &frame);
    ::MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 TRUE);
    ::SetFocus(child);
}

void Win32Window::SetExitOnClose(bool value) {
    exitOnClose = value;
}

void Win32Window::ApplyTitleBarTheme(HWND window) {
    DWORD lightMode = 0;
    DWORD size = sizeof(lightMode);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue,
                                          RRF_RT_REG_DWORD, nullptr, &lightMode, &size);
    if (status != ERROR_SUCCESS) return;
    const BOOL dark = lightMode == 0 ? TRUE : FALSE;
    if (setWindowAttribute) setWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}

bool Win32Window::OnCreated() {
    return true;
}

void Win32Window::OnClosing() {}

Win32Window* Win32Window::FromHandle(HWND window) noexcept {
    return reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // The system accepts this request only while WM_NCCREATE is being handled, so the call
        // cannot move to OpenWindow.
        EnableFullDpiSupportIfAvailable(window);
        // CreateWindowExW sends further messages before it returns, and HandleMessage works on
        // windowHandle, so the handle is stored here; OpenWindow does not store it.
        static_cast<Win32Window*>(create->lpCreateParams)->windowHandle = window;
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object yet and
    // get the default handling.
    if (Win32Window* self = FromHandle(window)) {
        return self->HandleMessage(window, message, wparam, lparam);
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept {
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so that CloseWindow does not call DestroyWindow on a window already being
        // destroyed.
        windowHandle = nullptr;
        CloseWindow();
        if (exitOnClose) ::PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // Windows supplies a rectangle already scaled for the new DPI. When the size changes,
        // WM_SIZE follows and refits the content.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE: {
        if (contentWindow) {
            RECT frame{};
            ::GetClientRect(windowHandle, &frame);
            ::MoveWindow(contentWindow, frame.left, frame.top, frame.right - frame.left,
                         frame.bottom - frame.top, TRUE);
        }
        return 0;
    }

    case WM_ACTIVATE:
        // Without this the content would not get the keyboard back when the user switches to
        // another window and returns.
        if (contentWindow) ::SetFocus(contentWindow);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyTitleBarTheme(windowHandle);
        return 0;
    }

    return ::DefWindowProcW(windowHandle, message, wparam, lparam);
}

} // namespace kl
