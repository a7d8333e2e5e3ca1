/*
 * Builds the colour window and keeps the program's colour scheme in its eight swatch panels, which
 * are the one place the colours are stored here. The colour dialog, drag and drop, loading a
 * preset and the default button write to the swatches and then redraw the preview from them. Apply
 * and Save read them back through scheme(). FSchemeSaved records whether Apply may skip writing an
 * automatic preset: picks, drops and the default scheme clear it, a load or a save sets it. Slots
 * that read or write preset files catch exceptions and show them in a box.
 */
#include "ColorUnit.h"

#include "AskUnit.h"
#include "ColorScheme.h"
#include "JanColorButton.h"
#include "JvGradient.h"
#include "JvLabel.h"
#include "LanguageApply.h"
#include "LocalFile.h"
#include "LocalPath.h"
#include "MessageList.h"
#include "Options.h"
#include "PlainText.h"
#include "ProfileIni.h"
#include "SwatchPanel.h"
#include "WindowFont.h"
#include "WindowPlace.h"

#include <QColorDialog>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using ColorPreset::Scheme;

namespace {

// One row of pick button and swatch, top to bottom as the window shows them.
struct SwatchRow
{
    // Number of the swatch, counted from 1, not the position of the row. The disabled button
    // colour is swatch 8 but stands in the sixth row, so its panel is Panel8 at index 7.
    int swatch;
    const char *button;
    const char *caption;
    // Slot connected to the row's button; a member pointer, so a renamed or missing slot fails at
    // compile time.
    void (TColorFrm::*handler)();
};
// The order here is the order on screen, and pickButtons in buildComponents() must list its
// members in the same order.
const SwatchRow SwatchRows[] = {
    {ColorPreset::GradientStart, "GradStartBtn", "Gradient (start)", &TColorFrm::GradStartBtnclick},
    {ColorPreset::GradientEnd, "GradEndBtn", "Gradient (end)", &TColorFrm::GradEndBtnclick},
    {ColorPreset::ButtonFace, "ButtonFaceBtn", "Button (face)", &TColorFrm::ButtonFaceBtnclick},
    {ColorPreset::ButtonHover, "ButtonHoverBtn", "Button (hover)", &TColorFrm::ButtonHoverBtnclick},
    {ColorPreset::ButtonDown, "ButtonDownBtn", "Button (down)", &TColorFrm::ButtonDownBtnclick},
    {ColorPreset::ButtonDisabled, "ButtonDisabledBtn", "Button (disabled)",
     &TColorFrm::ButtonDisabledBtnclick},
    {ColorPreset::ButtonText, "ButtonTextBtn", "Button (text)", &TColorFrm::ButtonTextBtnclick},
    {ColorPreset::Text, "TextBtn", "Text", &TColorFrm::TextBtnclick},
};

TjanColorButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    return new TjanColorButton(name, caption, parent);
}

} // namespace

TColorFrm::TColorFrm(QWidget *parent)
    // A small dialog with a title and no close box.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_appDir(LocalPath::programFolder())
{
    setObjectName(u"ColorFrm"_s);
    setWindowTitle(u"Colors"_s);
    // Set before the components are built, because the heading copies font() and enlarges it.
    setFont(tahomaFont(8));
    buildComponents();
    // Set again at every showing; known from the start, so that nothing sees it empty.
    FPresetDir = m_appDir + u"Presets"_s;
    // pick() calls this and does not care where the colour comes from. The dialog lives on the
    // stack, so it is gone again when the call returns, and an empty result means that nothing is
    // to change.
    chooseColor = [this](const QColor &initial) -> std::optional<QColor> {
        QColorDialog Color1(initial, this);
        Color1.setObjectName(u"Color1"_s);
        if (Color1.exec() != QDialog::Accepted)
            return std::nullopt;
        return Color1.selectedColor();
    };
}

// The three pointers are kept without ownership, so the objects must live as long as this window
// uses them. Each of them may be null; the methods that use them check first.
void TColorFrm::attach(const QString &appDir, Options *options, const MessageList *messages,
                       TAskFrm *ask)
{
    m_appDir = appDir;
    // Joined without a separator, so appDir must end in a slash: "/opt/app/" gives
    // "/opt/app/Presets".
    FPresetDir = m_appDir + u"Presets"_s;
    m_options = options;
    m_messages = messages;
    m_ask = ask;
}

