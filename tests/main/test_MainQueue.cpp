// The queue's handlers on the main window (offscreen): the two dialogs and the stored last
// folder, drops onto the window, the list's keys, Remove and Clear, and all of it held
// still while a run works.
#include "MainComponents.h"
#include "MainQueue.h"
#include "MainUnit.h"
#include "QueueRules.h"
#include "Registry.h"
#include "RunControl.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

#include "../platform/RawTempDir.h"

using namespace Qt::StringLiterals;

namespace {

// Runs `act` on the next file dialog named `name` that opens modally; gives up after five
// seconds so that a dialog that never comes leaves nothing behind. Records that it ran.
void onNextDialog(const QString &name, std::function<void(QFileDialog *)> act, bool *seen)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QTimer::singleShot(5000, poll, &QObject::deleteLater);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dlg || dlg->objectName() != name)
            return;
        poll->stop();
        poll->deleteLater();
        *seen = true;
        act(dlg);
    });
    poll->start();
}

class StandInRun : public RunControl
{
public:
    bool running = true;
    bool runInProgress() const override { return running; }
    void requestAbort(std::function<void()> ended) override { ended(); }
};

class MainQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + u'/';
        qputenv("KESTRELMARCH_REGISTRY", (root + u"registry.ini"_s).toUtf8());
        TMainFrm::Startup s;
        s.appDir = root;
        s.arguments = QStringList();
        frm = std::make_unique<TMainFrm>(s);
        frm->setRunControl(&run);
        run.running = false;
    }
    void TearDown() override { frm.reset(); }

    void makeFile(const QByteArray &name)
    {
        const int fd = ::open((root.toUtf8() + name).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    QStringList shown() const
    {
        QStringList lines;
        for (int i = 0; i < frm->QueueList->count(); ++i)
            lines.append(frm->QueueList->item(i)->text());
        return lines;
    }
    QString storedLastDir() const
    {
        Registry reg;
        return reg.openKey(false) && reg.valueExists(u"OpLastDir"_s) ? reg.readString(u"OpLastDir"_s)
                                                                      : u"(none)"_s;
    }

    RawTempDir tmp;
    QString root;
    StandInRun run;
    std::unique_ptr<TMainFrm> frm;
};

} // namespace

TEST_F(MainQueueTest, DialogsQueueAndRememberTheFolder)
{
    ASSERT_TRUE(QDir().mkpath(root + u"Music"_s));
    makeFile("Music/a.wav");
    makeFile("Music/x.mp3");
    frm->options.LastDir = root;

    // Cancel: nothing changes.
    bool seen = false;
    onNextDialog(u"OpenDir"_s, [](QFileDialog *d) { d->reject(); }, &seen);
    frm->SelectBtn->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(frm->queue.count(), 0);
    EXPECT_EQ(storedLastDir(), u"(none)"_s);

    QString title, opensAt;
    seen = false;
    onNextDialog(
        u"OpenDir"_s,
        [&](QFileDialog *d) {
            title = d->windowTitle();
            opensAt = d->directory().absolutePath() + u'/';
            d->setDirectory(root + u"Music"_s);
            static_cast<QDialog *>(d)->accept(); // the dialog's own OK
        },
        &seen);
    frm->SelectBtn->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(title, u"Select Directory"_s);
    EXPECT_EQ(opensAt, root);
    const QString music = root + u"Music"_s;
    EXPECT_EQ(frm->queue.QueuePaths(), QStringList{music + u'/'});
    EXPECT_EQ(shown(), QStringList{music + u'/'});
    EXPECT_EQ(storedLastDir(), music); // as the dialog gave it, no "/" added
    EXPECT_EQ(frm->options.LastDir, music);

    // The root is queued as "/" and stored as "/"; the next dialog opened at Music.
    seen = false;
    onNextDialog(
        u"OpenDir"_s,
        [&](QFileDialog *d) {
            opensAt = d->directory().absolutePath();
            d->setDirectory(u"/"_s);
            static_cast<QDialog *>(d)->accept(); // the dialog's own OK
        },
        &seen);
    frm->SelectBtn->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(opensAt, music);
    EXPECT_EQ(frm->queue.QueuePaths().last(), u"/"_s);
    EXPECT_EQ(storedLastDir(), u"/"_s);

    // The file dialog opens at LastDir with the filters, queues the picks in order and
    // leaves LastDir alone.
    frm->options.LastDir = music;
    QStringList filters, picked;
    seen = false;
    onNextDialog(
        u"OpenFiles"_s,
        [&](QFileDialog *d) {
            title = d->windowTitle();
            opensAt = d->directory().absolutePath();
            filters = d->nameFilters();
            d->selectNameFilter(filters.last()); // "All files"
            // The dialog lists the folder in the background; names count once listed.
            auto *model = d->findChild<QFileSystemModel *>();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return model && model->rowCount(model->index(music)) == 2; }, 5000));
            d->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(u"\"x.mp3\" \"a.wav\""_s);
            picked = d->selectedFiles();
            static_cast<QDialog *>(d)->accept(); // the dialog's own OK
        },
        &seen);
    frm->FileSelectBtn->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(title, u"Select files"_s);
    EXPECT_EQ(opensAt, music);
    EXPECT_EQ(filters, fileDialogFilters());
    EXPECT_TRUE(filters.first().startsWith(u"All supported files"_s));
    QStringList sorted = picked; // the queue takes the dialog's order, whichever that is
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{music + u"/a.wav"_s, music + u"/x.mp3"_s}));
    EXPECT_EQ(frm->queue.QueuePaths().mid(2), picked);
    QStringList names;
    for (const QString &p : picked)
        names.append(p.mid(music.size() + 1));
    EXPECT_EQ(shown().mid(2), names);
    EXPECT_EQ(storedLastDir(), u"/"_s);
    EXPECT_EQ(frm->options.LastDir, music);
}

