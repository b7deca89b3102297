// Placeholder until the window is built.
#include <cstdio>

int main()
{
    std::puts("Strevane: the editor's window is not built yet.");
    return 0;
}
