// Test aid under Wine: writes the window class of the top-level window whose
// title is argv[1] into the file argv[2] (empty when there is none), so that
// a test can tell Windows' own file dialog (class "#32770") from Qt's.
// Windows only.
#include <cstdio>

#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    char name[256] = "";
    if (HWND window = FindWindowA(nullptr, argv[1]))
        GetClassNameA(window, name, sizeof name);
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out)
        return 1;
    std::fputs(name, out);
    return std::fclose(out) == 0 ? 0 : 1;
}
