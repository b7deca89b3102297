// Test program under Wine: plays Windows at a logout for the shown window
// whose title begins with argv[1]. "query" sends it WM_QUERYENDSESSION and
// prints the answer, 1 (the session may end) or 0 (keep it); "end" sends
// WM_ENDSESSION with the session ending; "kept" sends WM_ENDSESSION with the
// session going on, as Windows does after a program has asked to keep it.
// Each waits for the answer, as Windows does. "reason" prints why the window
// holds the session's end up (ShutdownBlockReasonQuery), or nothing. It
// prints "no window" and fails when there is none. Windows only.
#include <cstdio>
#include <cstring>

#include <windows.h>

namespace {

struct Search {
    const char* prefix;
    HWND found = nullptr;
};

BOOL CALLBACK Look(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    if (IsWindowVisible(window)
        && std::strncmp(title, search->prefix, std::strlen(search->prefix)) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    Search search { argv[1] };
    EnumWindows(Look, reinterpret_cast<LPARAM>(&search));
    if (!search.found) {
        std::puts("no window");
        return 1;
    }
    const char* what = argv[2];
    if (std::strcmp(what, "query") == 0) {
        const LRESULT answer = SendMessageA(search.found, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        std::printf("%d\n", answer ? 1 : 0);
    } else if (std::strcmp(what, "end") == 0 || std::strcmp(what, "kept") == 0) {
        const WPARAM ending = std::strcmp(what, "end") == 0;
        SendMessageA(search.found, WM_ENDSESSION, ending, ENDSESSION_LOGOFF);
        std::puts("sent");
    } else if (std::strcmp(what, "reason") == 0) {
        wchar_t reason[512] = L"";
        DWORD length = 512;
        if (ShutdownBlockReasonQuery(search.found, reason, &length)) {
            char text[1024] = "";
            WideCharToMultiByte(CP_UTF8, 0, reason, -1, text, sizeof text, nullptr, nullptr);
            std::puts(text);
        } else {
            std::puts("");
        }
    } else {
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
