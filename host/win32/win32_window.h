// A per-monitor DPI-aware top-level window: class registration, DPI-scaled creation, a title
// bar that follows the system's light or dark setting, and one child window that fills the
// client area and takes the keyboard focus.
#ifndef KL_HOST_WIN32_WINDOW_H
#define KL_HOST_WIN32_WINDOW_H

#ifdef _WIN32

#include <windows.h>

#include <string>

namespace kl {

class Win32Window {
public:
    struct Point {
        unsigned int x;
        unsigned int y;
    };
    struct Size {
        unsigned int width;
        unsigned int height;
    };

    // How a window attribute of the desktop window manager is set (DwmSetWindowAttribute).
    using SetWindowAttributeFn = HRESULT(WINAPI*)(HWND window, DWORD attribute, LPCVOID value,
                                                  DWORD size);

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the native window hidden, at origin and size in logical pixels scaled by the DPI
    // of the monitor nearest to origin. A window opened before is destroyed first. False when
    // the window or what OnCreated builds inside it cannot be created.
    bool OpenWindow(const std::wstring& title, const Point& origin, const Size& size);

    // Shows the window normally; true when it was already visible.
    bool Show();

    // Runs OnClosing, then destroys the native window if there is one.
    void CloseWindow();

    // Makes child a child of this window that fills the client area and has the focus.
    void SetContent(HWND child);

    // When true, destroying the native window posts the quit message (exit code 0).
    void SetExitOnClose(bool exitOnClose);

    HWND GetHandle() const { return windowHandle; }
    HWND GetContent() const { return contentWindow; }

    // Dark title bar when the user's "AppsUseLightTheme" setting is 0, light when it is set
    // otherwise; unchanged when the setting cannot be read.
    static void ApplyTitleBarTheme(HWND window);

    // The setter ApplyTitleBarTheme uses; replaceable so that the call can be observed.
    static SetWindowAttributeFn setWindowAttribute;

    static const wchar_t* WindowClassName();
    static bool IsWindowClassRegistered();
    static int LiveWindowCount();

protected:
    // Handles a message of the native window; every message this class handles returns 0.
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

    // Called after the native window has been created; false makes OpenWindow fail.
    virtual bool OnCreated();

    // Called before the native window is destroyed.
    virtual void OnClosing();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) noexcept;
    static Win32Window* FromHandle(HWND window) noexcept;

    bool exitOnClose = false;
    HWND windowHandle = nullptr;
    HWND contentWindow = nullptr;
};

} // namespace kl

#endif // _WIN32

#endif
