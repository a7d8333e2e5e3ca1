// Prints the program folder this program finds for itself, as bytes; exits 1 when none.
#include "LocalPath.h"

#include <cstdio>

int main()
{
    const QByteArray folder = LocalPath::encode(LocalPath::programFolder());
    if (folder.isEmpty())
        return 1;
    std::fwrite(folder.constData(), 1, size_t(folder.size()), stdout);
    return 0;
}
