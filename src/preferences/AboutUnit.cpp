/*
 * Builds the window in its constructor: a gradient widget fills the dialog, and one vertical
 * layout on it stacks the title, the program list, the disclaimer, the mail link, the credits and
 * the close button. Small helpers make the labels, so that colour, alignment and link target are
 * set the same way throughout. Two tables of label pairs fix the row order of the two grids,
 * whatever the numbers in the member names. The picture is painted by a free function and handed
 * to a label. Showing the dialog centres it; the button ends it as accepted.
 */
#include "AboutUnit.h"

#include "JanColorButton.h"
#include "JanWebLabel.h"
#include "JvGradient.h"
#include "JvgLabel.h"
#include "PlainText.h"
#include "WindowFont.h"
#include "WindowPlace.h"

#include "km/BuildConfig.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The project's own pages, for what has no page of its own on this platform.
const QString OwnSite = u"http://kestrelmarch.invalid"_s;

// A QLabel draws its text in the palette's WindowText role. The three groups are set together
// because a colour set for Active alone would give way to the default one as soon as the window
// lost the focus or was disabled.
void colour(QWidget *w, const QColor &c)
{
    // The change is made on a copy of the palette, which keeps the widget's other roles as they
    // were.
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::WindowText, c);
    w->setPalette(p);
}

// The caller passes the horizontal flag alone; vertical centring is added here, so that labels of
// different heights still line up in a grid row. The parent owns the label, and the returned
// pointer is for reference.
QLabel *label(const QString &name, const QString &caption, const QColor &c, Qt::Alignment align,
              QWidget *parent)
{
    QLabel *l = plainLabel(name, caption, parent);
    l->setAlignment(align | Qt::AlignVCenter);
    colour(l, c);
    return l;
}

// Target and caption are separate because they can differ: the mail link shows the bare address
// while its target is a mailto: address with a subject. Alignment is not set here, so a link that
// stands in a right-aligned column needs its own setAlignment, as AudiophileLabel does.
TjanWebLabel *link(const QString &name, const QString &target, const QString &caption,
                   const QColor &c, QWidget *parent)
{
    auto *l = new TjanWebLabel(name, parent);
    l->setText(caption);
    l->setUrlOrEmail(target);
    colour(l, c);
    return l;
}

TjanWebLabel *webLink(const QString &name, const QString &address, QWidget *parent)
{
    return link(name, address, address, Qt::yellow, parent);
}

