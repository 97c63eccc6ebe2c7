// Tests of the Windows host, run under Windows or Wine. A small runner of its own: each test
// is a function; CHECK records a failure and goes on; the last line is "N passed, N failed".

#include "command_line.h"
#include "engine_window.h"
#include "test_engine.h"
#include "utf8_convert.h"
#include "win32_window.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the failures of the running test. main sets it to zero before a test and reads it
// afterwards, so a check made in a helper counts for the test that called it.
int currentFailures = 0;

// The do-while makes the macro one statement, so it can follow an unbraced if. It does not leave
// the test: code that would crash after a failed check needs its own guard, such as a second if on
// the same condition.
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ++currentFailures;                                                                     \
            std::printf("    CHECK failed at %s:%d: %s\n", __FILE__, __LINE__, #condition);        \
        }                                                                                          \
    } while (0)

// Both operands are copied into strings once, so an expression with side effects runs a single
// time and literals can be compared with std::string. Texts of more than 200 bytes are printed as
// "(long)" to keep the output readable.
#define CHECK_EQ_STR(actual, expected)                                                             \
    do {                                                                                           \
        const std::string a_ = (actual), e_ = (expected);                                          \
        if (a_ != e_) {                                                                            \
            ++currentFailures;                                                                     \
            std::printf("    CHECK failed at %s:%d: %s == \"%s\", got \"%s\"\n", __FILE__,         \
                        __LINE__, #actual, e_.size() > 200 ? "(long)" : e_.c_str(),                \
                        a_.size() > 200 ? "(long)" : a_.c_str());                                  \
        }                                                                                          \
    } while (0)

// The name points at the literal that TEST makes from its argument, so nothing here owns memory.
struct TestCase {
    const char* name;
    void (*run)();
};

// The vector is built on the first call. Registration objects call this during static
// initialization, before main, when a plain global vector defined further down would not exist
// yet. Within this file they are initialized from top to bottom, so tests run in the order they
// are written.
std::vector<TestCase>& registry() {
    static std::vector<TestCase> tests;
    return tests;
}

struct Registration {
    Registration(const char* name, void (*run)()) { registry().push_back({name, run}); }
};

// Declares the function, registers its address, then opens its definition, so that the braces
// after the macro become the body. TEST(A) yields A_registration("A", A) followed by void A().
#define TEST(name)                                                                                 \
    void name();                                                                                   \
    const Registration name##_registration(#name, name);                                           \
    void name()

// ---- helpers ------------------------------------------------------------------------------

std::vector<std::string> engineEvents() {
    // A snapshot: events logged later are not in it, so a test that pumps messages has to call
    // this again.
    std::vector<std::string> out;
    for (int i = 0; i < KLTestEngineEventCount(); ++i)
        out.emplace_back(KLTestEngineEvent(i));
    return out;
}

// Finds the first line that matches in full, not by prefix. A missing line gives -1, which is
// lower than any real index; keep that in mind when comparing two results for order.
int indexOf(const std::vector<std::string>& lines, const std::string& line) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) return static_cast<int>(i);
    }
    return -1;
}

int countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    // rfind with position 0 can only match at the start of the line, which makes it a starts-with
    // test.
    for (const auto& l : lines)
        n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Dispatches messages until done() or the timeout; true when done() became true.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000) {
    // The 64-bit tick count does not wrap in practice, so the sum can be compared directly.
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    // The wait at the end of a round lasts at most 10 ms, so done() is asked again even if no
    // message arrives.
    while (!done()) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // PeekMessageW has already taken WM_QUIT off the queue. It is posted again with its
            // exit code, so that the caller's own loop or drainQuit still finds it, and pumping
            // stops early.
            if (message.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return done();
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        // Asked before the clock is read, so a condition met by the last dispatched message counts
        // as success even when the time is just up.
        if (done()) return true;
        if (::GetTickCount64() >= end) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// The condition is never met, so this runs for the whole time unless WM_QUIT cuts it short. It
// suits checks that something does not happen.
void pumpFor(DWORD ms) {
    pumpUntil([] { return false; }, ms);
}

// The tests share one thread and therefore one message queue: a WM_QUIT left by one test would end
// the next one's loop at once. The filter leaves other messages in place.
void drainQuit() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

kl::EngineProject testProject() {
    kl::EngineProject project = kl::EngineProject::FromRoot(L"data");
    // Two arguments make the window pass a real argv array to the engine; the program run without
    // arguments covers the null one.
    project.entryPointArguments = {"one", "two"};
    return project;
}

// A client rectangle starts at 0,0, so right and bottom can be read as width and height.
RECT clientRect(HWND window) {
    RECT r{};
    ::GetClientRect(window, &r);
    return r;
}

// The child's rectangle in its parent's client coordinates.
RECT childRect(HWND child) {
    // GetWindowRect answers in screen coordinates. The mapping treats the RECT as two points,
    // left-top and right-bottom, hence the count of 2.
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Sees WM_SHOWWINDOW and records how many frames the engine had drawn by then.
class ObservedEngineWindow : public kl::EngineWindow {
public:
    using EngineWindow::EngineWindow;
    // Stays -1 as long as the window has not been shown, which the engine failure test relies on.
    int framesWhenShown = -1;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam) noexcept override {
        // A non-zero wparam means the window is being shown, not hidden. The test for a negative
        // count keeps the value of the first showing; later ones do not overwrite it.
        if (message == WM_SHOWWINDOW && wparam && framesWhenShown < 0) {
            framesWhenShown = KLTestEngineFrameCount();
        }
        return EngineWindow::HandleMessage(window, message, wparam, lparam);
    }
};

// Gives two lower-case digits per byte, the form in which the tests expect arguments in the engine
// log. The bytes c3 bc become "c3bc".
std::string hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Read as unsigned char: a plain char may be negative from 0x80 upwards, and the shift would
    // then give an index outside the table.
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::wstring moduleFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path);
    // The trailing separator is kept, so a file name can be appended directly: for "C:\t\x.exe"
    // the last separator is at 4 and 5 characters remain, "C:\t\". Without any separator, npos + 1
    // wraps to 0 and the folder is empty.
    return p.substr(0, p.find_last_of(L"\\/") + 1);
}

