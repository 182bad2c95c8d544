// The end-to-end suite's stand-in for a video player, run under the same Wine prefix as
// Verrimot.exe (under Wine, synthetic clicks reach Wine windows only).
//
// A full-screen window, not topmost, that reports on standard output, one line per event:
//   ready <t> <screen width> <screen height> <pixels per inch>
//   window down|up <t> <x> <y>         a left press or release that reached this window
//   window dblclk <t> <x> <y>          a left press that Windows made a double click of: the
//                                      second within the double-click time and distance
//   hook down|up <t> <x> <y> <injected> every left press or release on the desktop, wherever
//                                      it lands (a low-level mouse hook), 1 if synthetic
//   window|hook rdown|rup ...          the same for the right button
//   box open <t> <hwnd> <text>         a "Verrimot" message box appeared, with its text
//   box closed <t> <hwnd>              ... and went away
// t is QueryPerformanceCounter in seconds (under Wine: CLOCK_MONOTONIC_RAW), x and y are
// screen pixels. In the text, backslash, CR and LF are written as \\, \r and \n.
//
// Given "x y" on the command line it draws a "Continue watching" button centred there, so a
// screenshot shows what the user would see.
//
// Run as "TestPlayer.exe --close" it plays someone closing the program's hidden window instead:
// it posts WM_CLOSE to the top-level window titled "Verrimot" that is not a message box, and
// reports "closed <t> <hwnd>" and exits with 0, or with 2 if there is no such window.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include <windows.h>

namespace {

constexpr wchar_t windowClass[] = L"VerrimotTestPlayer";
constexpr UINT_PTR boxPollTimer = 1;
constexpr UINT boxPollMilliseconds = 20;

double now() {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER counter{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart / frequency.QuadPart) +
           static_cast<double>(counter.QuadPart % frequency.QuadPart) /
               static_cast<double>(frequency.QuadPart);
}

void report(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string stamp() {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", now());
    return text;
}

std::string toUtf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int wideLength = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool isButton(WPARAM message) {
    return message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_RBUTTONDOWN ||
           message == WM_RBUTTONUP;
}

const char* buttonAction(WPARAM message) {
    switch (message) {
    case WM_LBUTTONDOWN:
        return "down";
    case WM_LBUTTONDBLCLK:
        return "dblclk";
    case WM_LBUTTONUP:
        return "up";
    case WM_RBUTTONDOWN:
        return "rdown";
    default:
        return "rup";
    }
}

void reportButton(const char* source, WPARAM message, POINT at, const char* extra) {
    const char* const what = buttonAction(message);
    report(std::string(source) + " " + what + " " + stamp() + " " + std::to_string(at.x) + " " +
           std::to_string(at.y) + extra);
}

LRESULT CALLBACK mouseHook(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION && isButton(message)) {
        const auto* const event = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
        reportButton("hook", message, event->pt, (event->flags & LLMHF_INJECTED) ? " 1" : " 0");
    }
    return CallNextHookEx(nullptr, code, message, data);
}

// --- the message boxes of the program under test ---------------------------------------------

std::wstring windowText(HWND window) {
    // WM_GETTEXT reaches into the other process; GetWindowText would not for a control.
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 1000, &copied);
    return text;
}

bool hasClass(HWND window, const wchar_t* name) {
    wchar_t found[64] = {};
    GetClassNameW(window, found, static_cast<int>(std::size(found)));
    return std::wcscmp(found, name) == 0;
}