// Called only after a preset was read or written without an exception, so a failed load or save
// leaves the earlier path in the options.
void TColorFrm::keepPresetPath(const QString &path)
{
    if (m_options)
        m_options->PresetPath = path;
}

QString TColorFrm::customMsg(int n) const
{
    // Without attached messages a temporary list supplies the text. The text is returned by value
    // and so outlives that temporary.
    return m_messages ? m_messages->CustomMsg(n) : MessageList().CustomMsg(n);
}

// Runs once, from the constructor. Other methods use the component pointers without checking them,
// so all of them have to be set here.
void TColorFrm::buildComponents()
{
    JvGradient1 = TJvGradient::fillWindow(this);

    auto *body = new QVBoxLayout(JvGradient1);
    body->setContentsMargins(12, 8, 12, 10);
    body->setSpacing(8);
    MainLabel = plainLabel(u"MainLabel"_s, u"Colors"_s, JvGradient1);
    QFont title = font();
    title.setPointSize(16);
    title.setBold(true);
    MainLabel->setFont(title);
    MainLabel->setAlignment(Qt::AlignCenter);
    body->addWidget(MainLabel);

    // The pick buttons with their swatches, and the presets beside them.
    auto *middle = new QHBoxLayout;
    middle->setSpacing(12);
    Bevel1 = new QFrame(JvGradient1);
    Bevel1->setObjectName(u"Bevel1"_s);
    Bevel1->setFrameShape(QFrame::StyledPanel);
    Bevel1->setFrameShadow(QFrame::Sunken);
    auto *rows = new QGridLayout(Bevel1);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setHorizontalSpacing(8);
    rows->setVerticalSpacing(4);
    // Indexed by swatch number minus 1, unlike pickButtons below, which is indexed by row.
    SwatchPanel **panels[] = {&Panel1, &Panel2, &Panel3, &Panel4,
                              &Panel5, &Panel6, &Panel7, &Panel8};
    // One entry for each entry of SwatchRows, in the same order. A row added there without an
    // entry here would make the loop write past the end of this array.
    TjanColorButton **pickButtons[] = {&GradStartBtn,   &GradEndBtn,    &ButtonFaceBtn,
                                       &ButtonHoverBtn, &ButtonDownBtn, &ButtonDisabledBtn,
                                       &ButtonTextBtn,  &TextBtn};
    int row = 0;
    for (const SwatchRow &r : SwatchRows) {
        auto *pickButton =
            button(QString::fromLatin1(r.button), QString::fromLatin1(r.caption), Bevel1);
        pickButton->setMinimumWidth(120);
        *pickButtons[row] = pickButton;
        connect(pickButton, &QPushButton::clicked, this, r.handler);
        auto *panel = new SwatchPanel(u"Panel%1"_s.arg(r.swatch), r.swatch, Bevel1);
        panel->setMinimumWidth(56);
        // The panel asks this window whether a drag is welcome and tells it about the drop, so the
        // rules for both stay in Panel4DragOver() and Panel1DragDrop().
        panel->dragOver = [this](QObject *source) { return Panel4DragOver(source); };
        panel->dropped = [this](SwatchPanel *target, QObject *source) {
            Panel1DragDrop(target, source);
        };
        *panels[r.swatch - 1] = panel;
        // The same panel again, for access by number. Every number from 1 to SwatchCount needs a
        // row, as scheme() and setSwatches() use the panels without a null check.
        m_swatches.at(std::size_t(r.swatch - 1)) = panel;
        rows->addWidget(pickButton, row, 0);
        rows->addWidget(panel, row, 1);
        ++row;
    }
    middle->addWidget(Bevel1);

    auto *presets = new QGridLayout;
    presets->setHorizontalSpacing(6);
    presets->setVerticalSpacing(4);
    ListBox = new QListWidget(JvGradient1);
    ListBox->setObjectName(u"ListBox"_s);
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox->setSortingEnabled(false); // read in name order
    SaveBtn = button(u"SaveBtn"_s, u"Save"_s, JvGradient1);
    LoadBtn = button(u"LoadBtn"_s, u"Load"_s, JvGradient1);
    DelBtn = button(u"DelBtn"_s, u"Delete"_s, JvGradient1);
    DefaultBtn = button(u"DefaultBtn"_s, u"Default"_s, JvGradient1);
    presets->addWidget(ListBox, 0, 0, 1, 2);
    presets->addWidget(SaveBtn, 1, 0);
    presets->addWidget(LoadBtn, 1, 1);
    presets->addWidget(DelBtn, 2, 0);
    presets->addWidget(DefaultBtn, 2, 1);
    presets->setRowStretch(0, 1);
    middle->addLayout(presets, 1);
    body->addLayout(middle);

    // The preview: a black lowered frame around a gradient with labels and buttons.
    TestPanel = new QFrame(JvGradient1);
    TestPanel->setObjectName(u"TestPanel"_s);
    TestPanel->setFrameShape(QFrame::Box);
    TestPanel->setLineWidth(1);
    QPalette black = TestPanel->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    TestPanel->setPalette(black);
    auto *testBox = new QVBoxLayout(TestPanel);
    testBox->setContentsMargins(1, 1, 1, 1);
    Panel9 = new QFrame(TestPanel);
    Panel9->setObjectName(u"Panel9"_s);
    Panel9->setFrameShape(QFrame::NoFrame);
    testBox->addWidget(Panel9);
    auto *panel9Box = new QVBoxLayout(Panel9);
    panel9Box->setContentsMargins(0, 0, 0, 0);
    TestGrad = new TJvGradient(u"TestGrad"_s, Panel9);
    panel9Box->addWidget(TestGrad);
    auto *preview = new QHBoxLayout(TestGrad);
    preview->setContentsMargins(10, 8, 10, 8);
    preview->setSpacing(10);
    auto *labels = new QVBoxLayout;
    TestLabel1 = plainLabel(u"TestLabel1"_s, u"Text on the top"_s, TestGrad);
    TestLabel2 = plainLabel(u"TestLabel2"_s, u"Text in the middle"_s, TestGrad);
    TestLabel3 = plainLabel(u"TestLabel3"_s, u"Text on the bottom"_s, TestGrad);
    labels->addWidget(TestLabel1, 0, Qt::AlignTop);
    labels->addStretch();
    labels->addWidget(TestLabel2);
    labels->addStretch();
    labels->addWidget(TestLabel3, 0, Qt::AlignBottom);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    TestBtn1 = button(u"TestBtn1"_s, u"Test button 1"_s, TestGrad);
    TestBtn2 = button(u"TestBtn2"_s, u"Test button 2"_s, TestGrad);
    TestBtn3 = button(u"TestBtn3"_s, u"Test button 3"_s, TestGrad);
    buttons->addWidget(TestBtn1);
    buttons->addWidget(TestBtn2);
    buttons->addWidget(TestBtn3);
    TestDisabledBtn = button(u"TestDisabledBtn"_s, u"Disabled button"_s, TestGrad);
    // Stays disabled for good, to show the disabled face; UpdatePreview() changes its colours but
    // not its state. The grey below is what it shows until then.
    TestDisabledBtn->setEnabled(false);
    TestDisabledBtn->setColor(QColor(0xC0, 0xC0, 0xC0));
    TestDisabledBtn->setHotColor(QColor(0xC0, 0xC0, 0xC0));
    TestDisabledBtn->setDownColor(QColor(0xC0, 0xC0, 0xC0));
    preview->addLayout(labels);
    preview->addStretch(1);
    preview->addLayout(buttons);
    preview->addWidget(TestDisabledBtn, 0, Qt::AlignVCenter);
    // The watermark lies across the preview's left half, under its labels; it follows the
    // preview's size (TestGrad's resize, below).
    SampleLabel = new TJvLabel(u"SampleLabel"_s, u"SAMPLE"_s, TestGrad);
    QFont watermark = tahomaFont(20);
    watermark.setBold(true);
    SampleLabel->setFont(watermark);
    SampleLabel->setFontColor(QColor(0xB4, 0xB4, 0xB4));
    SampleLabel->setAngle(57);
    // A widget created later lies above its siblings, so the watermark, made last, has to be moved
    // beneath the labels and buttons.
    SampleLabel->lower();
    // Installed only now because eventFilter() uses both SampleLabel and ListBox, whichever object
    // the event is for; both must exist before the first event arrives.
    TestGrad->installEventFilter(this);
    body->addWidget(TestPanel, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    ApplyBtn = button(u"ApplyBtn"_s, u"Apply"_s, JvGradient1);
    CloseBtn = button(u"CloseBtn"_s, u"Close"_s, JvGradient1);
    bottom->addWidget(ApplyBtn);
    bottom->addWidget(CloseBtn);
    body->addLayout(bottom);

    // A double click anywhere in the list, on an entry or not, loads the selected file.
    ListBox->viewport()->installEventFilter(this);
    connect(SaveBtn, &QPushButton::clicked, this, &TColorFrm::SaveBtnclick);
    connect(LoadBtn, &QPushButton::clicked, this, &TColorFrm::LoadBtnclick);
    connect(DelBtn, &QPushButton::clicked, this, &TColorFrm::DelBtnclick);
    connect(DefaultBtn, &QPushButton::clicked, this, &TColorFrm::DefaultBtnclick);
    connect(ApplyBtn, &QPushButton::clicked, this, &TColorFrm::ApplyBtnclick);
    connect(CloseBtn, &QPushButton::clicked, this, &TColorFrm::CloseBtnclick);
    resize(478, 438);
}

// Collected from the panels at every call, so the result is a snapshot that does not follow later
// changes.
Scheme TColorFrm::scheme() const
{
    Scheme s;
    for (int n = 1; n <= ColorPreset::SwatchCount; ++n)
        s.at(n) = swatchColor(n);
    return s;
}

TColor TColorFrm::swatchColor(int swatch) const
{
    return swatchPanel(swatch)->color();
}

// Changes the panels and nothing else. Callers set FSchemeSaved themselves, and the preview keeps
// its old colours until UpdatePreview() runs.
void TColorFrm::setSwatches(const Scheme &scheme)
{
    for (int n = 1; n <= ColorPreset::SwatchCount; ++n)
        swatchPanel(n)->setColor(scheme.at(n));
}

void TColorFrm::SetDefaultColors()
{
    setSwatches(ColorPreset::builtInScheme());
    FSchemeSaved = false;
}

void TColorFrm::UpdatePreview()
{
    using namespace ColorPreset;
    // Turns a swatch into a colour Qt can draw. System colours are looked up in the application
    // palette; in a plain one the low byte is red, so 0x0000FF becomes QColor(255, 0, 0).
    const auto c = [this](int n) { return ColorScheme::toQColor(swatchColor(n)); };
    TestGrad->setColors(c(GradientStart), c(GradientEnd));
    for (TjanColorButton *b : {TestBtn1, TestBtn2, TestBtn3}) {
        b->setColor(c(ButtonFace));
        b->setHotColor(c(ButtonHover));
        b->setDownColor(c(ButtonDown));
        b->setFontColor(c(ButtonText));
        b->setHotFontColor(c(ButtonText));
        b->setDownFontColor(c(ButtonText));
    }
    TestDisabledBtn->setColor(c(ButtonDisabled));
    TestDisabledBtn->setHotColor(c(ButtonDisabled));
    TestDisabledBtn->setDownColor(c(ButtonDisabled));
    TestDisabledBtn->setFontColor(c(ButtonText));
    TestDisabledBtn->setHotFontColor(c(ButtonText));
    for (QLabel *l : {TestLabel1, TestLabel2, TestLabel3}) {
        QPalette p = l->palette();
        // Without a colour group this sets the active, inactive and disabled text alike.
        p.setColor(QPalette::WindowText, c(Text));
        l->setPalette(p);
    }
}

void TColorFrm::SavePreset(const QString &path)
{
    ColorPreset::writePreset(path, scheme());
}

void TColorFrm::LoadPreset(const QString &path)
{
    // The path is empty when no entry is selected in the list, so Load then does nothing and shows
    // no error.
    if (path.isEmpty() || !LocalFile::isRegularFile(path))
        return;
    // The file is read completely before the first swatch changes. If reading throws, the
    // swatches, the preview, the saved mark and the kept path all stay as they were.
    setSwatches(ColorPreset::readPreset(path));
    UpdatePreview();
    FSchemeSaved = true;
    keepPresetPath(path);
}

// The program folder's "Presets" folder, made when missing (one level only). Folders and
// files here are reached by their bytes: the program folder's name need not be UTF-8.
bool TColorFrm::presetDirReady() const
{
    // The folder is created only if it is not there yet; false means that neither worked.
    return LocalFile::isFolder(FPresetDir) || LocalFile::makeFolder(FPresetDir);
}

// Only watches: both cases fall through to the base class, so the gradient and the list still
// handle their events themselves.
bool TColorFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The watermark is in no layout, so its place is set by hand. Multiplying before dividing
    // keeps the integer result useful: a width of 300 gives 180, while 3 / 5 on its own would be
    // 0.
    if (watched == TestGrad && event->type() == QEvent::Resize)
        SampleLabel->setGeometry(0, 0, TestGrad->width() * 3 / 5, TestGrad->height());
    // In a Qt item view the mouse events go to the viewport, not to the list widget, hence the
    // comparison with the viewport.
    if (watched == ListBox->viewport() && event->type() == QEvent::MouseButtonDblClick)
        ListBoxDblClick();
    return QDialog::eventFilter(watched, event);
}

