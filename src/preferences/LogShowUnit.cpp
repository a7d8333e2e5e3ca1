#include "LogShowUnit.h"

#include "JanColorButton.h"
#include "JvGradient.h"
#include "LocalFile.h"
#include "LocalPath.h"
#include "MessageList.h"
#include "PlainText.h"
#include "WindowFont.h"
#include "WindowPlace.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TLogShowFrm::TLogShowFrm(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"LogShowFrm"_s);
    setWindowTitle(u"Main log file"_s);
    setModal(false);
    resize(786, 563);

    setFont(tahomaFont(8));
    JvGradient1 = TJvGradient::fillWindow(this);
    JvGradient1->setStartColor(QColor(219, 238, 247)); // to sky blue

    auto *box = new QVBoxLayout(JvGradient1);
    box->setContentsMargins(8, 8, 8, 8);
    box->setSpacing(8);
    Memo1 = new QPlainTextEdit(JvGradient1);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->addWidget(Memo1, 1);

    auto *row = new QHBoxLayout;
    row->addStretch();
    CloseBtn = new TjanColorButton(u"CloseBtn"_s, u"Close"_s, JvGradient1);
    row->addWidget(CloseBtn);
    box->addLayout(row);

    showError = [this](const QString &text) {
        plainMessageBox(this, QMessageBox::Critical, u"Kestrelmarch"_s, text);
    };
    connect(CloseBtn, &QPushButton::clicked, this, &TLogShowFrm::CloseBtnclick);
}

void TLogShowFrm::attach(const QString &appDir, const MessageList *messages)
{
    m_appDir = appDir;
    if (!m_appDir.isEmpty() && !m_appDir.endsWith(u'/'))
        m_appDir += u'/';
    m_messages = messages;
}

QString TLogShowFrm::logPath() const
{
    const QString dir =
        m_appDir.isEmpty() ? LocalPath::programFolder() : m_appDir;
    return dir + u"results.log"_s;
}

void TLogShowFrm::showEvent(QShowEvent *event)
{
    if (!m_monoSet) {
        // Set at the first showing, before the log is put in: a font set on the memo lays
        // it out at once, which loads a face of its own, a cost every start would pay for
        // a window most starts never show.
        m_monoSet = true;
        QFont mono(u"Courier New"_s);
        mono.setFamilies({u"Courier New"_s, u"Liberation Mono"_s, u"DejaVu Sans Mono"_s});
        mono.setStyleHint(QFont::TypeWriter);
        mono.setPointSize(8);
        Memo1->setFont(mono);
    }
    if (!event->spontaneous())
        centreOnScreen(this);
    QDialog::showEvent(event);
    // A window coming back from being minimised has not been shown anew.
    if (!event->spontaneous())
        FormShow();
}

void TLogShowFrm::FormShow()
{
    Memo1->clear();
    const QString path = logPath();
    LocalFile::Read read = LocalFile::readTail(path, ShownBytes);
    if (read.missing) {
        const QString missing = m_messages ? m_messages->CustomMsg(126) : QString();
        Memo1->setPlainText(u"-== "_s + missing + u" ==-\n"_s);
        return;
    }
    if (!read.ok()) {
        showError(read.error);
        return;
    }
    QByteArray &bytes = read.bytes;
    QString text;
    if (read.startLeftOut) {
        // From the first whole line on, below a line that says what is left out.
        const qsizetype lf = bytes.indexOf('\n');
        bytes.remove(0, lf < 0 ? bytes.size() : lf + 1);
        text = u"-== The start of the log is not shown: only its last %1 MiB ==-\n"_s.arg(
            ShownBytes / (1024 * 1024));
    }
    // The log is written with CR LF; every line, the last one too, ends with a line break
    // in the memo.
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        text += line;
        text += u'\n';
    }
    Memo1->setPlainText(text);
}

void TLogShowFrm::CloseBtnclick()
{
    hide();
}
