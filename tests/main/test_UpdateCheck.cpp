// The update check: the version comparison, the answers to "version.ini" fetched from a
// loopback server made here (release, beta, equal, older, malformed, error page, refused
// connection, oversized), "Check now" during a download, and the start-up check when the
// main window is shown.
#include "AppWindows.h"
#include "MessageList.h"
#include "OptionsUnit.h"
#include "Registry.h"
#include "UpdateCheck.h"

#include "km/BuildConfig.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

// Must stay in the global namespace, where QString is declared, for googletest to find it when it
// prints a failed comparison.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace Qt::StringLiterals;

TEST(UpdateVersion, ComparedPartByPart)
{
    struct Case
    {
        const char *offered;
        const char *own;
        bool newer;
    };
    const Case cases[] = {
        {"2.0.0.458", "2.0.0.457", true},
        {"2.1.0.0", "2.0.0.457", true},
        {"2.0.0.457", "2.0.0.457", false},
        {"1.9.0.0", "2.0.0.457", false},
        {"2.0.0.300", "2.0.0.457", false},
        {"1.9.9.999", "2.0.0.457", false},
        {"10.0.0.0", "9.99.99.99", true},
        {"02.0.0.458", "2.0.0.457", true},
        {"3.0.0.0", "2.0.0.457", true},
        {"2.0.1.0", "2.0.0.999", true},
        // Not four decimal numbers: never newer.
        {"2.0.0", "2.0.0.457", false},
        {"2.0.0.458.1", "2.0.0.457", false},
        {"2.0.x.458", "2.0.0.457", false},
        {"2.0.-1.458", "2.0.0.457", false},
        {" 3.0.0.0", "2.0.0.457", false},
        {"3.0.0.0", "", false},
        {"99999999999.0.0.0", "2.0.0.457", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.offered), QString::fromLatin1(c.own)),
                  c.newer)
            << c.offered << " vs " << c.own;
    // All zeros is a valid version and must not be mistaken for a failed parse, while an empty
    // part or a sign makes the text invalid.
    EXPECT_TRUE(parseVersion(u"0.0.0.0"_s).has_value());
    EXPECT_FALSE(parseVersion(u"1..2.3"_s).has_value());
    EXPECT_FALSE(parseVersion(u"1.2.3.+4"_s).has_value());
}

namespace {

// A one-page HTTP server on the loopback interface: every request gets `status`, the
// header lines `headers` and `body`; with hold set, the answer waits until release(); with
// trickle set, the body follows one byte at each of its intervals.
class LoopbackServer : public QObject
{
public:
    QByteArray status = "200 OK";
    QByteArray headers;
    QByteArray body;
    bool hold = false;
    // With 0 the whole body goes out at once and the connection is closed.
    int trickle = 0;            // ms
    QList<QByteArray> requests; // request line and headers of each request

    LoopbackServer()
    {
        // No port is given, so the system picks a free one and several servers can run side by
        // side; address() reports it.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // Each connection collects its request in a buffer of its own, freed once the
                // header is complete.
                auto *head = new QByteArray;
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, head] {
                    *head += s->readAll();
                    // A request may arrive in several pieces; the blank line marks the end of its
                    // headers, and nothing is answered before it.
                    if (!head->contains("\r\n\r\n"))
                        return;
                    requests << *head;
                    delete head;
                    if (hold)
                        m_held << s;
                    else
                        answer(s);
                });
            }
        });
    }
    QString address() const { return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    void release()
    {
        // Cleared first, so requests that come in after the release are answered at once.
        hold = false;
        for (QTcpSocket *s : std::as_const(m_held))
            answer(s);
        m_held.clear();
    }

private:
    void answer(QTcpSocket *s)
    {
        // The length announced is that of the whole body even when it is sent byte by byte, so the
        // client keeps waiting for the rest.
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n" + headers + "Connection: close\r\n\r\n");
        if (trickle == 0) {
            s->write(body);
            s->disconnectFromHost();
            return;
        }
        // The socket owns the timer, so the sending stops when the socket is destroyed.
        auto *timer = new QTimer(s);
        // The lambda keeps its own count of bytes sent, which is why it is mutable. Once the body
        // is out the timer fires without effect and the connection stays open.
        QObject::connect(timer, &QTimer::timeout, s, [this, s, sent = qsizetype(0)]() mutable {
            if (sent < body.size())
                s->write(body.mid(sent++, 1));
        });
        timer->start(trickle);
    }

    QTcpServer m_server;
    QList<QTcpSocket *> m_held;
};

