// The queue's handlers of the main window: the two dialogs, the drop, the list's keys,
// Remove and Clear. The rules live in Queue; these only show dialogs and forward events.

#include "MainQueue.h"

#include "LocalPath.h"
#include "MainComponents.h"
#include "MainUnit.h"
#include "OptionTable.h"
#include "QueueRules.h"
#include "Registry.h"
#include "RunControl.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>

#include <exception>
#include <functional>

using namespace Qt::StringLiterals;

// The window is the parent, so Qt deletes the filter with it. As an event filter it sees the
// window's drag and drop events before the window's own handlers do.
DropTarget::DropTarget(QWidget *window) : QObject(window)
{
    setObjectName(u"DropFiles"_s);
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool DropTarget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (m_active && drag->mimeData()->hasUrls()) {
            // Copy is set whatever the source proposed, so a source offering a move is not told to
            // remove its files.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // True for a refused drag as well: the window's own handler never sees the event and
        // cannot change the answer.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // Tested again here because m_active can change between the last accepted move and the
        // drop.
        if (!m_active || !drop->mimeData()->hasUrls()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        Q_EMIT dropped(drop->mimeData()->urls());
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

namespace {

// Hands the queue list's key presses to the window's key handler before the list box.
class KeyFilter : public QObject
{
public:
    KeyFilter(QObject *parent, std::function<bool(int, Qt::KeyboardModifiers)> handler)
        : QObject(parent), m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A key the handler consumes stops here; any other goes on to the list box, which
            // keeps its usual navigation.
            if (m_handler(key->key(), key->modifiers()))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(int, Qt::KeyboardModifiers)> m_handler;
};

} // namespace

void TMainFrm::buildQueueHandlers()
{
    DropFiles = new DropTarget(this);
    connect(DropFiles, &DropTarget::dropped, this, &TMainFrm::DropFilesDropFiles);
    connect(SelectBtn, &QPushButton::clicked, this, &TMainFrm::SelectBtnclick);
    connect(FileSelectBtn, &QPushButton::clicked, this, &TMainFrm::FileSelectBtnclick);
    connect(RemoveBtn, &QPushButton::clicked, this, &TMainFrm::RemoveBtnclick);
    connect(ClearBtn, &QPushButton::clicked, this, &TMainFrm::ClearBtnclick);
    // The list owns its filter, so the filter, and the captured this, last no longer than the
    // list.
    QueueList->installEventFilter(
        new KeyFilter(QueueList, [this](int key, Qt::KeyboardModifiers shift) {
            return QueueListKeyDown(key, shift);
        }));
}

// Also false while m_run is null, so the queue counts as unlocked until a run control has been
// set.
bool TMainFrm::queueLocked() const
{
    return m_run && m_run->runInProgress();
}

// Adds one chosen folder. Cancelling leaves both the stored folder and the queue alone. Exceptions
// are caught here and shown, as they must not escape into Qt's event loop.
void TMainFrm::SelectBtnclick()
{
    try {
        QFileDialog dialog(this, u"Select Directory"_s, options.LastDir);
        dialog.setObjectName(u"OpenDir"_s);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        // The dialog returns the name as Qt shows it; it is turned back into the real path before
        // being stored or queued.
        const QString folder = LocalPath::fromShown(dialog.selectedFiles().constFirst());
        Registry reg;
        writeLastDir(reg, options, folder); // silent when the store cannot be written
        queue.addFolder(folder);
    } catch (const std::exception &e) {
        showErrorBox(QString::fromStdString(e.what()));
    }
}

// Opens in the same LastDir as the folder dialog but does not write it: only choosing a folder
// does.
void TMainFrm::FileSelectBtnclick()
{
    try {
        QFileDialog dialog(this, u"Select files"_s, options.LastDir);
        dialog.setObjectName(u"OpenFiles"_s);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(fileDialogFilters());
        if (dialog.exec() != QDialog::Accepted)
            return;
        QStringList files = dialog.selectedFiles();
        for (QString &f : files)
            f = LocalPath::fromShown(f);
        queue.addFiles(files);
    } catch (const std::exception &e) {
        showErrorBox(QString::fromStdString(e.what()));
    }
}

// Asks the run itself as well as relying on DropTarget's switch, so a drop arriving during a run
// leaves the queue as it is.
void TMainFrm::DropFilesDropFiles(const QList<QUrl> &urls)
{
    if (queueLocked())
        return;
    try {
        queue.addDropped(urls);
    } catch (const std::exception &e) {
        showErrorBox(QString::fromStdString(e.what()));
    }
}

// The queue decides what the key does and which row is current afterwards. That row is applied
// only when the key was consumed; the result goes back to KeyFilter, which then withholds the key
// from the list box.
bool TMainFrm::QueueListKeyDown(int key, Qt::KeyboardModifiers shift)
{
    const Queue::KeyResult r = queue.keyDown(key, shift, QueueList->currentRow(), queueLocked());
    if (r.consumed)
        QueueList->setCurrentRow(int(r.selected));
    return r.consumed;
}

// The row is read before the removal, and is -1 when the list has no current item; the returned
// row becomes the current one. There is no lock test here or in ClearBtnclick:
// MainRunHost::setControlsEnabled disables both buttons during a run.
void TMainFrm::RemoveBtnclick()
{
    QueueList->setCurrentRow(int(queue.removeSelected(QueueList->currentRow())));
}

void TMainFrm::ClearBtnclick()
{
    queue.clear();
}