// The program has to lie in the same folder as the test executable.
std::wstring kelvoraPath() {
    return moduleFolder() + L"kelvora.exe";
}

// ---- UTF-8 conversion and arguments -------------------------------------------------------

std::wstring repeat(const std::wstring& unit, size_t times) {
    std::wstring s;
    for (size_t i = 0; i < times; ++i)
        s += unit;
    return s;
}

std::string repeatUtf8(const std::string& unit, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i)
        s += unit;
    return s;
}

// Runs the same inputs through the system-based converter and the portable one and holds both to
// one expected result, so the two cannot drift apart unnoticed.
TEST(Utf8FromWideFollowsTheSystemConverter) {
    struct Case {
        const char* name;
        std::wstring input;
        std::string expected;
    };
    // An unpaired surrogate empties the whole result; it is not replaced or skipped. Text over the
    // limit is cut at kMaxWideTextUnits UTF-16 units, not bytes, so the three-byte character still
    // yields that many characters. In the last case the cut falls after the high half of the pair,
    // which leaves it unpaired and the result empty.
    const std::vector<Case> cases = {
        {"empty", L"", ""},
        {"ascii", L"--flag=1", "--flag=1"},
        {"two and three bytes", L"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
        {"surrogate pair", L"a\U0001F600b",
         "a\xf0\x9f\x98\x80"
         "b"},
        {"lone high surrogate", std::wstring(L"ab") + wchar_t(0xD800) + L"cd", ""},
        {"high surrogate at the end", std::wstring(L"ab") + wchar_t(0xDBFF), ""},
        {"lone low surrogate", std::wstring(L"x") + wchar_t(0xDC00), ""},
        {"40,000 characters", repeat(L"a", 40000), std::string(kl::kMaxWideTextUnits, 'a')},
        {"40,000 three-byte characters", repeat(L"\u20ac", 40000),
         repeatUtf8("\xe2\x82\xac", kl::kMaxWideTextUnits)},
        {"cut inside a surrogate pair", repeat(L"c", kl::kMaxWideTextUnits - 1) + L"\U0001F600",
         ""},
    };
    for (const auto& c : cases) {
        const std::string viaSystem = kl::Utf8FromWide(c.input.c_str());
        // This converter takes a unit count, so the limit is applied by the caller here; the wide
        // overload gets only a pointer.
        const std::string portable = kl::Utf8FromUtf16Units(
            c.input.c_str(), std::min(c.input.size(), kl::kMaxWideTextUnits));
        // The case name is printed first, because the text of a failed CHECK is the same for every
        // row.
        if (viaSystem != c.expected || portable != c.expected) {
            std::printf("    case: %s\n", c.name);
        }
        CHECK(viaSystem == c.expected);
        CHECK(portable == c.expected);
    }
    // A null pointer is accepted and gives an empty string.
    CHECK(kl::Utf8FromWide(nullptr).empty());
}

TEST(CommandLineArgumentsSkipTheProgramAndKeepPositions) {
    CHECK(kl::CommandLineArgumentsUtf8(L"C:\\kelvora\\kelvora.exe").empty());
    // Blanks after the program name must not produce an extra empty argument.
    CHECK(kl::CommandLineArgumentsUtf8(L"\"C:\\Program Files\\kelvora.exe\"   ").empty());

    // Built from a number because an unpaired surrogate cannot be written as a universal character
    // name in a literal.
    const std::wstring lone(1, wchar_t(0xD800));
    const std::wstring longArgument = repeat(L"x", 40000);
    const std::wstring commandLine = L"\"C:\\Program Files\\kelvora.exe\" first \"with space\" " +
                                     lone + L" " + longArgument + L" \u00fc last";
    const std::vector<std::string> args = kl::CommandLineArgumentsUtf8(commandLine.c_str());
    CHECK(args.size() == 6);
    // Guards the indexing below, since a failed size check does not end the test.
    if (args.size() == 6) {
        CHECK_EQ_STR(args[0], "first");
        CHECK_EQ_STR(args[1], "with space");
        // The unpaired surrogate cannot be converted, but its argument stays in the list as an
        // empty string. Dropping it would shift the arguments after it to other positions.
        CHECK_EQ_STR(args[2], "");
        // An argument that is too long is shortened to the limit, not emptied.
        CHECK(args[3] == std::string(kl::kMaxWideTextUnits, 'x'));
        CHECK_EQ_STR(args[4], "\xc3\xbc");
        CHECK_EQ_STR(args[5], "last");
    }

    // The process's own command line goes through the same split.
    CHECK(kl::CommandLineArgumentsUtf8() == kl::CommandLineArgumentsUtf8(::GetCommandLineW()));
}

// These relative paths are what the program hands to the engine; the test that runs the program
// looks for the same three in its log.
TEST(ProjectPathsAreRelativeToTheDataFolder) {
    const kl::EngineProject project = kl::EngineProject::FromRoot(L"data");
    CHECK(project.assetsPath == std::wstring(L"data\\") + kl::kEngineAssetFolderName);
    CHECK(project.icuDataPath == L"data\\icudtl.dat");
    CHECK(project.applicationLibraryPath == L"data\\app.so");
    // FromRoot fills in paths only. Arguments are added by the caller, as testProject does.
    CHECK(project.entryPoint.empty());
    CHECK(project.entryPointArguments.empty());
}

// ---- main window --------------------------------------------------------------------------

TEST(WindowIsCreatedHiddenAtTheScaledRectangleAndShownAfterTheFirstFrame) {
    struct Case {
        unsigned int dpi;
        RECT expected;
    };
    // Position and size are scaled by dpi / 96, and fractions are dropped. At 120 dpi the factor
    // is 1.25: 10 becomes 12.5 and then 12, 1280 becomes 1600 and 720 becomes 900. The right edge
    // is the scaled left plus the scaled width, 12 + 1600. At 144 dpi the factor is 1.5, which
    // gives 15, 1920 and 1080.
    const Case cases[] = {
        {96, {10, 10, 10 + 1280, 10 + 720}},
        {120, {12, 12, 12 + 1600, 12 + 900}},
        {144, {15, 15, 15 + 1920, 15 + 1080}},
    };
    for (const Case& c : cases) {
        std::printf("    dpi %u\n", c.dpi);
        KLTestEngineReset();
        // Has to be set before OpenWindow, which computes the scaled rectangle.
        KLTestEngineSetDpi(c.dpi);
        ObservedEngineWindow window(testProject());
        CHECK(window.OpenWindow(L"Kelvora", {10, 10}, {1280, 720}));
        HWND handle = window.GetHandle();
        CHECK(handle != nullptr);
        // The remaining checks need a window, so only this dpi is given up.
        if (!handle) continue;

        RECT frame{};
        ::GetWindowRect(handle, &frame);
        CHECK(sameRect(frame, c.expected));
        if (!sameRect(frame, c.expected)) {
            std::printf("    got (%ld, %ld, %ld, %ld)\n", frame.left, frame.top, frame.right,
                        frame.bottom);
        }
        // Show is reached through the engine's next-frame callback, and no frame has been drawn
        // yet, so a successful open still leaves the window hidden.
        CHECK(!::IsWindowVisible(handle));
        const LONG_PTR style = ::GetWindowLongPtrW(handle, GWL_STYLE);
        // WS_OVERLAPPEDWINDOW is a set of bits. Comparing with the whole mask requires all of them
        // and allows further ones.
        CHECK((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW);
        wchar_t title[64] = {};
        ::GetWindowTextW(handle, title, 64);
        CHECK(std::wstring(title) == L"Kelvora");

        // The engine got the client area in physical pixels and its view fills it.
        const RECT client = clientRect(handle);
        const auto events = engineEvents();
        CHECK(indexOf(events, "dpi " + std::to_string(c.dpi)) >= 0);
        CHECK(indexOf(events, "create " + std::to_string(client.right) + "x" +
                                  std::to_string(client.bottom)) >= 0);
        HWND content = window.GetContent();
        CHECK(content != nullptr && ::GetParent(content) == handle);
        // childRect is relative to the parent's client area, so equality means the view starts at
        // 0,0 and covers the area to its edges.
        if (content) CHECK(sameRect(childRect(content), client));

        // Confirms that nothing was drawn during OpenWindow, so the frame and the showing that
        // follow both come from pumping messages.
        CHECK(KLTestEngineFrameCount() == 0);
        CHECK(pumpUntil([&] { return ::IsWindowVisible(handle) != FALSE; }));
        CHECK(window.framesWhenShown >= 1);
        // The engine's own view of the order: at its first frame the window was still hidden.
        CHECK(indexOf(engineEvents(), "frame 1 visible=0") >= 0);
    }
}

TEST(WindowClassHasItsAttributesAndGoesWithTheLastWindowObject) {
    KLTestEngineReset();
    // Holds only if the tests before this one have destroyed all their window objects, as the
    // registration is shared by the process.
    CHECK(!kl::Win32Window::IsWindowClassRegistered());
    const int before = kl::Win32Window::LiveWindowCount();
    auto first = std::make_unique<kl::EngineWindow>(testProject());
    auto second = std::make_unique<kl::EngineWindow>(testProject());
    // The count follows the C++ objects, not the native windows: it rises by two before either
    // window is opened.
    CHECK(kl::Win32Window::LiveWindowCount() == before + 2);
    CHECK(first->OpenWindow(L"Kelvora", {10, 10}, {640, 360}));
    CHECK(second->OpenWindow(L"Kelvora", {30, 30}, {640, 360}));

    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    CHECK(
        ::GetClassInfoExW(::GetModuleHandleW(nullptr), kl::Win32Window::WindowClassName(), &info));
    CHECK(info.style == (CS_HREDRAW | CS_VREDRAW));
    CHECK(info.hCursor == ::LoadCursorW(nullptr, IDC_ARROW));
    CHECK(info.hIcon != nullptr);
    // With a null brush Windows does not paint the client area itself.
    CHECK(info.hbrBackground == nullptr);
    CHECK(info.lpszMenuName == nullptr);
    CHECK(info.cbClsExtra == 0 && info.cbWndExtra == 0);

    // A native window destroyed while its object lives keeps the class.
    ::DestroyWindow(second->GetHandle());
    // The object notices the destruction of its native window and forgets the handle, so a stale
    // one is not used later.
    CHECK(second->GetHandle() == nullptr);
    CHECK(kl::Win32Window::IsWindowClassRegistered());

    first.reset();
    CHECK(kl::Win32Window::LiveWindowCount() == before + 1);
    // The second object has no native window any more, yet it still counts and keeps the class
    // registered.
    CHECK(kl::Win32Window::IsWindowClassRegistered());
    // Windows is asked as well, so the check does not rest on the class's own bookkeeping alone.
    CHECK(
        ::GetClassInfoExW(::GetModuleHandleW(nullptr), kl::Win32Window::WindowClassName(), &info));

    second.reset();
    CHECK(kl::Win32Window::LiveWindowCount() == before);
    // The last object to go takes the class with it, so a later window has to register it again.
    CHECK(!kl::Win32Window::IsWindowClassRegistered());
    CHECK(
        !::GetClassInfoExW(::GetModuleHandleW(nullptr), kl::Win32Window::WindowClassName(), &info));
}

TEST(PluginsAreRegisteredInTheirOrderBeforeTheViewIsShown) {
    KLTestEngineReset();
    kl::EngineWindow window(testProject());
    CHECK(window.OpenWindow(L"Kelvora", {10, 10}, {640, 360}));
    // Pairs the registrar's name with the function that registers it. The table is needed because
    // one cannot be derived from the other: firebase_core goes with KLRegisterCloudCorePlugin. A
    // new plugin needs a row here, in its place in the order.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"cloud_firestore", "KLRegisterCloudFirestorePlugin"},
        {"connectivity", "KLRegisterConnectivityPlugin"},
        {"file_selector", "KLRegisterFileSelectorPlugin"},
        {"firebase_auth", "KLRegisterCloudAuthPlugin"},
        {"firebase_core", "KLRegisterCloudCorePlugin"},
        {"firebase_storage", "KLRegisterCloudStoragePlugin"},
        {"midi", "KLRegisterMidiPlugin"},
        {"permission_handler", "KLRegisterPermissionHandlerPlugin"},
        {"bluetooth_le", "KLRegisterBluetoothPlugin"},
        {"url_launcher", "KLRegisterUrlLauncherPlugin"},
    };
    std::vector<std::string> registrations;
    const auto events = engineEvents();
    for (const auto& e : events) {
        // Keeps both kinds of line in their logged order and leaves out the rest, such as the
        // creation and redraw events.
        if (e.rfind("registrar ", 0) == 0 || e.rfind("registered ", 0) == 0) {
            registrations.push_back(e);
        }
    }
    std::vector<std::string> wanted;
    for (const auto& [name, function] : expected) {
        // A plugin logs two lines, first its registrar and then its function: "registrar midi",
        // "registered midi KLRegisterMidiPlugin". Comparing whole lists therefore catches a
        // missing, repeated or misplaced plugin alike.
        wanted.push_back("registrar " + name);
        wanted.push_back("registered " + name + " " + function);
    }
    CHECK(registrations == wanted);
    if (registrations != wanted) {
        for (const auto& r : registrations)
            std::printf("    %s\n", r.c_str());
    }
    // Registered before the first frame is asked for, each exactly once.
    CHECK(indexOf(events, "registered url_launcher KLRegisterUrlLauncherPlugin") <
          indexOf(events, "redraw"));
    // This count and the one in the program test must change together with the table above.
    CHECK(countPrefix(events, "registrar ") == 10);
}

TEST(EngineFailureLeavesTheWindowHiddenAndOpenFails) {
    // In both cases OnCreated returns false before it registers plugins or sets the content, which
    // is why neither may appear below.
    const int failures[] = {KL_TEST_FAIL_VIEW, KL_TEST_FAIL_ENGINE};
    for (int failure : failures) {
        std::printf("    failure %d\n", failure);
        KLTestEngineReset();
        KLTestEngineSetFailure(failure);
        {
            // The inner scope ends the window object first. The checks after it need the engine to
            // be destroyed and the window class to be unregistered.
            ObservedEngineWindow window(testProject());
            CHECK(!window.OpenWindow(L"Kelvora", {10, 10}, {640, 360}));
            // Leaves time for a late frame or a late Show; checking at once could miss them.
            pumpFor(300);
            CHECK(window.framesWhenShown == -1);
            // Either outcome is accepted: no native window at all, or one that is hidden.
            CHECK(window.GetHandle() == nullptr || !::IsWindowVisible(window.GetHandle()));
            CHECK(window.GetContent() == nullptr);
        }
        const auto events = engineEvents();
        CHECK(countPrefix(events, "registrar ") == 0);
        CHECK(countPrefix(events, "shown ") == 0);
        CHECK(countPrefix(events, "frame ") == 0);
        CHECK(indexOf(events, "destroy") >= 0);
        CHECK(!kl::Win32Window::IsWindowClassRegistered());
    }
}

TEST(ClosingTheWindowEndsTheEngineAndTheMessageLoop) {
    // An old quit message would make the first check below fail without any window being at fault.
    drainQuit();
    KLTestEngineReset();

    // Without exit-on-close, destroying the window leaves the loop running.
    {
        kl::Win32Window plain;
        CHECK(plain.OpenWindow(L"Plain", {10, 10}, {300, 200}));
        ::DestroyWindow(plain.GetHandle());
        MSG message;
        // Looks for WM_QUIT only. DestroyWindow has returned by then, so a quit message posted on
        // destruction would already be visible here.
        CHECK(!::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }

    kl::EngineWindow window(testProject());
    CHECK(window.OpenWindow(L"Kelvora", {10, 10}, {640, 360}));
    // Set after the window is open, in the same order as in wWinMain.
    window.SetExitOnClose(true);
    HWND handle = window.GetHandle();
    CHECK(pumpUntil([&] { return ::IsWindowVisible(handle) != FALSE; }));
    ::PostMessageW(handle, WM_CLOSE, 0, 0);

    // The loop of the program, with a safety timer in case the quit message never comes.
    const UINT_PTR safety = ::SetTimer(nullptr, 0, 5000, nullptr);
    bool quit = false;
    // A value the program does not use, so that a 0 found later can only have come from the quit
    // message.
    WPARAM exitCode = 99;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0)) {
        // A timer without a window posts WM_TIMER to the thread, with the id returned by SetTimer
        // in wParam. Comparing the id keeps other timers from ending the loop.
        if (message.message == WM_TIMER && message.wParam == safety) break;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // The loop ends either on the quit message or on the safety timer; the last message tells
    // which.
    if (message.message == WM_QUIT) {
        quit = true;
        exitCode = message.wParam;
    }
    ::KillTimer(nullptr, safety);
    CHECK(quit);
    CHECK(exitCode == 0);
    CHECK(window.GetHandle() == nullptr);
    // The handle was saved before closing, because the object has dropped its own by now.
    CHECK(!::IsWindow(handle));
    const auto events = engineEvents();
    // The engine sees the close request first, and ends with the window.
    CHECK(indexOf(events, "close") >= 0);
    // The close request has to reach the engine while it still exists.
    CHECK(indexOf(events, "destroy") > indexOf(events, "close"));
}

TEST(SecondOpenDestroysTheFirstWindow) {
    KLTestEngineReset();
    kl::EngineWindow window(testProject());
    CHECK(window.OpenWindow(L"Kelvora", {10, 10}, {640, 360}));
    HWND first = window.GetHandle();
    // Opens the same object again without closing it first.
    CHECK(window.OpenWindow(L"Kelvora", {10, 10}, {640, 360}));
    HWND second = window.GetHandle();
    CHECK(second != nullptr);
    CHECK(!::IsWindow(first));
    CHECK(::IsWindow(second));
    const auto events = engineEvents();
    // Two engines were created but only one is gone: the second still belongs to the open window
    // and ends with the object, after this snapshot.
    CHECK(countPrefix(events, "create ") == 2);
    CHECK(countPrefix(events, "destroy") == 1);
    // The new engine has to draw its own first frame before the second window appears; the first
    // window's showing does not carry over.
    CHECK(pumpUntil([&] { return ::IsWindowVisible(second) != FALSE; }));
}

TEST(WindowMessagesKeepTheViewFittedAndFocused) {
    KLTestEngineReset();
    kl::EngineWindow window(testProject());
    CHECK(window.OpenWindow(L"Kelvora", {10, 10}, {640, 360}));
    HWND handle = window.GetHandle();
    HWND content = window.GetContent();
    // Waits for the first showing, so that it does not mix with the size and focus changes made
    // below.
    CHECK(pumpUntil([&] { return ::IsWindowVisible(handle) != FALSE; }));

    ::SetWindowPos(handle, nullptr, 0, 0, 900, 500, SWP_NOMOVE | SWP_NOZORDER);
    pumpFor(50);
    // The view must follow the new client area, which is smaller than the 900 by 500 frame by the
    // borders and title bar.
    CHECK(sameRect(childRect(content), clientRect(handle)));

    // WM_DPICHANGED carries the rectangle Windows proposes for the new dpi. The window must take
    // it exactly, here 900 by 600 at 100,50, and not scale its old one.
    RECT suggested{100, 50, 1000, 650};
    ::SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(144, 144),
                   reinterpret_cast<LPARAM>(&suggested));
    pumpFor(50);
    RECT frame{};
    ::GetWindowRect(handle, &frame);
    CHECK(sameRect(frame, suggested));
    CHECK(sameRect(childRect(content), clientRect(handle)));

    ::SetFocus(nullptr);
    ::SendMessageW(handle, WM_ACTIVATE, WA_ACTIVE, 0);
    // Focus was taken away just before, so finding it on the view shows that activation moved it
    // there and that it did not stay on the frame.
    CHECK(::GetFocus() == content);

    ::SendMessageW(handle, WM_FONTCHANGE, 0, 0);
    // HandleMessage asks the engine to reload the system fonts on WM_FONTCHANGE, and the engine
    // logs that as "fonts".
    CHECK(indexOf(engineEvents(), "fonts") >= 0);
}