void TColorFrm::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; the window then stays where the user put it.
    if (!event->spontaneous())
        centreOnScreen(this);
    QDialog::showEvent(event);
    FormShow();
}

void TColorFrm::FormShow()
{
    FPresetDir = m_appDir + u"Presets"_s;
    if (presetDirReady()) {
        readPresetList();
        // From here on Apply writes no automatic preset until a pick, a drop or the default scheme
        // clears the mark. If the folder is not available, the mark keeps its value.
        FSchemeSaved = true;
    } else {
        // The list then shows nothing: no files from outside the preset folder are offered.
        ListBox->clear();
        plainMessage(108);
    }
}

void TColorFrm::readPresetList()
{
    // Clearing also drops the selection, so after a Save no entry is selected until the user
    // chooses one.
    ListBox->clear();
    // Regular files only: a FIFO or a link to a device is offered to no one.
    ListBox->addItems(LocalFile::regularFilesIn(FPresetDir).value_or(QStringList()));
}

QString TColorFrm::selectedPresetPath() const
{
    const QListWidgetItem *item = ListBox->currentItem();
    // Qt keeps the current item and the selection apart, so an item can be current without being
    // selected. Load, Save and Delete all go by the selected one.
    if (!item || !item->isSelected())
        return {};
    return FPresetDir + u'/' + item->text();
}

