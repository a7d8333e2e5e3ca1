#pragma once
// The About box: the title, the programs the check relies on with links to their pages, a
// disclaimer, a mail link to the author and the credits. Everything it shows is fixed at
// design; the language file translates the captions that it names.

#include <QDialog>

class QLabel;
class TJvGradient;
class TJvgLabel;
class TjanColorButton;
class TjanWebLabel;

class TAboutFrm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 621;
    static constexpr int ClientHeight = 458;

    explicit TAboutFrm(QWidget *parent = nullptr);

    TJvGradient *JvGradient1 = nullptr;
    TJvgLabel *KVANLabel = nullptr;
    QLabel *IntroLabel = nullptr;
    // The programs, each with its page.
    QLabel *JvLabel2 = nullptr;  // Monkey's Audio
    QLabel *JvLabel3 = nullptr;  // FLAC
    QLabel *JvLabel12 = nullptr; // Shorten
    QLabel *JvLabel13 = nullptr; // LPAC
    QLabel *JvLabel4 = nullptr;  // the analyzer
    TjanWebLabel *davWebLabel2 = nullptr;
    TjanWebLabel *davWebLabel3 = nullptr;
    TjanWebLabel *davWebLabel5 = nullptr;
    TjanWebLabel *davWebLabel6 = nullptr;
    TjanWebLabel *davWebLabel4 = nullptr;
    QLabel *SafetyLabel = nullptr;
    TjanWebLabel *davWebLabel1 = nullptr; // the author's mail address
    QLabel *ThanksLabel = nullptr;
    // The credits, a row each: what for, and who.
    QLabel *LogoLabel = nullptr;
    TjanWebLabel *AudiophileLabel = nullptr;
    QLabel *ConsoleLabel = nullptr;
    QLabel *SendToLabel = nullptr;
    QLabel *VelderLabel = nullptr;
    QLabel *TrackBarLabel = nullptr;
    QLabel *MultiLingLabel = nullptr;
    QLabel *JvLabel15 = nullptr;
    QLabel *JvLabel1 = nullptr;
    QLabel *JvLabel5 = nullptr;
    QLabel *JvLabel11 = nullptr;
    QLabel *JvLabel14 = nullptr;
    TjanWebLabel *JvLabel6 = nullptr;
    QLabel *JvLabel9 = nullptr;
    TjanWebLabel *JvLabel8 = nullptr; // the window toolkit
    QLabel *BetaTestersLabel = nullptr;
    QLabel *Image1 = nullptr;
    TjanColorButton *CloseBtn = nullptr;

public Q_SLOTS:
    void CloseBtnclick();

protected:
    void showEvent(QShowEvent *event) override;
};

// The About box's picture, 190 x 71: drawn here, so that it is ours and needs no file.
QPixmap aboutPicture();