// ---- title bar ----------------------------------------------------------------------------

struct AttributeCall {
    HWND window;
    DWORD attribute;
    DWORD size;
    // Holds the setting only if the size was that of a BOOL, otherwise -1, so a wrong size cannot
    // pass for TRUE or FALSE.
    BOOL value;
};
// Global because RecordAttribute is a plain function and has no object to store its calls in.
std::vector<AttributeCall> attributeCalls;

HRESULT WINAPI RecordAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    // The value is copied at once, since the pointer may refer to a local variable of the caller.
    attributeCalls.push_back(
        {window, attribute, size, size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1});
    return S_OK;
}

constexpr const wchar_t kPersonalize[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Writes to the registry of the current user, where the window reads the theme, so the tests
// change a real setting of the account they run under.
void setLightTheme(DWORD value) {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &value,
                      sizeof(value));
}

void removeLightTheme() {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
}

TEST(TitleBarFollowsTheLightThemeSetting) {
    // The setter is a static member shared by every window, so the original is kept and put back
    // at the end of the test.
    const auto original = kl::Win32Window::setWindowAttribute;
    kl::Win32Window::setWindowAttribute = RecordAttribute;

    struct Case {
        const char* name;
        std::function<void()> setUp;
        int expected; // -1: nothing set
    };
    // The value passed on is the inverse of the registry's: AppsUseLightTheme 0 asks for TRUE, 1
    // for FALSE. Without a usable number no attribute is set. The text "0" checks the type test: a
    // string must not be read as the number 0 and turn the title bar dark.
    const std::vector<Case> cases = {
        {"dark", [] { setLightTheme(0); }, TRUE},
        {"light", [] { setLightTheme(1); }, FALSE},
        {"missing", [] { removeLightTheme(); }, -1},
        {"not a number",
         [] {
             const wchar_t text[] = L"0";
             ::RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_SZ, text,
                               sizeof(text));
         },
         -1},
    };
    for (const Case& c : cases) {
        std::printf("    %s\n", c.name);
        // The setting must be in place before the window opens, because opening it applies the
        // theme.
        c.setUp();
        attributeCalls.clear();
        kl::Win32Window window;
        CHECK(window.OpenWindow(L"Theme", {10, 10}, {300, 200}));
        if (c.expected < 0) {
            CHECK(attributeCalls.empty());
        } else {
            // Exactly one call is expected, so setting the attribute twice during opening would
            // fail too.
            CHECK(attributeCalls.size() == 1);
            if (attributeCalls.size() == 1) {
                CHECK(attributeCalls[0].window == window.GetHandle());
                CHECK(attributeCalls[0].attribute == 20);
                // The size of a BOOL, which is also what lets RecordAttribute read the value.
                CHECK(attributeCalls[0].size == 4);
                CHECK(attributeCalls[0].value == c.expected);
            }
        }
    }

    // Switching the setting while running takes effect on the next colour-scheme message.
    setLightTheme(1);
    // Opened with the light theme, so the TRUE checked below can only come from the switch that
    // follows.
    kl::Win32Window window;
    CHECK(window.OpenWindow(L"Theme", {10, 10}, {300, 200}));
    setLightTheme(0);
    // Drops the call recorded while opening. SendMessageW returns after the message has been
    // handled, so no pumping is needed before the check.
    attributeCalls.clear();
    ::SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    CHECK(attributeCalls.size() == 1 && attributeCalls[0].value == TRUE);

    // The system's own setter takes the call without harm where it does not know attribute 20.
    kl::Win32Window::setWindowAttribute = original;
    CHECK(original != nullptr);
    kl::Win32Window::ApplyTitleBarTheme(window.GetHandle());
    removeLightTheme();
}

