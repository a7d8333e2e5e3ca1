#include "WholeFile.h"

#include "UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

namespace {

Result failed(Outcome outcome, int error = 0)
{
    Result r;
    r.outcome = outcome;
    r.error = error;
    return r;
}

// Opens a regular file without blocking: the type is asked before the open, so a FIFO or a
// device is never opened, and again of the open file, in case the name changed between.
bool isMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

Result openRegular(const char *path, int &fd, std::int64_t &size)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return failed(isMissing(errno) ? Outcome::Missing : Outcome::Failed, errno);
    if (!S_ISREG(st.st_mode))
        return failed(Outcome::NotRegular);
    fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(isMissing(errno) ? Outcome::Missing : Outcome::Failed, errno);
    if (::fstat(fd, &st) != 0)
        return failed(Outcome::Failed, errno);
    if (!S_ISREG(st.st_mode))
        return failed(Outcome::NotRegular);
    size = st.st_size;
    Result r;
    r.outcome = Outcome::Read;
    return r;
}

// Reads up to limit bytes into out; the count read, or -1 with errno set. The buffer grows
// by what the file is expected to hold (one byte more, to see its end at once) and then
// doubles, never by the limit itself: a short file costs no large zeroed buffer.
std::int64_t readUpTo(int fd, std::string &out, std::int64_t limit, std::int64_t expected)
{
    std::int64_t total = 0;
    while (total < limit) {
        const std::int64_t step = std::max({expected - total + 1, total, std::int64_t(4096)});
        const std::int64_t want = std::min({limit - total, step, std::int64_t(1) << 20});
        out.resize(static_cast<size_t>(total + want));
        const ssize_t got = ::read(fd, out.data() + total, static_cast<size_t>(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    out.resize(static_cast<size_t>(total));
    return total;
}

std::string sizeText(std::int64_t bytes)
{
    constexpr std::int64_t KiB = 1024, MiB = 1024 * 1024;
    if (bytes >= MiB && bytes % MiB == 0)
        return std::to_string(bytes / MiB) + " MiB";
    if (bytes >= KiB && bytes % KiB == 0)
        return std::to_string(bytes / KiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// The whole file, or with tail its last maxBytes.
Result readBounded(const char *path, std::int64_t maxBytes, bool tail)
{
    int raw = -1;
    std::int64_t size = 0;
    Result r = openRegular(path, raw, size);
    const UniqueFd fd(raw);
    if (r.outcome != Outcome::Read)
        return r;
    if (size > maxBytes) {
        if (!tail)
            return failed(Outcome::TooLarge);
        if (::lseek(fd.get(), size - maxBytes, SEEK_SET) < 0)
            return failed(Outcome::Failed, errno);
        r.startLeftOut = true;
    }
    // A whole read takes one byte past the cap, which tells a file that grew since fstat;
    // a tail stops at the cap.
    const std::int64_t expected = std::min(size, maxBytes);
    r.bytes.reserve(static_cast<size_t>(expected + 1));
    const std::int64_t got =
        readUpTo(fd.get(), r.bytes, tail ? maxBytes : maxBytes + 1, expected);
    if (got < 0)
        return failed(Outcome::Failed, errno);
    if (got > maxBytes)
        return failed(Outcome::TooLarge);
    return r;
}

} // namespace

Result read(const char *path, std::int64_t maxBytes)
{
    return readBounded(path, maxBytes, false);
}

Result readTail(const char *path, std::int64_t maxBytes)
{
    return readBounded(path, maxBytes, true);
}

std::string reason(const Result &result, std::int64_t maxBytes)
{
    switch (result.outcome) {
    case Outcome::Read:
        return {};
    case Outcome::Missing:
        return "it does not exist";
    case Outcome::NotRegular:
        return "it is not a regular file";
    case Outcome::TooLarge:
        return "it is larger than " + sizeText(maxBytes);
    case Outcome::Failed:
        break;
    }
    return result.error ? std::strerror(result.error) : "it cannot be read";
}

} // namespace WholeFile