TEST_F(MainQueueTest, DropsOntoTheWholeWindow)
{
    ASSERT_TRUE(QDir().mkpath(root + u"Album"_s));
    makeFile("Song.FLAC");
    makeFile("a.MP3");
    // No part of the window takes drops itself, so a drop anywhere reaches the window.
    for (const QWidget *w : frm->findChildren<QWidget *>())
        EXPECT_FALSE(w->acceptDrops()) << w->objectName().toStdString();
    EXPECT_TRUE(frm->acceptDrops());

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(root + u"a.MP3"_s), QUrl::fromLocalFile(root + u"Album"_s),
                  QUrl::fromLocalFile(root + u"Song.FLAC"_s)});
    const auto drop = [&] {
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(frm.get(), &enter);
        QDropEvent dropEvent(QPointF(50, 50), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(frm.get(), &dropEvent);
        return enter.isAccepted();
    };
    EXPECT_TRUE(drop());
    EXPECT_EQ(frm->queue.QueuePaths(), (QStringList{root + u"Album/"_s, root + u"Song.FLAC"_s}));
    EXPECT_EQ(shown(), (QStringList{root + u"Album/"_s, u"Song.FLAC"_s}));

    // Switched off by the run, or with a run in progress: nothing is taken.
    frm->DropFiles->setActive(false);
    EXPECT_FALSE(drop());
    frm->DropFiles->setActive(true);
    run.running = true;
    drop();
    EXPECT_EQ(frm->queue.count(), 2);
}

TEST_F(MainQueueTest, KeysRemoveAndClear)
{
    frm->queue.addFiles({u"/m/a.wav"_s, u"/m/b.wav"_s, u"/m/c.wav"_s});
    QListWidget *list = frm->QueueList;
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(shown(), (QStringList{u"b.wav"_s, u"a.wav"_s, u"c.wav"_s}));
    EXPECT_EQ(frm->queue.QueuePaths().first(), u"/m/b.wav"_s);
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier); // at the top: used up, no move
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(shown().first(), u"b.wav"_s);

    // Ctrl+Shift+Down is no move and goes to the list box, which moves its selection.
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown(), (QStringList{u"b.wav"_s, u"a.wav"_s, u"c.wav"_s}));
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier); // at the end: no move
    EXPECT_EQ(list->currentRow(), 2);

    // During a run the keys change nothing.
    run.running = true;
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(frm->queue.QueuePaths(), (QStringList{u"/m/b.wav"_s, u"/m/a.wav"_s, u"/m/c.wav"_s}));
    run.running = false;

    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(shown(), (QStringList{u"b.wav"_s, u"a.wav"_s}));
    EXPECT_EQ(list->currentRow(), 1);
    list->setCurrentRow(0);
    frm->RemoveBtn->click();
    EXPECT_EQ(frm->queue.QueuePaths(), QStringList{u"/m/a.wav"_s});
    EXPECT_EQ(list->currentRow(), 0);
    frm->RemoveBtn->click();
    EXPECT_EQ(frm->queue.count(), 0);
    EXPECT_EQ(list->currentRow(), -1);

    frm->queue.addFiles({u"/m/a.wav"_s, u"/m/a.wav"_s});
    frm->ClearBtn->click();
    EXPECT_EQ(frm->queue.count(), 0);
    EXPECT_EQ(list->count(), 0);
}

TEST_F(MainQueueTest, ListFollowsEachChangeLineByLine)
{
    // Every change reaches the list box as that change: the lines it did not touch keep
    // their items, so a long queue is never refilled.
    const auto shown = [&] {
        QStringList lines;
        for (int i = 0; i < frm->QueueList->count(); ++i)
            lines.append(frm->QueueList->item(i)->text());
        return lines;
    };
    Queue &q = frm->queue;
    q.addFiles({u"/m/a.wav"_s, u"/m/b.wav"_s, u"/m/c.wav"_s});
    QListWidgetItem *const first = frm->QueueList->item(0);
    struct Step
    {
        const char *what;
        std::function<void()> change;
        QStringList expected;
    };
    const Step steps[] = {
        {"append", [&] { q.append(u"d.wav"_s, u"/m/d.wav"_s); }, {u"a.wav"_s, u"b.wav"_s, u"c.wav"_s, u"d.wav"_s}},
        {"move", [&] { q.move(3, 1); }, {u"a.wav"_s, u"d.wav"_s, u"b.wav"_s, u"c.wav"_s}},
        {"remove", [&] { q.removeAt(2); }, {u"a.wav"_s, u"d.wav"_s, u"c.wav"_s}},
        {"insert", [&] { q.insertDisplay(1, u"x.wav"_s); }, {u"a.wav"_s, u"x.wav"_s, u"d.wav"_s, u"c.wav"_s}},
        {"remove last", [&] { q.removeAt(3); }, {u"a.wav"_s, u"x.wav"_s, u"d.wav"_s}},
    };
    for (const Step &s : steps) {
        s.change();
        EXPECT_EQ(shown(), s.expected) << s.what;
        EXPECT_EQ(frm->QueueList->item(0), first) << s.what;
    }
    q.removeFirstDisplay();
    EXPECT_EQ(shown(), (QStringList{u"x.wav"_s, u"d.wav"_s}));
    q.setEntries({u"y.wav"_s}, {u"/m/y.wav"_s});
    EXPECT_EQ(shown(), QStringList{u"y.wav"_s});
    q.clear();
    EXPECT_EQ(frm->QueueList->count(), 0);
}