// ---- the program ----------------------------------------------------------------------

struct RunResult {
    // Remains if the program could not be started. It matches neither 0 nor 1, the two codes the
    // tests expect, so such a run fails its check.
    DWORD exitCode = 0xFFFFFFFF;
    std::vector<std::string> log;
};

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    FILE* file = std::fopen(path.c_str(), "rb");
    // A missing file gives an empty list, the same as an empty file.
    if (!file) return lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof(buffer), file)) {
        std::string line(buffer);
        // The file is read in binary mode, so a Windows line end arrives as both characters and
        // both are removed.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    std::fclose(file);
    return lines;
}

// Runs the program to its end and returns its exit code and engine log. The settings travel
// through this process's environment, which the child inherits, so two runs must not overlap.
RunResult runKelvora(const std::wstring& arguments,
                     const std::vector<std::pair<const char*, const char*>>& environment) {
    RunResult result;
    char folder[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, folder);
    // The file is deleted before the run as well as after it, so lines from an earlier run cannot
    // be taken for this one's.
    const std::string logPath = std::string(folder) + "kelvora_host_test.log";
    ::DeleteFileA(logPath.c_str());

    ::SetEnvironmentVariableA("KL_TEST_ENGINE_LOG", logPath.c_str());
    for (const auto& [name, value] : environment)
        ::SetEnvironmentVariableA(name, value);

    // The arguments follow the closing quote directly, so a non-empty list has to begin with a
    // space, as in L" alpha".
    std::wstring commandLine = L"\"" + kelvoraPath() + L"\"" + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own modifiable
    // buffer, not a literal.
    const BOOL started = ::CreateProcessW(kelvoraPath().c_str(), commandLine.data(), nullptr,
                                          nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);

    ::SetEnvironmentVariableA("KL_TEST_ENGINE_LOG", nullptr);
    // The child received its copy of the environment when it was created, so removing the
    // variables now does not affect it and keeps them out of the next run.
    for (const auto& [name, value] : environment)
        ::SetEnvironmentVariableA(name, nullptr);

    if (!started) {
        std::printf("    could not start kelvora.exe (%lu)\n", ::GetLastError());
        return result;
    }
    // A program that hangs is ended after 30 seconds with code 99, which then fails the caller's
    // check, and the test run goes on.
    if (::WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        std::printf("    kelvora.exe did not end\n");
        ::TerminateProcess(process.hProcess, 99);
        ::WaitForSingleObject(process.hProcess, 5000);
    }
    ::GetExitCodeProcess(process.hProcess, &result.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Read only after the process has ended, when no more lines can be added.
    result.log = readLines(logPath);
    ::DeleteFileA(logPath.c_str());
    return result;
}

TEST(ProgramRunsUntilTheWindowIsClosedAndHandsOverItsArguments) {
    const std::wstring lone(1, wchar_t(0xD800));
    // The variable makes the run end by itself after its first frame; without it the program would
    // wait for someone to close the window.
    const RunResult run = runKelvora(L" alpha \"b c\" " + lone + L" \u00fc",
                                     {{"KL_TEST_ENGINE_CLOSE_AFTER_FRAME", "1"}});
    CHECK(run.exitCode == 0);
    const auto& log = run.log;
    CHECK(indexOf(log, "project data\\assets|data\\icudtl.dat|data\\app.so|") >= 0);
    CHECK(indexOf(log, "arg 0 " + hex("alpha")) >= 0);
    CHECK(indexOf(log, "arg 1 " + hex("b c")) >= 0);
    // The unpaired surrogate arrives as an empty argument, so nothing follows the blank after the
    // index. The match is on the whole line, so that blank matters.
    CHECK(indexOf(log, "arg 2 ") >= 0);
    CHECK(indexOf(log, "arg 3 " + hex("\xc3\xbc")) >= 0);
    CHECK(countPrefix(log, "arg ") == 4);
    CHECK(countPrefix(log, "registrar ") == 10);
    // Shown once, titled, after its first frame; closed through the engine's hook.
    const int frame = indexOf(log, "frame 1 visible=0");
    const int shown = indexOf(log, "shown Kelvora");
    CHECK(frame >= 0);
    // A frame has to come first; showing the window earlier would display an empty client area.
    CHECK(shown > frame);
    CHECK(countPrefix(log, "shown ") == 1);
    CHECK(indexOf(log, "destroy") > indexOf(log, "close"));
    // The log is printed only for a wrong exit code, to show how far the program got.
    if (run.exitCode != 0) {
        for (const auto& l : log)
            std::printf("    | %s\n", l.c_str());
    }

    // Started without arguments it hands over an empty list.
    const RunResult bare = runKelvora(L"", {{"KL_TEST_ENGINE_CLOSE_AFTER_FRAME", "1"}});
    CHECK(bare.exitCode == 0);
    // With no arguments the window passes a count of 0 and a null argv.
    CHECK(countPrefix(bare.log, "arg ") == 0);
    CHECK(countPrefix(bare.log, "create ") == 1);
}

TEST(ProgramEndsWithOneAndNoWindowWhenTheEngineFails) {
    for (const char* failure : {"view", "engine"}) {
        std::printf("    %s\n", failure);
        const RunResult run = runKelvora(L"", {{"KL_TEST_ENGINE_FAIL", failure}});
        // wWinMain returns 1 when OpenWindow fails and does not enter the message loop, so the run
        // ends without any close request.
        CHECK(run.exitCode == 1);
        // One attempt is logged, so the program does not try again after a failure.
        CHECK(countPrefix(run.log, "create ") == 1);
        CHECK(countPrefix(run.log, "shown ") == 0);
        CHECK(countPrefix(run.log, "frame ") == 0);
        CHECK(countPrefix(run.log, "registrar ") == 0);
    }
}

// ---- resources ----------------------------------------------------------------------------

std::wstring versionString(const std::vector<char>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    // The folder name joins language and code page in hexadecimal: 0409 and 04e4, where 0x04e4 is
    // 1252. It has to agree with the Translation entry checked below.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!::VerQueryValueW(block.data(), path.c_str(), &value, &length) || !value) return {};
    // The value points into block, so it is copied to outlive the caller's buffer.
    return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(ProgramCarriesItsVersionBlock) {
    const std::wstring path = kelvoraPath();
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    CHECK(size > 0);
    if (size == 0) return;
    std::vector<char> block(size);
    CHECK(::GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    CHECK(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    if (fixed) {
        CHECK(fixed->dwFileVersionMS == MAKELONG(0, 12) &&
              fixed->dwFileVersionLS == MAKELONG(219, 0));
        CHECK(fixed->dwProductVersionMS == MAKELONG(0, 12) &&
              fixed->dwProductVersionLS == MAKELONG(219, 0));
    }
    CHECK(versionString(block, L"FileVersion") == L"12.0.0+219");
    CHECK(versionString(block, L"ProductVersion") == L"12.0.0+219");
    CHECK(versionString(block, L"FileDescription") == L"Kelvora");
    CHECK(versionString(block, L"ProductName") == L"Kelvora");
    CHECK(versionString(block, L"InternalName") == L"kelvora");
    CHECK(versionString(block, L"OriginalFilename") == L"kelvora.exe");
    CHECK(!versionString(block, L"CompanyName").empty());

    WORD* translation = nullptr;
    CHECK(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                           reinterpret_cast<void**>(&translation), &length));
    // The length is in bytes, so 4 covers one pair of words: the language and the code page.
    CHECK(translation && length >= 4 && translation[0] == 0x0409 && translation[1] == 1252);
}

#pragma pack(push, 2)
// Mirrors the entry as stored in the resource, 14 bytes long. With default packing the DWORD would
// round the size up to 16, and every entry after the first would be read from the wrong place.
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct IconGroup {
    WORD reserved;
    WORD type;
    WORD count;
    // Declared with one element, but count entries follow each other in the resource memory.
    // Packing also matters here: the entries start at byte 6, not 8.
    IconGroupEntry entries[1];
};
#pragma pack(pop)

TEST(ProgramCarriesItsIconAndManifest) {
    // Loaded as data, so none of the program's code runs and only its resources can be reached.
    HMODULE program = ::LoadLibraryExW(kelvoraPath().c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    CHECK(program != nullptr);
    if (!program) return;

    // 101 is IDI_APP_ICON from resource.h, written out because that header is not included here.
    HRSRC group = ::FindResourceW(program, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    CHECK(group != nullptr);
    if (group) {
        const auto* icons =
            static_cast<const IconGroup*>(::LockResource(::LoadResource(program, group)));
        std::vector<int> sizes;
        bool allTrueColour = true;
        // A null pointer skips the loop and leaves sizes empty, so the comparison below reports
        // it.
        for (WORD i = 0; icons && i < icons->count; ++i) {
            // 256 does not fit in a byte, so the format stores it as 0.
            sizes.push_back(icons->entries[i].width == 0 ? 256 : icons->entries[i].width);
            allTrueColour = allTrueColour && icons->entries[i].bitCount == 32;
        }
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into several macro arguments.
        CHECK((sizes == std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
        CHECK(allTrueColour);
        // The directory only lists the images; loading some of them shows that the image data can
        // be used too. The icons are not shared, so each one is destroyed after its check.
        for (int size : {16, 32, 256}) {
            HICON icon = static_cast<HICON>(
                ::LoadImageW(program, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0));
            CHECK(icon != nullptr);
            if (icon) ::DestroyIcon(icon);
        }
    }

    HRSRC manifest = ::FindResourceW(program, MAKEINTRESOURCEW(1), RT_MANIFEST);
    CHECK(manifest != nullptr);
    if (manifest) {
        const char* text =
            static_cast<const char*>(::LockResource(::LoadResource(program, manifest)));
        // A resource has no terminating zero, so its length has to come from SizeofResource. The
        // copy is searched as plain text, which makes quotes and spelling in the manifest matter.
        const std::string xml(text, ::SizeofResource(program, manifest));
        CHECK(xml.find("level=\"asInvoker\"") != std::string::npos);
        CHECK(xml.find("uiAccess=\"false\"") != std::string::npos);
        CHECK(xml.find(">PerMonitorV2<") != std::string::npos);
        CHECK(xml.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);
    }
    ::FreeLibrary(program);
}

} // namespace

int main() {
    int passed = 0;
    int failed = 0;
    for (const TestCase& test : registry()) {
        currentFailures = 0;
        std::printf("[ RUN  ] %s\n", test.name);
        // Flushed before the test starts, so its name is already in the output if the test crashes
        // or hangs.
        std::fflush(stdout);
        test.run();
        if (currentFailures == 0) {
            ++passed;
            std::printf("[  OK  ] %s\n", test.name);
        } else {
            ++failed;
            std::printf("[ FAIL ] %s\n", test.name);
        }
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    // The exit code is 0 only if no test failed, so a script can rely on it without reading the
    // output.
    return failed == 0 ? 0 : 1;
}
