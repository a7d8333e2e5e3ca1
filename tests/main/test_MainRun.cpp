// START in the main window: the run shows itself in the window's components, a second click
// aborts it, and a modal About box opened during a wait holds the run until it closes.
#include "../engine/EngineTestSupport.h"

#include "AboutUnit.h"
#include "LogLines.h"
#include "MainComponents.h"
#include "MainRunHost.h"
#include "MainUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

class MainRun : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString app;

    std::unique_ptr<TMainFrm> window(const QByteArray &analyzer)
    {
        app = makeProgramFolder(dir.path(), analyzer);
        TMainFrm::Startup s;
        s.appDir = app;
        s.arguments = QStringList();
        return std::make_unique<TMainFrm>(s);
    }
    static QStringList lines(const LogLines *log) { return log->lines(); }
    static QStringList lines(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
};

} // namespace

TEST_F(MainRun, StartChecksTheQueueAndRestoresTheWindow)
{
    auto w = window("echo 'This track looks like MPEG with probability 91%'\n");
    const QString song = dir.filePath(u"song.wav"_s);
    makeWav(song, 0.1);
    w->queue.append(u"song.wav"_s, song);
    w->StartBtn->click();

    ASSERT_EQ(w->SumList->count(), 1);
    EXPECT_EQ(w->SumList->item(0)->text(), u"song.wav: MPEG (91%)"_s);
    EXPECT_EQ(w->SumList->item(0)->background().color(), QColor(252, 255, 138));
    EXPECT_TRUE(lines(w->List).contains(u"  Conclusion: this track is MPEG with probability 91%"_s));
    EXPECT_EQ(w->StartBtn->text(), u"START"_s);
    for (QWidget *c : {static_cast<QWidget *>(w->StartBtn), static_cast<QWidget *>(w->SelectBtn),
                       static_cast<QWidget *>(w->VerifyBtn), static_cast<QWidget *>(w->ExitBtn)})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(w->acceptDrops());
    EXPECT_TRUE(w->PB->isHidden());
    EXPECT_TRUE(w->WaitingPB->isHidden());
    EXPECT_TRUE(w->TimerLabel->text().isEmpty());
    EXPECT_EQ(w->queue.count(), 0);
    EXPECT_TRUE(QFile::exists(app + u"results.log"_s)); // the real log writer
}

TEST_F(MainRun, SecondClickAbortsAndAboutHoldsTheRun)
{
    auto w = window("exec sleep 30\n");
    TAboutFrm about(w.get());
    TMainFrm::SideWindows side;
    side.AboutFrm = &about;
    w->setSideWindows(side);
    const QString song = dir.filePath(u"song.wav"_s);
    makeWav(song, 0.1);
    w->queue.append(u"song.wav"_s, song);

    bool controlsOffDuringRun = false, busyDuringWait = false;
    QStringList logDuringWait;
    QElapsedTimer t;
    qint64 aboutClosedAt = -1;
    QTimer::singleShot(200, qApp, [&] {
        controlsOffDuringRun = !w->SelectBtn->isEnabled() && w->StartBtn->isEnabled() &&
                               w->StartBtn->text() == u"ABORT"_s && !w->acceptDrops();
        busyDuringWait = !w->WaitingPB->isHidden() && w->WaitingPB->maximum() == 0;
        logDuringWait = lines(w->List);
        w->StartBtn->click(); // the abort request
        w->AboutBtn->click(); // modal: holds the run until it closes
    });
    QTimer::singleShot(1200, qApp, [&] {
        aboutClosedAt = t.elapsed();
        about.close();
    });
    t.start();
    w->StartBtn->click();
    const qint64 ended = t.elapsed();

    EXPECT_TRUE(controlsOffDuringRun);
    EXPECT_TRUE(busyDuringWait);
    // The lines written before the wait are in the list while the analyzer runs.
    EXPECT_EQ(logDuringWait.filter(u"Currently processing: "_s).size(), 1)
        << logDuringWait.join(u'\n').toStdString();
    EXPECT_GE(aboutClosedAt, 0);
    EXPECT_GE(ended, aboutClosedAt); // the run went on only once the About box was closed
    EXPECT_LT(ended, 6000);
    const QStringList log = lines(w->List);
    EXPECT_TRUE(log.contains(u"Killing the process..."_s));
    EXPECT_TRUE(log.contains(u"Process aborted!"_s));
    EXPECT_EQ(w->StartBtn->text(), u"START"_s);
    EXPECT_TRUE(w->StartBtn->isEnabled());
    EXPECT_EQ(w->queue.QueuePaths(), QStringList{song});
    EXPECT_EQ(w->queue.QueueList(), QStringList{u"song.wav"_s});
}

