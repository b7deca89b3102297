// A stand-in opener for the Windows web page tests: appends how many
// arguments followed the record file, then each of them, one a line, to the
// record file (its first argument).
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::FILE* record = std::fopen(argv[1], "ab");
    if (!record)
        return 1;
    std::fprintf(record, "%d\n", argc - 2);
    for (int i = 2; i < argc; ++i)
        std::fprintf(record, "%s\n", argv[i]);
    return std::fclose(record) == 0 ? 0 : 1;
}