void TColorFrm::pick(int swatch)
{
    // The dialog opens on the colour as drawn. Accepting it, even unchanged, stores plain red,
    // green and blue, so a swatch that held a system colour no longer follows the desktop palette.
    const std::optional<QColor> chosen = chooseColor(ColorScheme::toQColor(swatchColor(swatch)));
    if (!chosen)
        return;
    swatchPanel(swatch)->setColor(ColorScheme::fromQColor(*chosen));
    FSchemeSaved = false;
    UpdatePreview();
}

// This slot and the ones like it below differ only in the swatch number they pass to pick();
// SwatchRows ties each of them to its button.
void TColorFrm::GradStartBtnclick()
{
    pick(ColorPreset::GradientStart);
}

void TColorFrm::GradEndBtnclick()
{
    pick(ColorPreset::GradientEnd);
}

void TColorFrm::ButtonFaceBtnclick()
{
    pick(ColorPreset::ButtonFace);
}

void TColorFrm::ButtonHoverBtnclick()
{
    pick(ColorPreset::ButtonHover);
}

void TColorFrm::ButtonDownBtnclick()
{
    pick(ColorPreset::ButtonDown);
}

void TColorFrm::ButtonTextBtnclick()
{
    pick(ColorPreset::ButtonText);
}

void TColorFrm::TextBtnclick()
{
    pick(ColorPreset::Text);
}

