#pragma once
// The preset-name prompt: asks for the name the colour window saves a preset under. Any
// name but an empty one and the automatic preset's "last used" is taken as typed.

#include <QDialog>

class QLabel;
class QLineEdit;
class TJvGradient;
class MessageList;
class ThemedButtons;
class TjanColorButton;

class TAskFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TAskFrm(QWidget *parent = nullptr);
    // The messages it shows and the button colour rule OK follows; without them the
    // built-in text, and OK is only switched.
    void attach(const MessageList *messages, const ThemedButtons *buttons);

    TJvGradient *JvGradient1 = nullptr;
    QLabel *EnterLabel = nullptr;
    QLineEdit *PresetEdit = nullptr; // the caller sets it before each showing
    TjanColorButton *CancelBtn = nullptr;
    TjanColorButton *OKBtn = nullptr;

public Q_SLOTS:
    // OK is usable exactly when the name is not empty, in the scheme's colours for that.
    void PresetEditChange();
    // The reserved name is refused with message 111 and the prompt stays; any other closes
    // it with OK.
    void OKBtnclick();
    void CancelBtnclick();

public:
    // Enter runs OK when OK is enabled; either way the key goes no further. True when the
    // key was used up.
    bool PresetEditKeyPress(int key);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();

    const MessageList *m_messages = nullptr;
    const ThemedButtons *m_buttons = nullptr;
};
