// The child of the runner benchmark: prints the given number of megabytes of short lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    const long long total = (argc > 1 ? std::atoll(argv[1]) : 50) * 1024 * 1024;
    static char block[65536];
    const char *line = "progress line 0123456789\r\n";
    const size_t n = std::strlen(line);
    size_t used = 0;
    while (used + n <= sizeof block) {
        std::memcpy(block + used, line, n);
        used += n;
    }
    for (long long written = 0; written < total; written += (long long)used)
        std::fwrite(block, 1, used, stdout);
    return 0;
}