// What the check said and opened.
struct Seen
{
    QStringList informed;
    QStringList asked; // title + "|" + text
    // The addresses passed to the browser callback; no real browser is started.
    QStringList opened;
};

// Runs a real check against the loopback server, with the prompts and the browser replaced by
// callbacks that record into seen and answer as the two flags say.
class UpdateCheckTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MessageList messages;
    LoopbackServer server;
    Seen seen;
    bool answerYes = true;
    bool browserStarts = true;
    // Declared last so that it is destroyed first, while the messages, the server and the record
    // its callbacks write to still exist.
    std::unique_ptr<UpdateCheck> check;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        check = std::make_unique<UpdateCheck>(messages, dir.path(), u"2.0.0.457"_s, nullptr);
        check->setServer(server.address());
        check->setDownloadLibrary(QStringLiteral(KM_UPDATE_DOWNLOAD_LIBRARY));
        check->setPrompts({[this](const QString &t) { seen.informed << t; },
                           [this](const QString &title, const QString &t) {
                               seen.asked << title + u'|' + t;
                               return answerYes;
                           }});
        check->setBrowser([this](const QString &url) {
            seen.opened << url;
            return browserStarts;
        });
    }

    // Runs one check to its end.
    void run(bool manual)
    {
        // The spy is attached before the check starts, so an early signal cannot be missed.
        QSignalSpy done(check.get(), &UpdateCheck::finished);
        manual ? check->checkNow() : check->startupCheck();
        // A check that never ends fails here after ten seconds instead of hanging the test. The
        // assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(done.wait(10000));
        EXPECT_FALSE(check->busy());
    }
    // Tells whether the downloaded file is still in the program folder: it is removed after a
    // usable version and stays after an unusable one.
    bool iniLeft() const { return QFile::exists(dir.filePath(u"version.ini"_s)); }
    QString msg(int n) const { return messages.CustomMsg(n); }
};

} // namespace

TEST_F(UpdateCheckTest, ANewerReleaseAnsweredYesOpensTheHomePage)
{
    // The section and key are in lower case, with spaces around the equals sign and a comment line
    // above; all of this must still be understood.
    server.body = "; offered\r\n[kestrelmarch]\r\nversion = 2.0.1.0\r\nStatus=release\r\n";
    run(false);
    EXPECT_EQ(seen.asked,
              QStringList{msg(71) + u"|Version 2.0.1.0 is available! Do you want to upgrade?"_s});
    // A release leads to the server's own address, whereas a beta leads to an archive below it.
    EXPECT_EQ(seen.opened, QStringList{server.address()});
    EXPECT_TRUE(seen.informed.isEmpty());
    EXPECT_FALSE(iniLeft());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].startsWith("GET /version.ini HTTP/1.1\r\n"));
    EXPECT_TRUE(server.requests[0].contains("\r\nAccept: */*\r\n"));
}

TEST_F(UpdateCheckTest, ANewerReleaseAnsweredNoOpensNothing)
{
    server.body = "[Kestrelmarch]\r\nVersion=2.0.0.458\r\nStatus=release\r\n";
    answerYes = false;
    run(true);
    EXPECT_EQ(seen.asked.size(), 1);
    EXPECT_TRUE(seen.opened.isEmpty());
    EXPECT_TRUE(seen.informed.isEmpty());
    EXPECT_FALSE(iniLeft());
}

