#include "UpdateCheck.h"

#include "Browser.h"
#include "LocalFile.h"
#include "MessageList.h"
#include "PlainText.h"
#include "ProfileIni.h"

#include "km/BuildConfig.h"

#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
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
      m_server(defaultServer())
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

UpdateCheck::~UpdateCheck()
{
    // A download still under way ends without an answer: the window is going.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

bool UpdateCheck::busy() const
{
    return m_reply != nullptr;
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
    const QUrl url(m_server + u"/version.ini"_s);
    if (m_server.isEmpty() || !url.isValid() ||
        (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) {
        // No server: the build has the check switched off. Asked by hand, it cannot connect.
        if (manual)
            m_prompts.inform(m_messages.CustomMsg(68));
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "*/*");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(TransferTimeout);
    if (!m_network) {
        // Made at the first check: most starts of the program never need it.
        m_network = new QNetworkAccessManager(this);
        m_network->setCache(nullptr); // every check asks the server
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, [this] {
            if (!m_reply)
                return;
            m_timedOut = true;
            m_reply->abort(); // ends the reply: downloadEnded follows
        });
    }
    m_received.clear();
    m_tooLarge = false;
    m_timedOut = false;
    m_reply = m_network->get(request);
    m_deadline->start(m_deadlineMsecs);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        m_received += m_reply->readAll();
        if (m_received.size() > MaxReplySize) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpdateCheck::downloadEnded);
}

void UpdateCheck::downloadEnded()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_received += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && !m_tooLarge &&
                    (status == 0 || (status >= 200 && status < 300));
    reply->deleteLater();
    m_reply = nullptr;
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
