// Holds the desktop of a Wine session for the Windows tests' runs.
//
// Wine makes a session's desktop when the first program asks for it: it
// starts its desktop process, which loads the display driver for the
// session, and waits 10 s for it. A program whose desktop is not up by
// then, or came up without a display driver (seen on a busy machine: the
// desktop process's X connection failed), gets no window: CreateWindow
// fails. And once the last program on it has ended, Wine closes the
// desktop a second later, so each run would start it cold again, or meet
// one that is closing.
//
// This asks for the desktop until it is there, puts a hidden window on it
// (it fails where the desktop has no display driver), writes "desktop
// ready" and then stays, a user of the desktop, until the session ends it. The programs under test then start on a desktop that is
// up, as on Windows. Nothing here is shown: the window is never made
// visible, and it ignores WM_CLOSE (the session's end kills the process).
#include <windows.h>

#include <cstdio>

namespace {

LRESULT CALLBACK holdingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main()
{
    // A desktop Wine could not start in time is asked for again: the
    // caller bounds the wait.
    unsigned attempts = 1;
    while (GetDesktopWindow() == nullptr) {
        Sleep(250);
        ++attempts;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = holdingProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "invite_wine_desktop";
    if (RegisterClassA(&windowClass) == 0) {
        std::fprintf(stderr, "wine_desktop: RegisterClass failed, error %lu\n", GetLastError());
        return 1;
    }
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance,
                                  nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "wine_desktop: CreateWindow failed on the desktop, error %lu\n", GetLastError());
        return 1;
    }
    std::printf("desktop ready (asked %u time%s)\n", attempts, attempts == 1 ? "" : "s");
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