TEST_F(UpdateCheckTest, ABetaShowsItsNotesAndOpensItsArchive)
{
    // "Release" with a capital R and a missing Status both mean a beta.
    for (const QByteArray &status : {QByteArray("Status=Release\r\n"), QByteArray()}) {
        // Emptied for each round, because the record would otherwise still hold the prompts of the
        // round before.
        seen = {};
        server.body = "[Kestrelmarch]\r\nVersion=2.0.0.460\r\n" + status;
        run(false);
        EXPECT_EQ(
            seen.asked,
            QStringList{msg(71) +
                        u"|Version 2.0.0.460 (beta) is available! Do you want to upgrade?"_s});
        // The notes are shown as a separate information prompt, in addition to the question.
        EXPECT_EQ(seen.informed, QStringList{check->betaNotes()});
        EXPECT_EQ(seen.opened,
                  QStringList{server.address() + u"/beta/Kestrelmarch_beta_2.0.0.460.zip"_s});
        EXPECT_FALSE(iniLeft());
    }
}

TEST_F(UpdateCheckTest, TheBetaNotesBreakLinesWithCarriageReturnsAlone)
{
    // Character 13 is the carriage return.
    const QChar cr(13);
    QString expected = msg(73) + cr + cr + cr + msg(74) + cr + cr;
    for (int n = 75; n <= 81; ++n)
        expected += msg(n) + cr;
    expected += cr + msg(82) + u' ' + QString::fromUtf8(KM_AUTHOR_EMAIL);
    EXPECT_EQ(check->betaNotes(), expected);
    // The text above is built from the same message list as the notes, so a changed message would
    // go unnoticed there; this literal pins the wording itself.
    EXPECT_TRUE(check->betaNotes().startsWith(
        u"WARNING! This is a BETA release! Use it on your own risk!\r\r\rA few instructions:\r\r- "_s));
    EXPECT_FALSE(check->betaNotes().contains(u'\n'));
}

TEST_F(UpdateCheckTest, NoBrowserIsMessage72AndTheCheckEndsNormally)
{
    server.body = "[Kestrelmarch]\r\nVersion=2.1.0.0\r\nStatus=release\r\n";
    browserStarts = false;
    run(false);
    // The message takes the place of an opened page, and the check still finishes and removes its
    // file.
    EXPECT_EQ(seen.informed, QStringList{msg(72)});
    EXPECT_FALSE(iniLeft());
}

// An equal or older version answers a check by hand with message 83, while a check at start-up
// stays silent.
TEST_F(UpdateCheckTest, NotNewerIsSaidOnlyToACheckByHand)
{
    for (const char *offered : {"2.0.0.457", "1.9.9.999", "2.0.0.300"}) {
        server.body = "[Kestrelmarch]\r\nVersion=" + QByteArray(offered) + "\r\nStatus=release\r\n";
        seen = {};
        run(true);
        EXPECT_EQ(seen.informed, QStringList{msg(83)}) << offered;
        seen = {};
        run(false);
        EXPECT_TRUE(seen.informed.isEmpty()) << offered;
        EXPECT_TRUE(seen.asked.isEmpty()) << offered;
        EXPECT_FALSE(iniLeft());
    }
}

TEST_F(UpdateCheckTest, NoUsableVersionIsMessage68AndTheFileStays)
{
    const QByteArray bodies[] = {
        "",                                                             // empty answer
        "<html>maintenance</html>",                                     // not INI text
        "[Other]\r\nVersion=9.0.0.0\r\n",                               // no such section
        "[Kestrelmarch]\r\nStatus=release\r\n",                         // no version
        "[Kestrelmarch]\r\nVersion=\r\n",                               // empty version
        "[Kestrelmarch]\r\nVersion=9.0.0\r\nStatus=release\r\n",        // three parts
        "[Kestrelmarch]\r\nVersion=9.0.0.0/../../x\r\nStatus=beta\r\n", // not numbers
    };
    for (const QByteArray &body : bodies) {
        server.body = body;
        // Unlike "not newer", an unusable answer is reported in both kinds of check.
        for (bool manual : {false, true}) {
            seen = {};
            run(manual);
            EXPECT_EQ(seen.informed, QStringList{msg(68)}) << body.constData();
            EXPECT_TRUE(seen.asked.isEmpty());
            EXPECT_TRUE(seen.opened.isEmpty());
            EXPECT_TRUE(iniLeft());
        }
    }
}