void TColorFrm::ButtonDisabledBtnclick()
{
    pick(ColorPreset::ButtonDisabled);
}

bool TColorFrm::Panel4DragOver(QObject *source) const
{
    // A null source, as from a drag that began in another program, gives null here too and is
    // refused.
    return qobject_cast<SwatchPanel *>(source) != nullptr;
}

void TColorFrm::Panel1DragDrop(SwatchPanel *target, QObject *source)
{
    auto *dragged = qobject_cast<SwatchPanel *>(source);
    if (!target || !dragged)
        return;
    target->setColor(dragged->color());
    // Dropping a swatch on itself is accepted and clears the mark as well, although the colour
    // stays the same.
    FSchemeSaved = false;
    UpdatePreview();
}

void TColorFrm::ListBoxDblClick()
{
    LoadBtnclick();
}

void TColorFrm::LoadBtnclick()
{
    // The exception must end here, as Qt does not support exceptions that leave a slot.
    try {
        LoadPreset(selectedPresetPath());
    } catch (const std::exception &e) {
        errorBox(QString::fromStdString(e.what()));
    }
}

void TColorFrm::SaveBtnclick()
{
    TAskFrm *ask = m_ask;
    if (!ask)
        return;
    const QListWidgetItem *item = ListBox->currentItem();
    // Suggests the selected preset's name, so saving over it needs no typing. Only the last suffix
    // is cut off: "a.b.ini" would give "a.b".
    ask->PresetEdit->setText(item && item->isSelected() ? QFileInfo(item->text()).completeBaseName()
                                                        : QString());
    if (ask->exec() != QDialog::Accepted)
        return;
    // Checked again at each save, since the folder can disappear while the window is open.
    if (!presetDirReady()) {
        plainMessage(107);
        return;
    }
    QString path;
    try {
        // Inside the try as well, so that a failure to form the path is reported like a failure to
        // write, and the list, the mark and the kept path stay unchanged.
        path = ColorPreset::presetPath(FPresetDir, ask->PresetEdit->text());
        SavePreset(path);
    } catch (const std::exception &e) {
        errorBox(QString::fromStdString(e.what()));
        return;
    }
    readPresetList();
    FSchemeSaved = true;
    // The saved file becomes the current preset: an Apply right after writes no automatic
    // preset, and the main window's next activation must not bring back an older one.
    keepPresetPath(path);
}