TEST_F(MainRun, ResultsListLinesTakeTheWidthOfTheWidest)
{
    // With uniform item sizes the list sizes every line, and so its sideways scrolling, after
    // one line; each line must report the widest line's width, or the album line is cut.
    auto w = window("");
    MainRunHost host(*w);
    host.clearResults(); // as every run begins
    host.addResult(u"g1.wav: CDDA (100%)"_s, ItemKind::CDDA);
    const QString album = u"Summary (album): 66.67% - "_s + QString(40, u'x');
    host.addResult(album, ItemKind::AlbumHeader);

    QStyleOptionViewItem option;
    option.initFrom(w->SumList);
    const QModelIndex first = w->SumList->model()->index(0, 0);
    const int needed = w->SumList->fontMetrics().horizontalAdvance(album);
    EXPECT_GE(w->SumList->itemDelegate()->sizeHint(option, first).width(), needed);

    host.clearResults();
    host.addResult(u"b.wav: MPEG (80%)"_s, ItemKind::MPEG);
    EXPECT_LT(w->SumList->itemDelegate()->sizeHint(option, first).width(), needed);
}

TEST_F(MainRun, EventLogAndQueueLinesTakeTheWidthOfTheWidest)
{
    // A run's event log begins with its short "Started at:" line; the verdict lines after it
    // are longer and must scroll into view rather than be cut. The queue likewise.
    auto w = window("");
    QStyleOptionViewItem option;
    const QString verdict = u"  Conclusion: this track is CDDA with probability 99%"_s + QString(30, u'x');
    w->LogEvent(u"Started at: 9:25.25"_s);
    w->LogEvent(verdict);
    EXPECT_GE(w->List->document()->size().width(), w->List->fontMetrics().horizontalAdvance(verdict));

    const QString folder = u"/music/"_s + QString(60, u'y') + u"/"_s;
    w->queue.append(u"a.wav"_s, dir.filePath(u"a.wav"_s));
    w->queue.append(folder, folder);
    option.initFrom(w->QueueList);
    const auto lineWidth = [&] {
        return w->QueueList->itemDelegate()
            ->sizeHint(option, w->QueueList->model()->index(0, 0))
            .width();
    };
    EXPECT_GE(lineWidth(), w->QueueList->fontMetrics().horizontalAdvance(folder));
    // The widest line gone, the lines take the width of the widest that is left.
    w->queue.removeAt(1);
    EXPECT_LT(lineWidth(), w->QueueList->fontMetrics().horizontalAdvance(folder));
    EXPECT_GE(lineWidth(), w->QueueList->fontMetrics().horizontalAdvance(u"a.wav"_s));
}

TEST_F(MainRun, EventLogKeepsOneLinePerCall)
{
    // A name may hold a line break; it stays on its line. An empty first line counts.
    auto w = window("");
    w->LogEvent(QString());
    w->LogEvent(u"new\nline.wav\r\u2029x"_s);
    w->LogEvent(u"last"_s);
    EXPECT_EQ(lines(w->List), (QStringList{QString(), u"new\uFFFDline.wav\uFFFD\uFFFDx"_s, u"last"_s}));
    EXPECT_EQ(w->List->count(), 3);
    EXPECT_EQ(w->List->line(2), u"last"_s);
    w->List->clear();
    w->LogEvent(u"again"_s);
    EXPECT_EQ(lines(w->List), QStringList{u"again"_s});
}

TEST_F(MainRun, ResultLinesSelectTakeTheHighlightAndHaveNoMargin)
{
    auto w = window("");
    w->resize(800, 600);
    w->show();
    MainRunHost host(*w);
    // Short lines, so each line's right end is on screen.
    host.addResult(u"W: CDDA"_s, ItemKind::CDDA);
    host.addResult(u"W: MPEG"_s, ItemKind::MPEG);
    host.addResult(u"W: ERROR"_s, ItemKind::Error);
    host.addResult(u"W: 66.67%"_s, ItemKind::AlbumHeader);
    w->SumList->setCurrentRow(1);
    QApplication::processEvents();
    ASSERT_EQ(w->SumList->selectedItems().size(), 1);

    const QImage shot = w->SumList->viewport()->grab().toImage();
    const QColor highlight = w->SumList->palette().color(QPalette::Active, QPalette::Highlight);
    const struct
    {
        int row;
        QColor colour; // of the whole line, its visible right end included
    } cases[] = {{0, QColor(181, 255, 176)},
                 {1, highlight}, // selected: the highlight, whatever the kind
                 {2, QColor(255, 176, 176)},
                 {3, QColor(207, 189, 251)}};
    for (const auto &c : cases) {
        const QRect r = w->SumList->visualItemRect(w->SumList->item(c.row));
        ASSERT_LT(r.right(), shot.width());
        EXPECT_EQ(QColor(shot.pixel(r.right() - 1, r.center().y())), c.colour) << c.row;
        EXPECT_EQ(r.height(), w->SumList->fontMetrics().height()) << c.row;
        // The text begins at the line's left edge: ink in its first two columns ("W").
        bool ink = false;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.left() + 1; ++x)
                ink |= QColor(shot.pixel(x, y)) != c.colour;
        EXPECT_TRUE(ink) << c.row;
    }
}