BOOL CALLBACK collectStaticText(HWND child, LPARAM into) {
    if (hasClass(child, L"Static")) {
        const std::wstring text = windowText(child);
        // The icon is a static control too, without text.
        if (!text.empty()) {
            *reinterpret_cast<std::wstring*>(into) = text;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CALLBACK collectBox(HWND window, LPARAM into) {
    if (IsWindowVisible(window) && hasClass(window, L"#32770") &&
        windowText(window) == L"Verrimot") {
        reinterpret_cast<std::set<HWND>*>(into)->insert(window);
    }
    return TRUE;
}

class BoxWatch {
public:
    void poll() {
        std::set<HWND> current;
        EnumWindows(collectBox, reinterpret_cast<LPARAM>(&current));
        for (HWND box : current) {
            if (!shown_.contains(box)) {
                std::wstring text;
                EnumChildWindows(box, collectStaticText, reinterpret_cast<LPARAM>(&text));
                report("box open " + stamp() + " " + handleText(box) + " " + escaped(toUtf8(text)));
            }
        }
        for (HWND box : shown_) {
            if (!current.contains(box)) {
                report("box closed " + stamp() + " " + handleText(box));
            }
        }
        shown_ = std::move(current);
    }

private:
    static std::string handleText(HWND box) {
        return std::to_string(reinterpret_cast<UINT_PTR>(box));
    }

    std::set<HWND> shown_;
};

BOOL CALLBACK findHiddenForm(HWND window, LPARAM into) {
    if (!hasClass(window, L"#32770") && windowText(window) == L"Verrimot") {
        *reinterpret_cast<HWND*>(into) = window;
        return FALSE;
    }
    return TRUE;
}

int closeProgramWindow() {
    HWND form = nullptr;
    EnumWindows(findHiddenForm, reinterpret_cast<LPARAM>(&form));
    if (form == nullptr) {
        report("error no Verrimot window to close");
        return 2;
    }
    PostMessageW(form, WM_CLOSE, 0, 0);
    report("closed " + stamp() + " " + std::to_string(reinterpret_cast<UINT_PTR>(form)));
    return 0;
}

// --- the window ----------------------------------------------------------------------------

struct Player {
    bool drawButton = false;
    POINT button{};
    BoxWatch boxes;
};

void paint(HWND window, const Player& player) {
    PAINTSTRUCT paintStruct;
    HDC dc = BeginPaint(window, &paintStruct);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (player.drawButton) {
        POINT centre = player.button;
        ScreenToClient(window, &centre);
        SetBkMode(dc, TRANSPARENT);
        RECT question{centre.x - 200, centre.y - 90, centre.x + 200, centre.y - 40};
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextW(dc, L"Are you still watching?", -1, &question,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        RECT face{centre.x - 130, centre.y - 28, centre.x + 130, centre.y + 28};
        FillRect(dc, &face, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetTextColor(dc, RGB(0, 0, 0));
        DrawTextW(dc, L"Continue watching", -1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(window, &paintStruct);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* const player = reinterpret_cast<Player*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        const auto* const create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(window, &at);
        reportButton("window", message, at, "");
        return 0;
    }
    case WM_TIMER:
        if (player != nullptr && wParam == boxPollTimer) {
            player->boxes.poll();
        }
        return 0;
    case WM_PAINT:
        if (player != nullptr) {
            paint(window, *player);
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class MouseHook {
public:
    explicit MouseHook(HINSTANCE instance)
        : hook_(SetWindowsHookExW(WH_MOUSE_LL, mouseHook, instance, 0)) {}
    ~MouseHook() {
        if (hook_ != nullptr) {
            UnhookWindowsHookEx(hook_);
        }
    }
    MouseHook(const MouseHook&) = delete;
    MouseHook& operator=(const MouseHook&) = delete;
    [[nodiscard]] bool installed() const { return hook_ != nullptr; }

private:
    HHOOK hook_;
};

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    // Lines end in LF, as the driver reads them, not in the CRT's CRLF.
    _setmode(_fileno(stdout), _O_BINARY);
    // Physical pixels, as Verrimot.exe sees them, whatever the display's scale.
    SetProcessDPIAware();
    if (std::strncmp(commandLine, "--close", 7) == 0) {
        return closeProgramWindow();
    }

    Player player;
    long x = 0;
    long y = 0;
    player.drawButton = std::sscanf(commandLine, "%ld %ld", &x, &y) == 2;
    player.button = {x, y};

    WNDCLASSEXW windowClassInfo{};
    windowClassInfo.cbSize = sizeof windowClassInfo;
    // As a video player's window: two presses in quick succession are a double click.
    windowClassInfo.style = CS_DBLCLKS;
    windowClassInfo.lpfnWndProc = windowProcedure;
    windowClassInfo.hInstance = instance;
    windowClassInfo.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClassInfo.lpszClassName = windowClass;
    if (RegisterClassExW(&windowClassInfo) == 0) {
        report("error cannot register the window class");
        return 1;
    }
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HWND window = CreateWindowExW(0, windowClass, L"Test player", WS_POPUP | WS_VISIBLE, 0, 0,
                                  width, height, nullptr, nullptr, instance, &player);
    if (window == nullptr) {
        report("error cannot create the window");
        return 1;
    }
    const MouseHook hook(instance);
    if (!hook.installed()) {
        report("error cannot install the mouse hook");
        return 1;
    }
    SetTimer(window, boxPollTimer, boxPollMilliseconds, nullptr);
    HDC screen = GetDC(nullptr);
    const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    report("ready " + stamp() + " " + std::to_string(width) + " " + std::to_string(height) + " " +
           std::to_string(pixelsPerInch));

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
