/*
 * Prompts for a preset name and leaves the answer in the edit field, where the caller reads it
 * after the dialog ends as accepted. Typing and showing both run the same check that switches OK,
 * and Enter in the field takes the same path as a click on OK. The reserved name is turned down at
 * that last step, with the prompt left open.
 */
#include "AskUnit.h"

#include "ColorPreset.h"
#include "ColorScheme.h"
#include "JanColorButton.h"
#include "JvGradient.h"
#include "MessageList.h"
#include "PlainText.h"
#include "WindowFont.h"
#include "WindowPlace.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TAskFrm::TAskFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(u"AskFrm"_s);
    setWindowTitle(u"Preset name"_s);
    setFont(tahomaFont(8));

    JvGradient1 = TJvGradient::fillWindow(this);
    auto *body = new QVBoxLayout(JvGradient1);
    body->setContentsMargins(10, 8, 10, 8);
    body->setSpacing(8);
    auto *nameRow = new QHBoxLayout;
    EnterLabel = plainLabel(u"EnterLabel"_s, u"Enter the name of the preset:"_s, JvGradient1);
    PresetEdit = new QLineEdit(JvGradient1);
    PresetEdit->setObjectName(u"PresetEdit"_s);
    nameRow->addWidget(EnterLabel);
    nameRow->addWidget(PresetEdit, 1);
    body->addLayout(nameRow);
    auto *buttons = new QHBoxLayout;
    CancelBtn = new TjanColorButton(u"CancelBtn"_s, u"Cancel"_s, JvGradient1);
    OKBtn = new TjanColorButton(u"OKBtn"_s, u"OK"_s, JvGradient1);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    body->addLayout(buttons);
    resize(440, 72);

    // The filter sees the field's keys before the field and the dialog do, which lets Enter be
    // handled here.
    PresetEdit->installEventFilter(this);
    connect(PresetEdit, &QLineEdit::textChanged, this, &TAskFrm::PresetEditChange);
    connect(OKBtn, &QPushButton::clicked, this, &TAskFrm::OKBtnclick);
    connect(CancelBtn, &QPushButton::clicked, this, &TAskFrm::CancelBtnclick);
}

void TAskFrm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        centreOnScreen(this);
    QDialog::showEvent(event);
    FormShow();
}

// The pointers are kept, not owned: both objects must outlive their use by this dialog. Either may
// be null.
void TAskFrm::attach(const MessageList *messages, const ThemedButtons *buttons)
{
    m_messages = messages;
    m_buttons = buttons;
}

// The check is repeated at each showing because setting the same text again emits no textChanged,
// and attach() may have been called since.
void TAskFrm::FormShow()
{
    PresetEditChange();
    PresetEdit->setFocus();
}

void TAskFrm::PresetEditChange()
{
    const bool named = !PresetEdit->text().isEmpty();
    if (!m_buttons)
        OKBtn->setEnabled(named);
    else if (named)
        m_buttons->EnableThemedButton(OKBtn);
    else
        m_buttons->DisableThemedButton(OKBtn);
}

// The key counts as used even while OK is disabled; otherwise it would go on to QDialog, whose own
// Enter handling could click a default button.
bool TAskFrm::PresetEditKeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (OKBtn->isEnabled())
        OKBtnclick();
    return true;
}

bool TAskFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PresetEdit && event->type() == QEvent::KeyPress &&
        PresetEditKeyPress(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TAskFrm::OKBtnclick()
{
    // "Last Used" is refused, but "last used " with a trailing blank passes, since the comparison
    // strips nothing. The return without done() keeps the prompt and the typed text.
    if (ColorPreset::isReservedName(PresetEdit->text())) {
        plainMessageBox(this, QMessageBox::NoIcon, u"Kestrelmarch"_s,
                        m_messages ? m_messages->CustomMsg(111) : MessageList().CustomMsg(111));
        return;
    }
    done(QDialog::Accepted);
}

void TAskFrm::CancelBtnclick()
{
    done(QDialog::Rejected);
}
