// Holds a file open for the tests as another program would, sharing nothing.
// Writes one byte once it holds the file and lets go when its standard input
// ends.
// Usage: test_hold_open FILE
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    const HANDLE file
        = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD done = 0;
    char byte = 'h';
    if (!WriteFile(out, &byte, 1, &done, nullptr))
        return 1;
    while (ReadFile(in, &byte, 1, &done, nullptr) && done == 1) { }
    CloseHandle(file);
    return 0;
}
