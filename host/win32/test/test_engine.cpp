// A stand-in for the UI engine on Windows, for the host's tests: a plain child window as the
// view, a frame on each WM_PAINT and on each forced redraw, and a record of every call the
// host makes.

#include "test_engine.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" IMAGE_DOS_HEADER __ImageBase;

struct KLPluginRegistrar {
    std::string name;
};

struct KLEngine {
    KLVoidCallback callback = nullptr;
    void* callbackData = nullptr;
    // Held by pointer because callers get the raw address: the vector may move its elements as it
    // grows, but each registrar stays where it was allocated until the engine is deleted.
    std::vector<std::unique_ptr<KLPluginRegistrar>> registrars;
    bool closeAfterFrame = false;
    int frames = 0;
};

struct KLView {
    HWND window = nullptr;
};

struct KLViewController {
    std::unique_ptr<KLEngine> engine;
    std::unique_ptr<KLView> view;
};

namespace {

constexpr const wchar_t kViewClassName[] = L"KLTestEngineView";

std::vector<std::string> events;
unsigned int dpiSetting = 0;
// -1 marks the value as not set, since 0 is already KL_TEST_FAIL_NONE, a real choice that
// overrides the environment.
int failureSetting = -1;
int frameCount = 0;
HHOOK showHook = nullptr;

std::string environment(const char* name) {
    char buffer[1024];
    const DWORD length = ::GetEnvironmentVariableA(name, buffer, sizeof(buffer));
    // On success the call returns the length without the terminator, on a short buffer the size it
    // needs: 1023 characters fit, while 1024 make it return 1025. Unset, empty and too long values
    // all come back as an empty string.
    if (length == 0 || length >= sizeof(buffer)) return {};
    return std::string(buffer, length);
}

void record(const std::string& line) {
    events.push_back(line);
    const std::string path = environment("KL_TEST_ENGINE_LOG");
    if (path.empty()) return;
    if (FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

std::string narrow(const wchar_t* text) {
    if (!text || !*text) return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    // The reported length counts the terminator: "abc" gives 4, so the string gets 3 characters
    // and the second call writes its final null onto the string's own.
    std::string out(static_cast<size_t>(length - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}

std::string hex(const char* text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned bytes keep the digit index within 0 to 15: byte 0xC3 gives 12 and 3, hence "c3". A
    // signed char could make the index negative. A null text gives an empty string.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        out.push_back(digits[*p >> 4]);
        out.push_back(digits[*p & 15]);
    }
    return out;
}

unsigned int currentDpi() {
    if (dpiSetting) return dpiSetting;
    const std::string value = environment("KL_TEST_ENGINE_DPI");
    const unsigned long dpi = value.empty() ? 0 : std::strtoul(value.c_str(), nullptr, 10);
    // strtoul yields 0 for text that is not a number, so "144" gives 144 while "abc" falls back to
    // 96.
    return dpi ? static_cast<unsigned int>(dpi) : 96;
}

int currentFailure() {
    if (failureSetting >= 0) return failureSetting;
    const std::string value = environment("KL_TEST_ENGINE_FAIL");
    if (value == "view") return KL_TEST_FAIL_VIEW;
    if (value == "engine") return KL_TEST_FAIL_ENGINE;
    return KL_TEST_FAIL_NONE;
}

// Sees every message sent on the thread, so that a window shown without the engine's part
// (or before it) leaves its trace too.
LRESULT CALLBACK ShowHook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lparam);
        if (message->message == WM_SHOWWINDOW && message->wParam &&
            !(::GetWindowLongPtrW(message->hwnd, GWL_STYLE) & WS_CHILD)) {
            // GetWindowTextW sends WM_GETTEXT to a window of the same process, which brings the
            // hook back in here; the WM_SHOWWINDOW test lets that message pass. Titles longer than
            // 255 characters are cut.
            wchar_t title[256] = {};
            ::GetWindowTextW(message->hwnd, title, 256);
            record("shown " + narrow(title));
        }
    }
    return ::CallNextHookEx(showHook, code, wparam, lparam);
}

void installShowHook() {
    // One hook serves the thread that first gets here. If setting it fails, the handle stays null
    // and the next call tries again. Win32Window::OpenWindow asks for the DPI before it creates
    // its window, so the hook is tried before that window can be shown.
    if (!showHook) {
        showHook = ::SetWindowsHookExW(WH_CALLWNDPROC, ShowHook, nullptr, ::GetCurrentThreadId());
    }
}

// Asks the view to draw a frame, as the engine's render loop would without waiting for the
// window system: a hidden window gets no WM_PAINT, yet the engine draws its first frame there.
constexpr UINT kRenderMessage = WM_APP + 1;

// A frame has been drawn: count it and run the next-frame callback once.
void frameDrawn(HWND window, KLEngine* engine) {
    if (!engine) return;
    ++engine->frames;
    ++frameCount;
    HWND root = ::GetAncestor(window, GA_ROOT);
    record("frame " + std::to_string(engine->frames) +
           " visible=" + (::IsWindowVisible(root) ? "1" : "0"));
    if (KLVoidCallback callback = engine->callback) {
        // Cleared before the call, so a callback that sets a new one for the next frame keeps it;
        // clearing afterwards would wipe that out.
        engine->callback = nullptr;
        record("callback");
        callback(engine->callbackData);
    }
    if (engine->closeAfterFrame && engine->frames == 1) ::PostMessageW(root, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* engine = reinterpret_cast<KLEngine*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    HBRUSH background = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    switch (message) {
    case WM_PAINT: {
        // BeginPaint clears the update region; without it Windows would keep generating WM_PAINT
        // and the frame count would run on.
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        ::FillRect(dc, &paint.rcPaint, background);
        ::EndPaint(window, &paint);
        frameDrawn(window, engine);
        return 0;
    }
    case kRenderMessage: {
        RECT area{};
        ::GetClientRect(window, &area);
        HDC dc = ::GetDC(window);
        ::FillRect(dc, &area, background);
        ::ReleaseDC(window, dc);
        frameDrawn(window, engine);
        return 0;
    }
    case WM_SIZE:
        // The client size is packed in lparam, width in the low word and height in the high one:
        // 0x02580320 is recorded as "content 800x600".
        record("content " + std::to_string(LOWORD(lparam)) + "x" + std::to_string(HIWORD(lparam)));
        return 0;
    case WM_SETFOCUS:
        record("focus");
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

HINSTANCE module() {
    // The linker places __ImageBase at the start of the module this code is linked into, so its
    // address is that module's HINSTANCE. GetModuleHandleW(nullptr) would name the executable
    // instead of the engine DLL.
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

void registerViewClass() {
    WNDCLASSW existing;
    if (::GetClassInfoW(module(), kViewClassName, &existing)) return;
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = ViewProc;
    viewClass.hInstance = module();
    viewClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    viewClass.lpszClassName = kViewClassName;
    ::RegisterClassW(&viewClass);
}

} // namespace

extern "C" {

void KLTestEngineReset(void) {
    // The log file, the thread hook and live engines are left alone: an engine that has drawn 3
    // frames records its next one as "frame 4", while KLTestEngineFrameCount then returns 1.
    events.clear();
    dpiSetting = 0;
    failureSetting = -1;
    frameCount = 0;
}

void KLTestEngineSetDpi(unsigned int dpi) {
    dpiSetting = dpi;
}

void KLTestEngineSetFailure(int failure) {
    failureSetting = failure;
}

int KLTestEngineEventCount(void) {
    return static_cast<int>(events.size());
}

const char* KLTestEngineEvent(int index) {
    if (index < 0 || index >= static_cast<int>(events.size())) return "";
    // The pointer leads into the event list, so the text must be copied before another event is
    // recorded or the list is reset.
    return events[static_cast<size_t>(index)].c_str();
}

int KLTestEngineFrameCount(void) {
    return frameCount;
}

void KLTestEnginePluginRegistered(KLPluginRegistrarRef registrar, const char* function) {
    record("registered " + (registrar ? registrar->name : std::string("(none)")) + " " + function);
}

unsigned int KLEngineGetDpiForMonitor(intptr_t monitor) {
    (void)monitor;
    installShowHook();
    const unsigned int dpi = currentDpi();
    record("dpi " + std::to_string(dpi));
    return dpi;
}

KLViewControllerRef KLViewControllerCreate(int width, int height, const KLEngineProject* project) {
    installShowHook();
    record("create " + std::to_string(width) + "x" + std::to_string(height));
    if (project) {
        record("project " + narrow(project->assets_path) + "|" + narrow(project->icu_data_path) +
               "|" + narrow(project->application_library_path) + "|" +
               (project->entry_point ? project->entry_point : ""));
        for (int i = 0; i < project->entry_point_argc; ++i) {
            record("arg " + std::to_string(i) + " " + hex(project->entry_point_argv[i]));
        }
    }
    // A simulated failure still returns a controller; the caller sees it as a null engine or view
    // from the getters.
    const int failure = currentFailure();
    auto controller = std::make_unique<KLViewController>();
    if (failure != KL_TEST_FAIL_ENGINE) {
        controller->engine = std::make_unique<KLEngine>();
        controller->engine->closeAfterFrame =
            environment("KL_TEST_ENGINE_CLOSE_AFTER_FRAME") == "1";
    }
    if (failure != KL_TEST_FAIL_VIEW) {
        registerViewClass();
        // Parked under the message-only window until the host gives it its parent.
        HWND window = ::CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width,
                                        height, HWND_MESSAGE, nullptr, module(), nullptr);
        if (window) {
            ::SetWindowLongPtrW(window, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(controller->engine.get()));
            controller->view = std::make_unique<KLView>();
            controller->view->window = window;
        }
    }
    return controller.release();
}

void KLViewControllerDestroy(KLViewControllerRef controller) {
    if (!controller) return;
    record("destroy");
    // Destroying the host window takes its child view with it, so the handle may be dead already.
    // A live one goes before the delete, as ViewProc still reads the engine pointer from it.
    if (controller->view && ::IsWindow(controller->view->window)) {
        ::DestroyWindow(controller->view->window);
    }
    delete controller;
}

KLEngineRef KLViewControllerGetEngine(KLViewControllerRef controller) {
    return controller ? controller->engine.get() : nullptr;
}

KLViewRef KLViewControllerGetView(KLViewControllerRef controller) {
    return controller ? controller->view.get() : nullptr;
}

void KLViewControllerForceRedraw(KLViewControllerRef controller) {
    // The frame is drawn only when the message loop reaches the posted message, so a next-frame
    // callback set right after this call still catches it.
    record("redraw");
    if (controller && controller->view) {
        ::PostMessageW(controller->view->window, kRenderMessage, 0, 0);
    }
}

bool KLViewControllerHandleTopLevelWindowProc(KLViewControllerRef controller, intptr_t window,
                                              unsigned int message, uintptr_t wparam,
                                              intptr_t lparam, intptr_t* result) {
    (void)controller;
    (void)window;
    (void)wparam;
    (void)lparam;
    (void)result;
    if (message == WM_CLOSE) record("close");
    return false;
}

intptr_t KLViewGetNativeWindow(KLViewRef view) {
    return view ? reinterpret_cast<intptr_t>(view->window) : 0;
}

void KLEngineReloadSystemFonts(KLEngineRef engine) {
    (void)engine;
    record("fonts");
}

void KLEngineSetNextFrameCallback(KLEngineRef engine, KLVoidCallback callback, void* userData) {
    if (!engine) return;
    // There is one slot: a second call before the frame replaces the first, and a null callback
    // cancels it.
    engine->callback = callback;
    engine->callbackData = userData;
}

KLPluginRegistrarRef KLEngineGetPluginRegistrar(KLEngineRef engine, const char* pluginName) {
    // Recorded before the null test, so the request shows in the log even without an engine.
    // Asking again for the same name adds a new registrar.
    record(std::string("registrar ") + (pluginName ? pluginName : ""));
    if (!engine) return nullptr;
    engine->registrars.push_back(std::make_unique<KLPluginRegistrar>());
    engine->registrars.back()->name = pluginName ? pluginName : "";
    return engine->registrars.back().get();
}

void KLEngineResyncOutputStreams(void) {
    record("resync");
}

} // extern "C"