void TColorFrm::DelBtnclick()
{
    QListWidgetItem *item = ListBox->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString path = FPresetDir + u'/' + item->text();
    // Opened and closed first, as a file another program holds open is not deleted; only a
    // regular file, opened without blocking.
    const bool ok = LocalFile::canOpenForReading(path) && LocalFile::remove(path);
    if (!ok) {
        // Goes to the message box directly because plainMessage() shows no icon and this is an
        // error.
        plainMessageBox(this, QMessageBox::Critical, u"Kestrelmarch"_s, customMsg(109));
        return;
    }
    // takeItem() hands the item over to the caller, so it has to be deleted here. The entry goes
    // only once its file is gone.
    delete ListBox->takeItem(ListBox->row(item));
}

void TColorFrm::DefaultBtnclick()
{
    SetDefaultColors();
    UpdatePreview();
}

void TColorFrm::ApplyBtnclick()
{
    // The preset is written before any window is recoloured, and a failure returns before that
    // step. The mark stays cleared, so another Apply writes an automatic preset again.
    if (!FSchemeSaved) {
        const QString path = ColorPreset::autoPresetPath(FPresetDir);
        try {
            SavePreset(path);
        } catch (const std::exception &e) {
            errorBox(QString::fromStdString(e.what()));
            return;
        }
        keepPresetPath(path);
    }
    ColorScheme::applyToProgram(LanguageApply::programWindows(), scheme());
}

void TColorFrm::CloseBtnclick()
{
    // Closing neither asks nor applies anything; the swatches keep their colours, unsaved ones
    // included, and scheme() goes on returning them.
    done(QDialog::Accepted);
}

void TColorFrm::plainMessage(int n)
{
    plainMessageBox(this, QMessageBox::NoIcon, u"Kestrelmarch"_s, customMsg(n));
}

void TColorFrm::errorBox(const QString &text)
{
    plainMessageBox(this, QMessageBox::Critical, u"Kestrelmarch"_s, text);
}
