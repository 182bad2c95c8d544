// Entry point of Verrimot.exe.
//
// Implemented:
//  [X] One Verrimot per Windows session: the claim taken before anything else; a second start
//      says that one runs, and ends.
//  [X] The form's window class, with the program's icon (resource 1) large and small.
//  [X] Form1 created, its load event raised at the event boundary.
//  [X] The message loop, until WM_QUIT (the form's window destroyed) ends the program.
// Not implemented:
//  [ ] the command line: Verrimot.exe takes none and ignores what it is given.
#include "form/Form1.h"
#include "platform/platform.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_desktop_claim.h"

#include <optional>

#include <windows.h>

namespace {

// The registration of the form's window class, undone when the program leaves WinMain.
class FormWindowClass {
public:
    explicit FormWindowClass(HINSTANCE instance)
        : instance_(instance) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = win32::formWindowProcedure;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        windowClass.hIconSm = static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                       GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = win32::formWindowClass;
        if (RegisterClassExW(&windowClass) == 0) {
            throw platform::RuntimeError("Cannot register the form's window class");
        }
    }
    ~FormWindowClass() { UnregisterClassW(win32::formWindowClass, instance_); }
    FormWindowClass(const FormWindowClass&) = delete;
    FormWindowClass& operator=(const FormWindowClass&) = delete;
    FormWindowClass(FormWindowClass&&) = delete;
    FormWindowClass& operator=(FormWindowClass&&) = delete;

private:
    HINSTANCE instance_;
};

int runMessageLoop() {
    MSG message{};
    BOOL received = FALSE;
    while ((received = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return received == 0 ? static_cast<int>(message.wParam) : 1;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    win32::backend().instance = instance;
    // Held until the process ends.
    const win32::DesktopClaim claim = win32::claimDesktop();

    // Declared before the form, so that the form's window is gone before its class is.
    std::optional<FormWindowClass> windowClass;
    std::optional<Form1> form;
    platform::raiseEvent([&] {
        windowClass.emplace(instance);
        form.emplace();
    });
    platform::raiseEvent([&] { form->Form_Load(); });
    return runMessageLoop();
}
