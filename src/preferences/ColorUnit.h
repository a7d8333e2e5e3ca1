#pragma once
// The colour window: the eight swatches that are the program's colour scheme, a preview,
// the named presets of the "Presets" folder, and Apply, which carries the scheme to every
// window. Other windows read the scheme from here at the moment they need a colour.

#include "ColorPreset.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

struct Options;
class QFrame;
class QLabel;
class QListWidget;
class SwatchPanel;
class TJvGradient;
class TJvLabel;
class MessageList;
class TAskFrm;
class TjanColorButton;

class TColorFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TColorFrm(QWidget *parent = nullptr);
    // The main window's: the program folder (with its "/") whose "Presets" folder it
    // lists, the mirrors whose preset path it keeps, the messages it shows and the name
    // prompt of Save. Without them: the running program's folder, the built-in text, and
    // Save does nothing.
    void attach(const QString &appDir, Options *options, const MessageList *messages, TAskFrm *ask);

    // The built-in default scheme into the swatches; marks the scheme unsaved. No preview,
    // nothing applied.
    void SetDefaultColors();
    // The preview from the swatches.
    void UpdatePreview();
    // The eight swatch colours into the preset file at path. Throws ProfileIniError.
    void SavePreset(const QString &path);
    // The preset file at path into the swatches and the preview; the file becomes the
    // current preset. Nothing happens when no file is at path. Throws ColorPresetError for
    // a value that is no colour, and then changes nothing.
    void LoadPreset(const QString &path);

    // The swatches now.
    ColorPreset::Scheme scheme() const;
    TColor swatchColor(int swatch) const;
    QString presetDir() const { return FPresetDir; }
    bool schemeSaved() const { return FSchemeSaved; }
    SwatchPanel *swatchPanel(int swatch) const { return m_swatches.at(std::size_t(swatch - 1)); }

    // Components.
    TJvGradient *JvGradient1 = nullptr;
    QLabel *MainLabel = nullptr;
    QFrame *Bevel1 = nullptr;
    TjanColorButton *GradStartBtn = nullptr;
    TjanColorButton *GradEndBtn = nullptr;
    TjanColorButton *ButtonFaceBtn = nullptr;
    TjanColorButton *ButtonHoverBtn = nullptr;
    TjanColorButton *ButtonDownBtn = nullptr;
    TjanColorButton *ButtonDisabledBtn = nullptr;
    TjanColorButton *ButtonTextBtn = nullptr;
    TjanColorButton *TextBtn = nullptr;
    SwatchPanel *Panel1 = nullptr;
    SwatchPanel *Panel2 = nullptr;
    SwatchPanel *Panel3 = nullptr;
    SwatchPanel *Panel4 = nullptr;
    SwatchPanel *Panel5 = nullptr;
    SwatchPanel *Panel6 = nullptr;
    SwatchPanel *Panel7 = nullptr;
    SwatchPanel *Panel8 = nullptr;
    QListWidget *ListBox = nullptr;
    TjanColorButton *SaveBtn = nullptr;
    TjanColorButton *LoadBtn = nullptr;
    TjanColorButton *DelBtn = nullptr;
    TjanColorButton *DefaultBtn = nullptr;
    TjanColorButton *ApplyBtn = nullptr;
    TjanColorButton *CloseBtn = nullptr;
    QFrame *TestPanel = nullptr;
    QFrame *Panel9 = nullptr;
    TJvGradient *TestGrad = nullptr;
    TJvLabel *SampleLabel = nullptr;
    QLabel *TestLabel1 = nullptr;
    QLabel *TestLabel2 = nullptr;
    QLabel *TestLabel3 = nullptr;
    TjanColorButton *TestBtn1 = nullptr;
    TjanColorButton *TestBtn2 = nullptr;
    TjanColorButton *TestBtn3 = nullptr;
    TjanColorButton *TestDisabledBtn = nullptr;

    // Shows the colour dialog (Color1, made for the time it is shown, so that it is no
    // window of the program otherwise) on a colour and gives the chosen one, nothing on
    // Cancel. Tests put their own answer here.
    std::function<std::optional<QColor>(const QColor &initial)> chooseColor;

public Q_SLOTS:
    void GradStartBtnclick();
    void GradEndBtnclick();
    void ButtonFaceBtnclick();
    void ButtonHoverBtnclick();
    void ButtonDownBtnclick();
    void ButtonTextBtnclick();
    void TextBtnclick();
    void ButtonDisabledBtnclick();
    void ListBoxDblClick();
    void SaveBtnclick();
    void LoadBtnclick();
    void DelBtnclick();
    void DefaultBtnclick();
    // Keeps an unsaved scheme in the automatic preset, then recolours every window but the
    // About box. Reports a failed write in an error box and then recolours nothing.
    void ApplyBtnclick();
    void CloseBtnclick();

public:
    // A swatch accepts a drop exactly from another swatch (or itself).
    bool Panel4DragOver(QObject *source) const;
    // The target takes the dragged swatch's colour; the dragged one keeps it.
    void Panel1DragDrop(SwatchPanel *target, QObject *source);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void buildComponents();
    void pick(int swatch);
    void readPresetList();
    bool presetDirReady() const;
    QString selectedPresetPath() const;
    void setSwatches(const ColorPreset::Scheme &scheme);
    void plainMessage(int n);
    void errorBox(const QString &text);

    void keepPresetPath(const QString &path);
    QString customMsg(int n) const;

    QString m_appDir;
    Options *m_options = nullptr;
    const MessageList *m_messages = nullptr;
    TAskFrm *m_ask = nullptr;
    std::array<SwatchPanel *, ColorPreset::SwatchCount> m_swatches{};
    QString FPresetDir;
    bool FSchemeSaved = false;
};
