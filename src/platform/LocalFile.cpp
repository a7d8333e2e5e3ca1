/*
 * Reads, writes, tests and lists files by path through POSIX calls, with LocalPath turning names
 * to bytes and back. Both reads go through WholeFile and are translated in one place, so a missing
 * file stays distinct from one that cannot be read. The two writes return an empty text on success
 * and the reason otherwise: one overwrites the file itself, the other fills a side file and
 * renames it over the target. Both listings share one folder walk that classifies the entries.
 */
#include "LocalFile.h"

#include "LocalPath.h"
#include "UniqueFd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace LocalFile {

namespace {

Read fromResult(const QString &path, WholeFile::Result &&result, qint64 maxBytes)
{
    Read read;
    read.startLeftOut = result.startLeftOut;
    switch (result.outcome) {
    case WholeFile::Outcome::Read:
        read.bytes = QByteArray(result.bytes.data(), qsizetype(result.bytes.size()));
        break;
    case WholeFile::Outcome::Missing:
        read.missing = true;
        break;
    // Every outcome other than read or missing ends up here as an error text, so a new one is
    // reported rather than taken for an empty file.
    default:
        read.error = u"Cannot read \"%1\": %2"_s.arg(
            LocalPath::display(path),
            QString::fromLocal8Bit(WholeFile::reason(result, maxBytes)));
    }
    return read;
}

} // namespace

Read readWhole(const QString &path, qint64 maxBytes)
{
    return fromResult(path, WholeFile::read(LocalPath::encode(path).constData(), maxBytes),
                      maxBytes);
}

Read readTail(const QString &path, qint64 maxBytes)
{
    return fromResult(path, WholeFile::readTail(LocalPath::encode(path).constData(), maxBytes),
                      maxBytes);
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::stat(LocalPath::encode(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// The default argument is evaluated at the call, so call this before anything else can change
// errno.
QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, QByteArrayView bytes)
{
    // A write may take only part: of 10 bytes it takes 4, and the next call starts at offset 4
    // with 6 left. Empty input succeeds without a write.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString writeInPlace(const QString &path, QByteArrayView bytes)
{
    // Non-blocking, so a FIFO of that name cannot hang the write; only a regular file.
    const UniqueFd fd(::open(LocalPath::encode(path).constData(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                             0666));
    if (fd.get() < 0)
        return systemError();
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return u"it is not a regular file"_s;
    if (!writeAll(fd.get(), bytes))
        return systemError();
    return {};
}

QString replaceWhole(const QString &path, QByteArrayView bytes)
{
    QByteArray target = LocalPath::encode(path);
    struct stat st;
    // A link is resolved first, because rename would otherwise replace the link itself and leave
    // the file behind it unchanged.
    if (::lstat(target.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = ::realpath(target.constData(), nullptr)) {
            target = real;
            ::free(real);
        }
    }
    const bool existed = ::stat(target.constData(), &st) == 0;
    // Rename needs rights on the folder, not on the file, so without this check a write-protected
    // file would be replaced.
    if (existed && ::access(target.constData(), W_OK) != 0)
        return systemError();
    QByteArray side;
    int raw = -1;
    for (int i = 0; raw < 0 && i < 100; ++i) {
        // The side file sits next to the target because rename works only within one file system.
        // For "/a/b" and process 70 the first name is "/a/b.km-70-0"; a name already taken moves
        // on to "-1".
        side = target + ".km-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(i);
        raw = ::open(side.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST)
            return systemError();
    }
    if (raw < 0)
        return systemError(EEXIST);
    const UniqueFd fd(raw);
    // The order matters: the data is on disk and the old permission bits are set before the name
    // switches, so readers see either the old content or the complete new one. The mask drops the
    // file type: 0100640 becomes 0640.
    const bool written = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 &&
                         (!existed || ::fchmod(fd.get(), st.st_mode & 07777) == 0) &&
                         ::rename(side.constData(), target.constData()) == 0;
    if (written)
        return {};
    // Saved because unlink may overwrite errno.
    const int error = errno;
    ::unlink(side.constData());
    return systemError(error);
}

// A file that is already gone counts as removed; a link is removed itself, not its target.
bool remove(const QString &path)
{
    return ::unlink(LocalPath::encode(path).constData()) == 0 || errno == ENOENT;
}

// True for a dangling link too, since the link is not followed.
bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(LocalPath::encode(path).constData(), &st) == 0;
}

bool isFolder(const QString &path)
{
    struct stat st;
    return ::stat(LocalPath::encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeFolder(const QString &path)
{
    return ::mkdir(LocalPath::encode(path).constData(), 0777) == 0;
}

namespace {

// Each entry of one folder with whether it is a regular file or a folder (links to regular
// files count as files; links to folders as neither).
template <typename Visit> bool forEachEntry(const QString &folder, Visit visit)
{
    const QByteArray native = LocalPath::encode(folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return false;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == QByteArrayView(".") || name == QByteArrayView(".."))
            continue;
        const QString path = prefix + LocalPath::decode(name);
        struct stat st;
        const QByteArray bytes = LocalPath::encode(path);
        if (::lstat(bytes.constData(), &st) != 0)
            continue;
        // Kept now because the stat below overwrites st with the target's data; dangling links are
        // skipped there.
        const bool link = S_ISLNK(st.st_mode);
        if (link && ::stat(bytes.constData(), &st) != 0)
            continue;
        visit(path, LocalPath::decode(name), S_ISREG(st.st_mode), !link && S_ISDIR(st.st_mode));
    }
    ::closedir(dir);
    return true;
}

// Links to folders arrive with both flags false, so the recursion cannot loop through them. A
// subfolder that cannot be opened adds nothing.
void collectUnder(const QString &folder, const QString &suffix, QStringList &found)
{
    forEachEntry(folder, [&](const QString &path, const QString &name, bool file, bool dir) {
        if (file && name.endsWith(suffix, Qt::CaseInsensitive))
            found.append(path);
        else if (dir)
            collectUnder(path, suffix, found);
    });
}

} // namespace

std::optional<QStringList> regularFilesIn(const QString &folder)
{
    QStringList names;
    if (!forEachEntry(folder, [&](const QString &, const QString &name, bool file, bool) {
            if (file)
                names.append(name);
        }))
        return std::nullopt;
    names.sort();
    return names;
}

std::optional<QStringList> regularFilesUnder(const QString &root, const QString &suffix)
{
    // Checked up front because collectUnder reports no failure; otherwise an unreadable root would
    // look like an empty one.
    if (::access(LocalPath::encode(root).constData(), R_OK | X_OK) != 0 || !isFolder(root))
        return std::nullopt;
    QStringList found;
    collectUnder(root, suffix, found);
    return found;
}

bool canOpenForReading(const QString &path)
{
    // Tested before opening, so a device or FIFO is not opened, and again on the descriptor, since
    // the path may have changed in between.
    if (!isRegularFile(path))
        return false;
    const UniqueFd fd(
        ::open(LocalPath::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    return fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace LocalFile