TEST_F(UpdateCheckTest, AnErrorPageIsNoUpdateInformation)
{
    server.status = "404 Not Found";
    // The body alone would offer a newer release, so only the error status can keep it from being
    // used.
    server.body = "[Kestrelmarch]\r\nVersion=9.0.0.0\r\nStatus=release\r\n";
    run(false);
    EXPECT_EQ(seen.informed, QStringList{msg(68)});
    EXPECT_TRUE(seen.opened.isEmpty());
    EXPECT_TRUE(iniLeft()); // written empty
}

TEST_F(UpdateCheckTest, AnOversizedAnswerIsNoUpdateInformation)
{
    // The valid lines come first and the padding is a comment, so the answer is refused for its
    // size and not for its content. The padding alone is MaxReplySize long, which puts the total
    // above the limit.
    server.body = "[Kestrelmarch]\r\nVersion=9.0.0.0\r\nStatus=release\r\n;" +
                  QByteArray(UpdateCheck::MaxReplySize, 'x') + "\r\n";
    run(false);
    EXPECT_EQ(seen.informed, QStringList{msg(68)});
    EXPECT_TRUE(seen.opened.isEmpty());
}

TEST_F(UpdateCheckTest, ARefusedConnectionIsMessage68AtStartUpToo)
{
    // Listening and closing again yields a port that was free a moment ago, so the connection is
    // refused at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close(); // nothing listens there now
    check->setServer(u"http://127.0.0.1:%1"_s.arg(port));
    run(false);
    EXPECT_EQ(seen.informed, QStringList{msg(68)});
}

TEST_F(UpdateCheckTest, WithoutTheDownloadLibraryACheckEndsAsAFailedDownload)
{
    server.body = "[Kestrelmarch]\r\nVersion=9.0.0.0\r\nStatus=release\r\n";
    const QString inFolder = UpdateCheck::defaultDownloadLibrary();
    EXPECT_TRUE(inFolder.endsWith(u"/libkm_updatedownload.so"_s)) << qPrintable(inFolder);
    check->setDownloadLibrary(dir.filePath(u"missing/libkm_updatedownload.so"_s));
    for (bool manual : {true, false}) {
        seen = {};
        // run() is not used here because the state between the start and the end of the check has
        // to be examined too.
        QSignalSpy done(check.get(), &UpdateCheck::finished);
        manual ? check->checkNow() : check->startupCheck();
        // The failure is known at once but reported later from the event loop, so a caller never
        // gets a prompt from inside its own call.
        EXPECT_TRUE(seen.informed.isEmpty()); // not from within the start
        EXPECT_TRUE(check->busy());
        ASSERT_TRUE(done.wait(5000));
        EXPECT_FALSE(check->busy());
        EXPECT_EQ(done.count(), 1);
        EXPECT_EQ(seen.informed, QStringList{msg(68)}) << (manual ? "by hand" : "at start-up");
    }
    // Without the library no request may reach the server, not even from the check at start-up.
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateCheckTest, ACheckThatNeverEndsByItselfEndsAtTheDeadline)
{
    // A server that takes the request and stays silent, reached by a redirect to plain
    // HTTP and to HTTPS on its plain port; and one that sends a byte now and then, so the
    // download never stalls.
    LoopbackServer silent;
    // Never released, so each request to this server stays unanswered.
    silent.hold = true;
    const QByteArray silentHost = silent.address().mid(7).toLatin1();
    const QByteArray ini = "[Kestrelmarch]\r\nVersion=9.0.0.0\r\nStatus=release\r\n";
    struct Case
    {
        const char *name;
        QByteArray status, headers;
        int trickle;
    };
    const Case cases[] = {
        {"redirect, then silence", "302 Found",
         "Location: http://" + silentHost + "/version.ini\r\n", 0},
        {"redirect to https on a plain port", "302 Found",
         "Location: https://" + silentHost + "/version.ini\r\n", 0},
        {"a byte every 100 ms", "200 OK", {}, 100},
    };
    // 400 ms, far below the ten seconds that run() waits, so it is the deadline that ends these
    // checks.
    check->setDeadline(400);
    for (const Case &c : cases) {
        server.status = c.status;
        server.headers = c.headers;
        server.trickle = c.trickle;
        // The padding makes the body more than 1000 bytes long. At one byte every 100 ms it would
        // take over 100 seconds, far beyond the deadline.
        server.body = ini + QByteArray(1000, ';');
        for (bool manual : {true, false}) {
            seen = {};
            run(manual); // bounded: a check that never ends fails here
            // Passing the deadline is told only to a check by hand; a refused connection, by
            // contrast, is reported at start-up as well.
            EXPECT_EQ(seen.informed, manual ? QStringList{msg(68)} : QStringList{})
                << c.name << (manual ? " by hand" : " at start-up");
            EXPECT_TRUE(seen.asked.isEmpty()) << c.name;
        }
    }
    // After the deadline "Check now" asks the server again.
    const qsizetype asked = server.requests.size();
    server.status = "200 OK";
    server.headers.clear();
    server.trickle = 0;
    server.body = "[Kestrelmarch]\r\nVersion=2.0.0.457\r\n";
    seen = {};
    run(true);
    // Exactly one more request shows that the checks cut off before neither block a new one nor
    // repeat themselves.
    EXPECT_EQ(server.requests.size(), asked + 1);
    EXPECT_EQ(seen.informed, QStringList{msg(83)});
}

