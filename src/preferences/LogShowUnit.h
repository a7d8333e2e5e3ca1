#pragma once
// The log viewer: shows the program folder's "results.log" as plain text, loaded afresh
// each time the window becomes visible. What is typed into it is never saved.

#include <QDialog>

#include <functional>

class MessageList;
class TJvGradient;
class TjanColorButton;
class QPlainTextEdit;

class TLogShowFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TLogShowFrm(QWidget *parent = nullptr);

    // The most of "results.log" that is shown: its last 16 MiB, from a whole line on.
    static constexpr qint64 ShownBytes = 16 * 1024 * 1024;

    // The program folder (with its trailing "/") and the main window's message list.
    void attach(const QString &appDir, const MessageList *messages);
    QString logPath() const;
    // Shows an error in the application's error box; tests replace it.
    std::function<void(const QString &)> showError;

    TJvGradient *JvGradient1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    TjanColorButton *CloseBtn = nullptr;

public Q_SLOTS:
    void CloseBtnclick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    QString m_appDir;
    const MessageList *m_messages = nullptr;
    bool m_monoSet = false;
};
