#include "UpdateCheck.h"

#include "Browser.h"
#include "LocalFile.h"
#include "LocalPath.h"
#include "MessageList.h"
#include "PlainText.h"
#include "ProfileIni.h"
#include "UpdateDownload.h"

#include "km/BuildConfig.h"

#include <QLibrary>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString Section = u"Kestrelmarch"_s;

} // namespace

std::optional<std::array<quint32, 4>> parseVersion(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<quint32, 4> v{};
    for (int i = 0; i < 4; ++i) {
        const QString &p = parts[i];
        // Digits only: toUInt would also take a sign or blanks.
        if (p.isEmpty() || p.size() > 9 ||
            !std::all_of(p.begin(), p.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        v[i] = p.toUInt();
    }
    return v;
}

bool IsNewerVersion(const QString &offered, const QString &own)
{
    const auto a = parseVersion(offered);
    const auto b = parseVersion(own);
    if (!a || !b)
        return false;
    return *a > *b; // the first part that differs decides
}

UpdateCheck::UpdateCheck(const MessageList &messages, const QString &appDir,
                         const QString &ownVersion, QWidget *window)
    : QObject(window), m_messages(messages), m_appDir(appDir), m_ownVersion(ownVersion),
      m_server(defaultServer()), m_downloadLibrary(defaultDownloadLibrary())
{
    if (!m_appDir.endsWith(u'/'))
        m_appDir += u'/';
    m_prompts.inform = [window](const QString &text) {
        // The beta notes break their lines with CR alone, which a box would not show.
        QString shown = text;
        shown.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
        plainMessageBox(window, QMessageBox::Information, u"Kestrelmarch"_s, shown);
    };
    m_prompts.ask = [window](const QString &title, const QString &text) {
        return plainMessageBox(window, QMessageBox::NoIcon, title, text,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    m_openInBrowser = [](const QString &url) { return Browser::open(QUrl(url)); };
}

// A download still under way ends without an answer: the window is going.
UpdateCheck::~UpdateCheck() = default;

bool UpdateCheck::busy() const
{
    return m_unloadable || (m_download && m_download->busy());
}

QString UpdateCheck::defaultDownloadLibrary()
{
    // Never a bare name, which the loader would search for: empty when there is no folder.
    const QString folder = LocalPath::programFolder();
    return folder.isEmpty() ? QString() : folder + u"libkm_updatedownload.so"_s;
}

bool UpdateCheck::loadDownload()
{
    if (m_download)
        return true;
    if (!m_downloadLibrary.startsWith(u'/'))
        return false;
    // By its full path only, never searched for; kept loaded for the program's life.
    QLibrary library(m_downloadLibrary);
    const auto create =
        reinterpret_cast<UpdateDownloadFactory>(library.resolve(KM_UPDATE_DOWNLOAD_ENTRY));
    if (!create)
        return false;
    m_download.reset(create());
    return m_download != nullptr;
}

QString UpdateCheck::defaultServer()
{
    if (qEnvironmentVariableIsSet("KESTRELMARCH_UPDATE_SERVER"))
        return qEnvironmentVariable("KESTRELMARCH_UPDATE_SERVER");
    return QString::fromUtf8(KM_UPDATE_SERVER);
}

void UpdateCheck::setServer(const QString &address)
{
    m_server = address;
    while (m_server.endsWith(u'/'))
        m_server.chop(1);
}

QString UpdateCheck::betaUrl(const QString &version) const
{
    return m_server + u"/beta/Kestrelmarch_beta_"_s + version + u".zip"_s;
}

QString UpdateCheck::betaNotes() const
{
    const QChar cr(13);
    auto m = [this](int n) { return m_messages.CustomMsg(n); };
    QString t = m(73) + cr + cr + cr + m(74) + cr + cr;
    for (int n = 75; n <= 81; ++n)
        t += m(n) + cr;
    t += cr + m(82) + u' ' + QString::fromUtf8(KM_AUTHOR_EMAIL);
    return t;
}

void UpdateCheck::start(bool manual)
{
    ManualUpdateCheck = manual; // also while a download is under way: it answers that one
    if (busy())
        return;
    const QString address = m_server + u"/version.ini"_s;
    const QUrl url(address);
    if (m_server.isEmpty() || !url.isValid() ||
        (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) {
        // No server: the build has the check switched off. Asked by hand, it cannot connect.
        if (manual)
            m_prompts.inform(m_messages.CustomMsg(68));
        return;
    }
    if (!m_deadline) {
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, [this] {
            if (!m_download || !m_download->busy())
                return;
            m_timedOut = true;
            m_download->abort(); // ends the download: downloadEnded follows
        });
    }
    m_received.clear();
    m_tooLarge = false;
    m_timedOut = false;
    if (!loadDownload()) {
        // No download library: the check fails as a download that cannot connect, after
        // the start has returned, as a real download would.
        m_unloadable = true;
        QMetaObject::invokeMethod(
            this, [this] { downloadEnded(false, 0); }, Qt::QueuedConnection);
        return;
    }
    m_deadline->start(m_deadlineMsecs);
    m_download->get(
        address, TransferTimeout,
        [this](const QByteArray &piece) {
            m_received += piece;
            if (m_received.size() > MaxReplySize) {
                m_tooLarge = true;
                m_download->abort();
            }
        },
        [this](bool ok, int status) { downloadEnded(ok, status); });
}

void UpdateCheck::downloadEnded(bool transferred, int status)
{
    m_unloadable = false;
    const bool ok = transferred && !m_tooLarge && (status == 0 || (status >= 200 && status < 300));
    m_deadline->stop();
    // No connection, an error page or an oversized answer leaves an empty file, which
    // reads as no version at all.
    writeVersionIni(ok ? m_received : QByteArray());
    m_received.clear();
    if (m_timedOut && !ManualUpdateCheck) {
        // Out of time at start-up: the user asked for nothing, so nothing is said.
        Q_EMIT finished();
        return;
    }
    HTTPGet1DoneFile();
}

void UpdateCheck::writeVersionIni(const QByteArray &content)
{
    // Written whole or not at all; a file that cannot be written reads as empty. By its
    // bytes, as the program folder's name need not be UTF-8.
    if (!LocalFile::replaceWhole(versionIniPath(), content).isEmpty())
        LocalFile::remove(versionIniPath());
}

void UpdateCheck::HTTPGet1DoneFile()
{
    const ProfileIni ini(versionIniPath());
    const QString version = ini.readString(Section, u"Version"_s, {});
    if (!parseVersion(version)) {
        // Empty, not INI text, no such key, or not four dotted numbers: the file stays.
        m_prompts.inform(m_messages.CustomMsg(68));
        Q_EMIT finished();
        return;
    }
    if (IsNewerVersion(version, m_ownVersion)) {
        const bool release = ini.readString(Section, u"Status"_s, {}) == u"release"_s;
        const QString question = m_messages.Format(release ? 69 : 70, {version});
        if (m_prompts.ask(m_messages.CustomMsg(71), question)) {
            if (!release)
                m_prompts.inform(betaNotes());
            if (!m_openInBrowser(release ? releaseUrl() : betaUrl(version)))
                m_prompts.inform(m_messages.CustomMsg(72));
        }
    } else if (ManualUpdateCheck) {
        m_prompts.inform(m_messages.CustomMsg(83));
    }
    LocalFile::remove(versionIniPath());
    Q_EMIT finished();
}