TEST_F(UpdateCheckTest, CheckNowDuringADownloadStartsNoSecondOneAndAnswersByHand)
{
    server.body = "[Kestrelmarch]\r\nVersion=2.0.0.457\r\nStatus=release\r\n";
    server.hold = true;
    QSignalSpy done(check.get(), &UpdateCheck::finished);
    check->startupCheck();
    // Once the request has arrived and its answer is held back, the download is certain to be
    // under way when "Check now" comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 5000));
    EXPECT_TRUE(check->busy());
    check->checkNow();
    server.release();
    ASSERT_TRUE(done.wait(10000));
    // Gives a second request or a second finished signal time to appear before they are counted.
    QTest::qWait(50);
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(done.count(), 1);
    // The version is not newer, which a start-up check would pass over in silence. The message
    // shows that the running check was turned into one by hand.
    EXPECT_EQ(seen.informed, QStringList{msg(83)});
}

TEST_F(UpdateCheckTest, ADownloadUnderWayWhenTheWindowGoesEndsWithoutAWord)
{
    server.hold = true;
    check->checkNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 5000));
    // Destroys the check while its answer is still held back; the answer released afterwards must
    // not reach a prompt.
    check.reset();
    server.release();
    QTest::qWait(50);
    EXPECT_TRUE(seen.informed.isEmpty());
    EXPECT_TRUE(seen.asked.isEmpty());
}

TEST_F(UpdateCheckTest, WithoutAServerTheStartUpCheckIsSilentAndCheckNowCannotConnect)
{
    check->setServer({});
    QSignalSpy done(check.get(), &UpdateCheck::finished);
    check->startupCheck();
    EXPECT_FALSE(check->busy());
    EXPECT_TRUE(seen.informed.isEmpty());
    check->checkNow();
    // No waiting is needed: the message comes from within the call, and no finished signal follows
    // because no download was started.
    EXPECT_EQ(seen.informed, QStringList{msg(68)});
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateCheckTest, TheServerAddressAndItsPages)
{
    check->setServer(u"http://updates.kestrelmarch.invalid/"_s);
    // The slash at the end of the given address is dropped, so pages can be appended without
    // doubling it.
    EXPECT_EQ(check->releaseUrl(), u"http://updates.kestrelmarch.invalid"_s);
    EXPECT_EQ(check->betaUrl(u"2.0.0.460"_s),
              u"http://updates.kestrelmarch.invalid/beta/Kestrelmarch_beta_2.0.0.460.zip"_s);
    EXPECT_EQ(check->versionIniPath(), dir.filePath(u"version.ini"_s));
}