// Hands back the label it was given, so that it can wrap a label() call within an assignment. The
// result is a plain QLabel pointer, which is why davWebLabel1 is stored in its own member first
// and made bold afterwards.
QLabel *bold(QLabel *l)
{
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

QPixmap aboutPicture()
{
    // A disc with a waveform across it: what the program looks at.
    QPixmap pm(190, 71);
    // A new pixmap holds undefined pixels; clearing it to transparent also lets the window's
    // gradient show around the disc.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // With radius 33 the disc spans 2.5 to 68.5 vertically; half the 1.5 outline adds 0.75 on each
    // side, which still fits the height of 71.
    const QPointF centre(38, 35.5);
    // The gradient's radius equals the disc's, so the last colour stop falls exactly on the rim.
    QRadialGradient disc(centre, 33);
    disc.setColorAt(0, QColor(0xf4, 0xf1, 0xe8));
    disc.setColorAt(0.55, QColor(0xb8, 0xc8, 0xe0));
    disc.setColorAt(1, QColor(0x6f, 0x8f, 0xc0));
    p.setPen(QPen(QColor(0x1d, 0x2b, 0x4a), 1.5));
    p.setBrush(disc);
    p.drawEllipse(centre, 33, 33);
    p.setBrush(QColor(0x1d, 0x2b, 0x4a));
    p.drawEllipse(centre, 6, 6);

    QPainterPath wave;
    wave.moveTo(20, 35.5);
    // One point per pixel column from 20 to 184, with t running from 0 to 1 (164 is 184 - 20). The
    // envelope shrinks from 26 at the left to 4 at the right, so the wave stays between 9.5 and
    // 61.5, inside the picture. As 31.4 is nearly ten pi, the sine makes about five cycles and
    // ends close to the centre line.
    for (int x = 20; x <= 184; ++x) {
        const qreal t = (x - 20) / 164.0;
        const qreal envelope = 22 * (1 - t) + 4;
        wave.lineTo(x, 35.5 - envelope * std::sin(t * 31.4) * std::cos(t * 7.3));
    }
    // The dark brush of the disc's hub is still set here; without clearing it drawPath would fill
    // the areas between the wave and its chord.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xf0, 0xb4, 0x5a), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(wave);
    return pm;
}

TAboutFrm::TAboutFrm(QWidget *parent)
    // A close box only, as the tool window it is elsewhere; a dialog for the language walk.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(u"AboutFrm"_s);
    setWindowTitle(u"About..."_s);
    setFont(tahomaFont(8));
    // The size cannot change, so text that grows, in a translation for instance, has to fit by
    // wrapping or by using up the stretches between the blocks.
    setFixedSize(ClientWidth, ClientHeight);

    // This must come first: the layout is installed on this widget and the labels, links and
    // button below are created as its children.
    JvGradient1 = TJvGradient::fillWindow(this);
    JvGradient1->setColors(QColor(0, 0, 128), QColor(0, 0, 255)); // navy to blue
    auto *box = new QVBoxLayout(JvGradient1);
    box->setContentsMargins(14, 8, 14, 10);
    box->setSpacing(5);

    KVANLabel = new TJvgLabel(u"KVANLabel"_s, u"Kestrelmarch"_s, JvGradient1);
    QFont title(u"Arial"_s);
    // The list replaces the single family named above and gives Qt substitutes to try in order
    // where Arial is not installed.
    title.setFamilies({u"Arial"_s, u"Liberation Sans"_s, u"DejaVu Sans"_s});
    title.setPointSize(32);
    title.setBold(true);
    KVANLabel->setFont(title);
    box->addWidget(KVANLabel);

    IntroLabel = label(u"IntroLabel"_s,
                       u"Kestrelmarch is freeware. It relies on these programs, each the work and "
                       "property of its own authors:"_s,
                       Qt::white, Qt::AlignHCenter, JvGradient1);
    // Without wrapping, the sentence would ask for one long line, while the window leaves 593
    // pixels between its margins (621 - 14 - 14).
    IntroLabel->setWordWrap(true);
    box->addWidget(IntroLabel);

    // The programs: name on the right of the left column, its page beside it.
    auto *programs = new QGridLayout;
    programs->setHorizontalSpacing(4);
    programs->setVerticalSpacing(1);
    const Qt::Alignment right = Qt::AlignRight;
    JvLabel2 = label(u"JvLabel2"_s, u"Monkey's Audio: "_s, Qt::yellow, right, JvGradient1);
    JvLabel3 = label(u"JvLabel3"_s, u"FLAC: "_s, Qt::yellow, right, JvGradient1);
    JvLabel12 = label(u"JvLabel12"_s, u"Shorten: "_s, Qt::yellow, right, JvGradient1);
    JvLabel13 = label(u"JvLabel13"_s, u"LPAC:"_s, Qt::yellow, right, JvGradient1);
    JvLabel4 = label(u"JvLabel4"_s, u"CD records authenticity detector: "_s, Qt::yellow, right,
                     JvGradient1);
    davWebLabel2 = webLink(u"davWebLabel2"_s, u"https://www.monkeysaudio.com/"_s, JvGradient1);
    davWebLabel3 = webLink(u"davWebLabel3"_s, u"https://xiph.org/flac/"_s, JvGradient1);
    // Shorten is decoded by FFmpeg here; LPAC has no decoder on this platform.
    davWebLabel5 = webLink(u"davWebLabel5"_s, u"https://ffmpeg.org/"_s, JvGradient1);
    davWebLabel6 = webLink(u"davWebLabel6"_s, OwnSite + u"/lpac/"_s, JvGradient1);
    davWebLabel4 = webLink(u"davWebLabel4"_s, OwnSite + u"/analyzer/"_s, JvGradient1);
    // The pairing and the order on screen are set here. The numbers in the names do not match:
    // JvLabel12 goes with davWebLabel5, and JvLabel4 comes last with davWebLabel4.
    const std::pair<QLabel *, TjanWebLabel *> rows[] = {{JvLabel2, davWebLabel2},
                                                        {JvLabel3, davWebLabel3},
                                                        {JvLabel12, davWebLabel5},
                                                        {JvLabel13, davWebLabel6},
                                                        {JvLabel4, davWebLabel4}};
    int row = 0;
    for (const auto &[name, page] : rows) {
        programs->addWidget(name, row, 0);
        // AlignLeft keeps the link at its own width instead of stretching it over the whole cell.
        programs->addWidget(page, row, 1, Qt::AlignLeft);
        ++row;
    }
    // Equal stretch shares the spare width between both columns, which keeps the seam between name
    // and page near the middle.
    programs->setColumnStretch(0, 1);
    programs->setColumnStretch(1, 1);
    box->addLayout(programs);
    box->addStretch(1);

    SafetyLabel = label(u"SafetyLabel"_s,
                        u"This software is provided as it is, without any warranty. Use it at your "
                        "own risk!"_s,
                        Qt::white, Qt::AlignHCenter, JvGradient1);
    SafetyLabel->setWordWrap(true);
    box->addWidget(SafetyLabel);

    const QString mail = QString::fromUtf8(KM_AUTHOR_EMAIL);
    // The address comes from the build configuration and serves twice, as the visible caption and
    // inside the mailto: target.
    davWebLabel1 = link(u"davWebLabel1"_s, u"mailto:"_s + mail + u"?subject=Kestrelmarch"_s, mail,
                        Qt::white, JvGradient1);
    bold(davWebLabel1);
    box->addWidget(davWebLabel1, 0, Qt::AlignHCenter);
    box->addStretch(1);

    ThanksLabel =
        bold(label(u"ThanksLabel"_s, u"THANKS TO:"_s, Qt::white, Qt::AlignHCenter, JvGradient1));
    box->addSpacing(2);
    box->addWidget(ThanksLabel);

    // The credits, with the picture on their right.
    auto *lower = new QHBoxLayout;
    auto *credits = new QGridLayout;
    credits->setHorizontalSpacing(6);
    credits->setVerticalSpacing(1);
    LogoLabel = label(u"LogoLabel"_s, u"Logo design:"_s, Qt::white, right, JvGradient1);
    AudiophileLabel = link(u"AudiophileLabel"_s, OwnSite + u"/community/"_s,
                           u"Hungarian audiophile community:"_s, Qt::white, JvGradient1);
    // The other captions in this column get their right alignment from label(); this one is a
    // link, so it is set here to match them.
    AudiophileLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ConsoleLabel =
        label(u"ConsoleLabel"_s, u"for the 'consoleapp' help:"_s, Qt::white, right, JvGradient1);
    SendToLabel = label(u"SendToLabel"_s, u"'Send to' help:"_s, Qt::white, right, JvGradient1);
    VelderLabel =
        label(u"VelderLabel"_s, u"Some useful components:"_s, Qt::white, right, JvGradient1);
    TrackBarLabel =
        label(u"TrackBarLabel"_s, u"XiTrackBar component:"_s, Qt::white, right, JvGradient1);
    MultiLingLabel = label(u"MultiLingLabel"_s, u"Multilingual interface help:"_s, Qt::white, right,
                           JvGradient1);
    const Qt::Alignment left = Qt::AlignLeft;
    JvLabel15 = label(u"JvLabel15"_s, u"Maren Holt"_s, Qt::white, left, JvGradient1);
    JvLabel1 = label(u"JvLabel1"_s, u"the Marsh Listening Circle"_s, Qt::white, left, JvGradient1);
    JvLabel5 = label(u"JvLabel5"_s, u"Ivo Brandt"_s, Qt::white, left, JvGradient1);
    JvLabel11 = label(u"JvLabel11"_s, u"Tessa Quill"_s, Qt::white, left, JvGradient1);
    JvLabel14 = label(u"JvLabel14"_s, u"Pell & Ward"_s, Qt::white, left, JvGradient1);
    JvLabel6 = link(u"JvLabel6"_s, OwnSite + u"/credits/ostby/"_s, u"Rune Ostby"_s, Qt::white,
                    JvGradient1);
    JvLabel9 =
        label(u"JvLabel9"_s, u"Fennick Software's translators"_s, Qt::white, left, JvGradient1);
    const std::pair<QLabel *, QLabel *> creditRows[] = {
        {LogoLabel, JvLabel15},    {AudiophileLabel, JvLabel1}, {ConsoleLabel, JvLabel5},
        {SendToLabel, JvLabel11},  {VelderLabel, JvLabel14},    {TrackBarLabel, JvLabel6},
        {MultiLingLabel, JvLabel9}};
    // The counter is shared with the programs grid and has to start again at 0, or the credits
    // would begin at row 5.
    row = 0;
    for (const auto &[what, who] : creditRows) {
        credits->addWidget(what, row, 0);
        credits->addWidget(who, row, 1, Qt::AlignLeft);
        ++row;
    }
    credits->setColumnStretch(0, 1);
    credits->setColumnStretch(1, 1);
    // Stretch 1 gives the credits the spare width, while the picture column keeps the 190 pixels
    // of its fixed-size label.
    lower->addLayout(credits, 1);

    auto *pictureColumn = new QVBoxLayout;
    // The stretch above the picture pushes it down to the bottom edge of the credits.
    pictureColumn->addStretch();
    Image1 = new QLabel(JvGradient1);
    Image1->setObjectName(u"Image1"_s);
    Image1->setPixmap(aboutPicture());
    Image1->setFixedSize(190, 71);
    pictureColumn->addWidget(Image1);
    lower->addLayout(pictureColumn);
    box->addLayout(lower);
    box->addStretch(1);

    JvLabel8 = link(u"JvLabel8"_s, u"https://www.qt.io/"_s, u"Qt"_s, Qt::white, JvGradient1);
    box->addWidget(JvLabel8, 0, Qt::AlignHCenter);
    BetaTestersLabel =
        bold(label(u"BetaTestersLabel"_s, u"All betatesters from all around the world!"_s,
                   Qt::white, Qt::AlignHCenter, JvGradient1));
    box->addWidget(BetaTestersLabel);

    box->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CloseBtn = new TjanColorButton(u"CloseBtn"_s, u"Close"_s, JvGradient1);
    buttons->addWidget(CloseBtn);
    box->addLayout(buttons);

    connect(CloseBtn, &QPushButton::clicked, this, &TAboutFrm::CloseBtnclick);
}

void TAboutFrm::CloseBtnclick()
{
    accept();
}

void TAboutFrm::showEvent(QShowEvent *event)
{
    // A spontaneous show event comes from the window system, as when a minimised window is
    // restored. Centring is left out then, so that a window the user has moved stays where it was
    // put.
    if (!event->spontaneous())
        centreOnScreen(this);
    QDialog::showEvent(event);
}
