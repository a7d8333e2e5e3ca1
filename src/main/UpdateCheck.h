#pragma once
// The update check: downloads "version.ini" from the maker's server into the program
// folder, compares the version offered there with the program's own and, when it is newer,
// offers the release page or the beta archive in the web browser. The file is data only:
// its version must be four dotted decimal numbers, or the check reports a failed download.
// Only a check started by hand ("Check now") says that no newer version exists.

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class MessageList;
class QTimer;
class UpdateDownload;
class QWidget;

// A version of four decimal numbers, major to build; nothing for any other text.
std::optional<std::array<quint32, 4>> parseVersion(const QString &text);
// True when offered is newer than own; false when either is not four decimal numbers.
bool IsNewerVersion(const QString &offered, const QString &own);

class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    // The most a reply may hold; "version.ini" is a few lines, and a larger answer is no
    // update information.
    static constexpr qint64 MaxReplySize = 64 * 1024;
    static constexpr int TransferTimeout = 30000; // ms without progress ends the download
    // ms from the request to the end of the answer, redirects included: a server that
    // sends a byte now and then, or one redirected to that stays silent, never counts as
    // stalled, and the check must still end.
    static constexpr int Deadline = 60000;

    // The user's answers and notices; message boxes over the main window unless replaced.
    struct Prompts
    {
        std::function<void(const QString &text)> inform;                    // OK box
        std::function<bool(const QString &title, const QString &text)> ask; // Yes / No
    };

    // messages: the main window's list, which a language change replaces in place.
    // appDir ends with "/"; ownVersion is VersionDotted.
    UpdateCheck(const MessageList &messages, const QString &appDir, const QString &ownVersion,
                QWidget *window);
    ~UpdateCheck() override;

    // KESTRELMARCH_UPDATE_SERVER when it is set (empty too), else the build's server.
    static QString defaultServer();
    // Scheme and host without a trailing "/"; empty switches the check off.
    void setServer(const QString &address);
    QString server() const { return m_server; }
    void setPrompts(Prompts prompts) { m_prompts = std::move(prompts); }
    // The overall limit of one check, Deadline unless a test sets a shorter one.
    void setDeadline(int msecs) { m_deadlineMsecs = msecs; }
    // The download library, libkm_updatedownload.so in the folder of the running program
    // unless a test names another; loaded at the first check. Without it a check ends as a
    // failed download.
    static QString defaultDownloadLibrary();
    void setDownloadLibrary(const QString &path) { m_downloadLibrary = path; }
    // Opens an address in the web browser; false when none can be started.
    void setBrowser(std::function<bool(const QString &url)> open)
    {
        m_openInBrowser = std::move(open);
    }

    // The check when the main window is shown (OpCheckUpdate): silent when up to date,
    // and nothing at all when no server is set.
    void startupCheck() { start(false); }
    // A download is under way: a further start only changes ManualUpdateCheck.
    bool busy() const;

    QString versionIniPath() const { return m_appDir + QStringLiteral("version.ini"); }
    QString releaseUrl() const { return m_server; }
    QString betaUrl(const QString &version) const;
    // The text shown before the beta archive opens.
    QString betaNotes() const;

    bool ManualUpdateCheck = false;

public Q_SLOTS:
    // The options dialog's "Check now".
    void checkNow() { start(true); }
    // Reads the program folder's "version.ini" and answers it; deletes the file at the
    // end, except after a failed download (message 68). A check that reaches the deadline
    // ends as a failed connection: message 68 by hand, nothing at start-up.
    void HTTPGet1DoneFile();

Q_SIGNALS:
    // The done handler has ended (every started check ends with exactly one).
    void finished();

private:
    void start(bool manual);
    bool loadDownload();
    void downloadEnded(bool ok, int status);
    void writeVersionIni(const QByteArray &content);

    const MessageList &m_messages;
    QString m_appDir;
    QString m_ownVersion;
    QString m_server;
    Prompts m_prompts;
    std::function<bool(const QString &)> m_openInBrowser;
    QString m_downloadLibrary;
    std::unique_ptr<UpdateDownload> m_download;
    bool m_unloadable = false; // the library could not be loaded: the check is ending
    QByteArray m_received;
    bool m_tooLarge = false;
    QTimer *m_deadline = nullptr;
    int m_deadlineMsecs = Deadline;
    bool m_timedOut = false;
};