TEST(UpdateCheckServer, TheEnvironmentNamesTheServer)
{
    // Kept so that the variable can be set back for tests that run later in the same process.
    const QByteArray saved = qgetenv("KESTRELMARCH_UPDATE_SERVER");
    qputenv("KESTRELMARCH_UPDATE_SERVER", "http://127.0.0.1:9");
    EXPECT_EQ(UpdateCheck::defaultServer(), u"http://127.0.0.1:9"_s);
    qunsetenv("KESTRELMARCH_UPDATE_SERVER");
    EXPECT_EQ(UpdateCheck::defaultServer(), QString::fromUtf8(KM_UPDATE_SERVER));
    qputenv("KESTRELMARCH_UPDATE_SERVER", saved);
}

namespace {

// Adds the real main window to the fixture. The window is given its store and its server through
// the environment, since it builds its own update check.
class MainWindowUpdateTest : public UpdateCheckTest
{
protected:
    // Initialised when the fixture is constructed, before SetUp replaces the variable.
    QByteArray savedServer = qgetenv("KESTRELMARCH_UPDATE_SERVER");

    void SetUp() override
    {
        UpdateCheckTest::SetUp();
        qputenv("KESTRELMARCH_REGISTRY", dir.filePath(u"registry.ini"_s).toUtf8());
        // Must be set before a window is created, because windows() replaces the library and the
        // prompts but not the server.
        qputenv("KESTRELMARCH_UPDATE_SERVER", server.address().toUtf8());
        // An offer older than the program, so a check at start-up says nothing and one by hand
        // gives message 83.
        server.body = "[Kestrelmarch]\r\nVersion=0.0.0.1\r\nStatus=release\r\n";
    }
    void TearDown() override { qputenv("KESTRELMARCH_UPDATE_SERVER", savedServer); }

    AppWindows windows()
    {
        TMainFrm::Startup s;
        s.appDir = dir.path();
        s.arguments = QStringList();
        AppWindows w = createWindows(s);
        w.MainFrm->updateCheck().setDownloadLibrary(QStringLiteral(KM_UPDATE_DOWNLOAD_LIBRARY));
        // The question is answered with no, so these tests cannot open a real browser, which is
        // not replaced here.
        w.MainFrm->updateCheck().setPrompts(
            {[this](const QString &t) { seen.informed << t; },
             [](const QString &, const QString &) { return false; }});
        return w;
    }

    // The main window shown with the stored OpCheckUpdate; true when it asked the server.
    bool showAsks(bool storeOff)
    {
        if (storeOff) {
            // Without a path the Registry uses the store named in the environment. The value has
            // to be stored before the window is created and shown.
            Registry reg;
            EXPECT_TRUE(reg.openKey(true));
            reg.writeBool(u"OpCheckUpdate"_s, false);
        }
        AppWindows w = windows();
        UpdateCheck &c = w.MainFrm->updateCheck();
        // The check starts as the window is shown, so the spy has to be in place first.
        QSignalSpy done(&c, &UpdateCheck::finished);
        w.MainFrm->show();
        if (storeOff) {
            // There is no signal for a check that does not happen, so a short wait gives an
            // unwanted request time to arrive.
            QTest::qWait(100);
            return !server.requests.isEmpty();
        }
        return done.wait(10000) && server.requests.size() == 1;
    }
};

} // namespace

TEST_F(MainWindowUpdateTest, ShowingTheWindowChecksWhenTheOptionIsOn)
{
    // Nothing is stored here, so this also shows that the option counts as on when it is missing.
    EXPECT_TRUE(showAsks(false));
    EXPECT_TRUE(seen.informed.isEmpty()); // up to date, asked at start-up: nothing said
}

TEST_F(MainWindowUpdateTest, ShowingTheWindowChecksNothingWhenTheOptionIsOff)
{
    EXPECT_FALSE(showAsks(true));
}

TEST_F(MainWindowUpdateTest, CheckNowInTheOptionsDialogChecksByHand)
{
    AppWindows w = windows();
    QSignalSpy done(&w.MainFrm->updateCheck(), &UpdateCheck::finished);
    // The main window is never shown, so the single request below can come only from this button.
    w.side.OptionsFrm->CheckNowBtnclick();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(seen.informed, QStringList{msg(83)});
}
