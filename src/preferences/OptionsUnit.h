#pragma once
// The options dialog: shows the stored options each time it opens and stores them on
// "Save && close"; the Send To entry, emptying the main log, the colour window, the update
// check and the language Set act at once. The main window holds the mirrors, the message
// list, the program folder and the colour window that it works with (Links).

#include <QDialog>
#include <QStringList>

#include <functional>

class ClickLabel;
class TjanColorButton;
class TJvGradient;
class LanguageSearch;
class QCheckBox;
class QComboBox;
class QLabel;
class MessageList;
struct Options;
class TColorFrm;
class ThemedButtons;
class TXiTrackBar;
class TjanWebLabel;

class TOptionsFrm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 536;
    static constexpr int ClientHeight = 473;

    // What the dialog works with, all the main window's.
    struct Links
    {
        QString appDir;             // the program folder, with its "/"
        QString versionDotted;      // the program's version; its fourth number is the build
        Options *options = nullptr; // the mirrors
        const MessageList *messages = nullptr;
        const ThemedButtons *buttons = nullptr;
        // Applies a language file to every window and reloads the messages.
        std::function<void(const QString &path)> applyLanguage;
    };

    TOptionsFrm(QWidget *parent, const Links &links);
    // The colour window that "Colors" shows, made after this dialog.
    void setColorWindow(TColorFrm *colors) { m_colors = colors; }

    // Components.
    TJvGradient *JvGradient1 = nullptr;
    QLabel *MainLabel = nullptr;
    QLabel *FileTypeLabel = nullptr;
    QCheckBox *ACB1 = nullptr, *ACB2 = nullptr, *ACB3 = nullptr, *ACB4 = nullptr, *ACB5 = nullptr;
    ClickLabel *WAVLabel = nullptr, *APELabel = nullptr, *FLACLabel = nullptr, *SHNLabel = nullptr,
               *PACLabel = nullptr;
    QLabel *SystemLabel = nullptr;
    TjanColorButton *CreateBtn = nullptr;
    TjanColorButton *EmptyLogBtn = nullptr;
    QLabel *SelectLangLabel = nullptr;
    QLabel *LanguageLabel = nullptr;
    QComboBox *LanguageBox = nullptr;
    TjanColorButton *SetBtn = nullptr;
    QLabel *TranslatorLabel = nullptr;
    QLabel *TranslatorInfoLabel = nullptr;
    QLabel *EmailLabel = nullptr;
    TjanWebLabel *EmailInfoLabel = nullptr;
    QLabel *CorrectLabel = nullptr;
    LanguageSearch *SearchFile = nullptr;
    QLabel *StartupLabel = nullptr;
    QCheckBox *CB6 = nullptr;
    ClickLabel *CheckLabel = nullptr;
    TjanColorButton *CheckNowBtn = nullptr;
    QLabel *ActuallyLabel = nullptr;
    QComboBox *SDCombo = nullptr;
    QCheckBox *CB5 = nullptr;
    ClickLabel *SaveSizeLabel = nullptr;
    QLabel *BehaviourLabel = nullptr;
    QCheckBox *CB1 = nullptr;
    ClickLabel *SubDirLabel = nullptr;
    QCheckBox *CB2 = nullptr;
    ClickLabel *SmallestLabel = nullptr;
    QCheckBox *CB3 = nullptr;
    ClickLabel *LogLabel = nullptr;
    QLabel *PriorityLabel = nullptr;
    TXiTrackBar *TB1 = nullptr;
    QLabel *PriorLabel = nullptr;
    QLabel *MiscLabel = nullptr;
    QCheckBox *CB4 = nullptr;
    ClickLabel *MinimizeLabel = nullptr;
    TjanColorButton *ColorsBtn = nullptr;
    TjanColorButton *SaveBtn = nullptr;

    // True when the next press of CreateBtn creates the Send To entry.
    bool createNext() const { return FCreateNext; }

public Q_SLOTS:
    void FormShow();
    void SaveBtnclick();
    void TB1Change();
    void UpdatePriorityLabel();
    void EmptyLogBtnclick();
    void ColorsBtnclick();
    void CheckNowBtnclick();
    void CreateBtnclick();
    void LanguageBoxSelect();
    void SetBtnclick();

Q_SIGNALS:
    // "Check now": the update check that the user started by hand. The main window's update
    // check answers it; the button is offered only while something does.
    void manualUpdateCheckRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildComponents();
    void fillLanguageList();
    void selectStoredLanguage(bool keyOpened, int langPathState, const QString &langPath);
    QString readOptionsIntoControls(); // the read error, empty when none
    void updateCreateBtn();
    void updateEmptyLogBtn();
    void fillShutdownList();
    int selectedLanguage() const; // 0 for the built-in text, k for the k-th file
    QString correctText(int item) const;
    QString CustomMsg(int n) const;
    void showErrorBox(const QString &text);
    void showPlainBox(const QString &text);

    Links m_links;
    TColorFrm *m_colors = nullptr;
    bool FCreateNext = true;
};
