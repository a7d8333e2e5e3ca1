#include "FolderScan.h"

#include "LocalPath.h"
#include "QueueEntry.h"
#include "UniqueFd.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One mask. "*.ext" with a plain ASCII ending (every mask the run builds) is tested on the
// name's bytes, so names that do not match are never decoded; anything else is a wildcard.
class Mask
{
public:
    explicit Mask(const QString &mask)
    {
        const QStringView rest = QStringView(mask).mid(1);
        const bool plainEnding = mask.startsWith(u'*') && !rest.isEmpty()
                                 && std::all_of(rest.begin(), rest.end(), [](QChar c) {
                                        return c.unicode() > 0x20 && c.unicode() < 0x7F && c != u'*'
                                               && c != u'?' && c != u'[';
                                    });
        if (plainEnding)
            m_ending = rest.toLatin1().toLower();
        else
            m_wildcard = QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                                mask, QRegularExpression::UnanchoredWildcardConversion),
                                            QRegularExpression::CaseInsensitiveOption);
    }

    bool matches(const char *name, size_t len) const
    {
        if (m_ending.isEmpty())
            return m_wildcard.match(LocalPath::decode(QByteArrayView(name, qsizetype(len))))
                .hasMatch();
        const auto n = size_t(m_ending.size());
        if (len < n)
            return false;
        const char *tail = name + len - n;
        for (size_t i = 0; i < n; ++i) {
            char c = tail[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != m_ending[qsizetype(i)])
                return false;
        }
        return true;
    }

private:
    QByteArray m_ending; // lower case, with its dot
    QRegularExpression m_wildcard;
};

// A listed name with its text and its sort key.
struct Item
{
    QByteArray bytes;
    QString text;
    QString key;
};

Item makeItem(const char *name, size_t len)
{
    Item item{QByteArray(name, qsizetype(len)), {}, {}};
    item.text = LocalPath::decode(item.bytes);
    // The listing order of the file systems the program was made for: every UTF-16 unit
    // mapped to upper case one to one, then compared as numbers.
    item.key = item.text;
    for (QChar &c : item.key)
        c = QChar(QChar::toUpper(c.unicode()));
    return item;
}

bool itemBefore(const Item &a, const Item &b)
{
    if (const int c = QStringView(a.key).compare(QStringView(b.key)))
        return c < 0;
    return a.bytes < b.bytes;
}

} // namespace

struct FolderScan::Walk
{
    const FolderScan &scan;
    std::vector<Mask> masks;
    QStringList &found;
    QString failure;
    // Every folder searched so far, by device and inode: a link back into one of them
    // (or to any folder already searched) is not searched again.
    std::set<std::pair<dev_t, ino_t>> searched;

    bool fail(const QString &path, int err)
    {
        failure = LocalPath::display(path) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
        return false;
    }

    bool matches(const char *name, size_t len) const
    {
        return std::any_of(masks.begin(), masks.end(),
                           [&](const Mask &m) { return m.matches(name, len); });
    }

    // Searches the open folder fd, whose text (with its trailing "/") is path.
    bool folder(int fd, const QString &path, int depth)
    {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return fail(path, errno);
        if (!searched.insert({st.st_dev, st.st_ino}).second)
            return true;

        const bool descend = scan.m_subDirs && depth < MaxDepth;
        std::vector<Item> files;
        std::vector<Item> dirs;
        {
            // The listing gets its own descriptor: closedir closes it, fd stays open for
            // the sub-folders.
            const int listFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
            if (!dir) {
                const int err = errno;
                if (listFd >= 0)
                    ::close(listFd);
                return fail(path, err);
            }
            for (;;) {
                if (scan.stopped()) {
                    ::closedir(dir);
                    failure = QStringLiteral("stopped");
                    return false;
                }
                errno = 0;
                const dirent *e = ::readdir(dir);
                if (!e) {
                    const int err = errno;
                    ::closedir(dir);
                    if (err != 0)
                        return fail(path, err);
                    break;
                }
                const char *name = e->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                bool isFile = e->d_type == DT_REG;
                bool isDir = e->d_type == DT_DIR;
                if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                    // Links count as what they lead to; broken ones are nothing at all.
                    struct stat target;
                    if (::fstatat(fd, name, &target, 0) == 0) {
                        isFile = S_ISREG(target.st_mode);
                        isDir = S_ISDIR(target.st_mode);
                    }
                }
                const size_t len = std::strlen(name);
                if (isFile && matches(name, len))
                    files.push_back(makeItem(name, len));
                else if (isDir && descend)
                    dirs.push_back(makeItem(name, len));
            }
        }

        std::sort(files.begin(), files.end(), itemBefore);
        for (const Item &f : files)
            found.append(path + f.text);
        files.clear();
        files.shrink_to_fit();

        std::sort(dirs.begin(), dirs.end(), itemBefore);
        for (const Item &d : dirs) {
            if (scan.stopped()) {
                failure = QStringLiteral("stopped");
                return false;
            }
            const QString subPath = path + d.text + u'/';
            const UniqueFd sub(::openat(fd, d.bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (sub.get() < 0) {
                if (errno == EACCES || errno == EPERM)
                    continue; // no access rights: counts as empty
                return fail(subPath, errno);
            }
            if (!folder(sub.get(), subPath, depth + 1))
                return false;
        }
        return true;
    }
};

FolderScan::FolderScan(QStringList masks, bool subDirs) : m_masks(std::move(masks)), m_subDirs(subDirs)
{
}

bool FolderScan::search(const QString &folder, QStringList &found)
{
    found.clear();
    m_failure.clear();
    Walk walk{*this, {}, found, {}, {}};
    walk.masks.reserve(size_t(m_masks.size()));
    for (const QString &m : m_masks)
        walk.masks.emplace_back(m);

    const QString path = folder.endsWith(u'/') ? folder : folder + u'/';
    bool ok = false;
    if (stopped()) {
        walk.failure = QStringLiteral("stopped");
    } else {
        const UniqueFd fd(::open(LocalPath::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() >= 0)
            ok = walk.folder(fd.get(), path, 0);
        else if (errno == EACCES || errno == EPERM)
            ok = true; // no access rights: counts as empty
        else
            walk.fail(path, errno);
    }
    if (!ok) {
        m_failure = walk.failure;
        found.clear();
    }
    return ok;
}

qint64 FileSizeOf(const QString &path)
{
    struct stat st;
    if (::stat(LocalPath::encode(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_size);
}

QStringList applySmallestFileRule(const QStringList &files)
{
    QStringList kept;
    qsizetype i = 0;
    while (i < files.size()) {
        const QString folder = entryFolderPart(files.at(i));
        qsizetype best = i;
        qint64 bestSize = FileSizeOf(files.at(i));
        qsizetype j = i + 1;
        for (; j < files.size() && entryFolderPart(files.at(j)) == folder; ++j) {
            const qint64 size = FileSizeOf(files.at(j));
            if (bestSize > size) {
                best = j;
                bestSize = size;
            }
        }
        kept.append(files.at(best));
        i = j;
    }
    return kept;
}
