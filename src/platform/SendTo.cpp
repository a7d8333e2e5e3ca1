#include "SendTo.h"

#include "LocalPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// A string value of a desktop entry: backslash and the control characters escaped.
QString escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += "\\\\"_L1;
            break;
        case '\n':
            out += "\\n"_L1;
            break;
        case '\t':
            out += "\\t"_L1;
            break;
        case '\r':
            out += "\\r"_L1;
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A desktop entry is UTF-8 text: a program whose path holds other bytes cannot be named
// in it.
bool writablePath(const QString &path)
{
    return !path.isEmpty() && !path.contains(QChar(0)) && !LocalPath::hasRawBytes(path);
}

// The types a file manager offers the program for: the audio it checks, folders and logs.
constexpr auto MimeTypes = "audio/x-wav;audio/wav;audio/vnd.wave;audio/flac;audio/x-flac;"
                           "audio/x-ape;audio/ape;audio/x-shorten;inode/directory;"_L1;

} // namespace

QString SendTo::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

SendTo::SendTo(const QString &folder) : m_folder(folder) {}

QString SendTo::shortcutPath() const
{
    if (m_folder.isEmpty())
        return {};
    return QDir(m_folder).filePath(fileName());
}

bool SendTo::exists() const
{
    const QString path = shortcutPath();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString SendTo::execArgument(const QString &argument)
{
    // Inside double quotes the Exec rules escape these four with a backslash; "%" is
    // doubled because a single one starts a field code.
    QString quoted = u"\""_s;
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return escapeValue(quoted);
}

QString SendTo::workingFolder(const QString &program)
{
    const QString folder = QFileInfo(program).absolutePath();
    if (folder.size() > 1 && folder.endsWith(u'/'))
        return folder.chopped(1);
    return folder;
}

QString SendTo::iconPath(const QString &program)
{
    return QDir(workingFolder(program)).filePath(iconFileName());
}

QByteArray SendTo::entryText(const QString &program, const QString &description)
{
    if (!writablePath(program))
        return {};
    QString text;
    text += "[Desktop Entry]\n"_L1;
    text += "Type=Application\n"_L1;
    text += "Version=1.4\n"_L1;
    text += "Name="_L1 + escapeValue(description) + u'\n';
    // %F: every file and folder chosen in the file manager, each one argument.
    text += "Exec="_L1 + execArgument(program) + " %F\n"_L1;
    text += "Path="_L1 + escapeValue(workingFolder(program)) + u'\n';
    // A full path, so file managers show it without an icon theme of our own.
    text += "Icon="_L1 + escapeValue(iconPath(program)) + u'\n';
    text += "Terminal=false\n"_L1;
    // Offered for files, not listed among the menu's programs.
    text += "NoDisplay=true\n"_L1;
    text += "MimeType="_L1 + MimeTypes + u'\n';
    return text.toUtf8();
}

bool SendTo::create(const QString &program, const QString &description) const
{
    const QString path = shortcutPath();
    if (path.isEmpty())
        return false;
    const QByteArray text = entryText(program, description);
    if (text.isEmpty())
        return false;
    if (!QDir().mkpath(m_folder))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool SendTo::remove() const
{
    const QString path = shortcutPath();
    return !path.isEmpty() && QFileInfo(path).isFile() && QFile::remove(path);
}
