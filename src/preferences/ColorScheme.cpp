#include "ColorScheme.h"

#include "ColorUnit.h"
#include "JanColorButton.h"
#include "JvGradient.h"
#include "JvSpecialProgress.h"
#include "JvWaitingGradient.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

using namespace Qt::StringLiterals;
using ColorPreset::Scheme;

namespace ColorScheme {

namespace {

// Where each system colour comes from on this desktop; indices without a role of their
// own follow the button face.
struct SystemRole
{
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
constexpr SystemRole SystemRoles[] = {
    {0, QPalette::Active, QPalette::Button},           // scroll bar
    {1, QPalette::Active, QPalette::Dark},             // desktop background
    {2, QPalette::Active, QPalette::Highlight},        // active caption
    {3, QPalette::Inactive, QPalette::Mid},            // inactive caption
    {4, QPalette::Active, QPalette::Window},           // menu
    {5, QPalette::Active, QPalette::Base},             // window
    {6, QPalette::Active, QPalette::Shadow},           // window frame
    {7, QPalette::Active, QPalette::WindowText},       // menu text
    {8, QPalette::Active, QPalette::WindowText},       // window text
    {9, QPalette::Active, QPalette::HighlightedText},  // caption text
    {10, QPalette::Active, QPalette::Window},          // active border
    {11, QPalette::Inactive, QPalette::Window},        // inactive border
    {12, QPalette::Active, QPalette::Mid},             // application work space
    {13, QPalette::Active, QPalette::Highlight},       // highlight
    {14, QPalette::Active, QPalette::HighlightedText}, // highlight text
    {15, QPalette::Active, QPalette::Button},          // button face
    {16, QPalette::Active, QPalette::Dark},            // button shadow
    {17, QPalette::Disabled, QPalette::Text},          // grey text
    {18, QPalette::Active, QPalette::ButtonText},      // button text
    {19, QPalette::Disabled, QPalette::WindowText},    // inactive caption text
    {20, QPalette::Active, QPalette::Light},           // button highlight
    {21, QPalette::Active, QPalette::Shadow},          // 3D dark shadow
    {22, QPalette::Active, QPalette::Midlight},        // 3D light
    {23, QPalette::Active, QPalette::ToolTipText},     // info text
    {24, QPalette::Active, QPalette::ToolTipBase},     // info background
    {26, QPalette::Active, QPalette::Link},            // hot light
    {27, QPalette::Active, QPalette::Highlight},       // gradient active caption
    {28, QPalette::Inactive, QPalette::Midlight},      // gradient inactive caption
    {29, QPalette::Active, QPalette::Highlight},       // menu highlight
    {30, QPalette::Active, QPalette::Window},          // menu bar
};

QColor systemColor(int index)
{
    const QPalette palette = QApplication::palette();
    for (const SystemRole &r : SystemRoles) {
        if (r.index == index)
            return palette.color(r.group, r.role);
    }
    return palette.color(QPalette::Active, QPalette::Button);
}

QColor swatch(const Scheme &s, int n)
{
    return toQColor(s.at(n));
}

// A disabled label keeps the desktop's greyed text, as the system draws it whatever the
// label's colour.
void setTextColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, c);
    p.setColor(QPalette::Inactive, QPalette::WindowText, c);
    w->setPalette(p);
}

void setBackground(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

bool onLogo(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (p->objectName() == u"Logo"_s)
            return true;
    }
    return false;
}

} // namespace

QColor toQColor(TColor c)
{
    if (c == ColorPreset::clNone)
        return Qt::transparent;
    if (c == ColorPreset::clDefault)
        return systemColor(15);
    if (ColorPreset::isSystemColor(c))
        return systemColor(int(c & 0xFF));
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

TColor fromQColor(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return ColorPreset::rgbColor(rgb.red(), rgb.green(), rgb.blue());
}

void enableThemedButton(TjanColorButton *button, const Scheme &scheme)
{
    if (!button)
        return;
    button->setColor(swatch(scheme, ColorPreset::ButtonFace));
    button->setDownColor(swatch(scheme, ColorPreset::ButtonDown));
    button->setHotColor(swatch(scheme, ColorPreset::ButtonHover));
    button->setEnabled(true);
}

void disableThemedButton(TjanColorButton *button, const Scheme &scheme)
{
    if (!button)
        return;
    const QColor disabled = swatch(scheme, ColorPreset::ButtonDisabled);
    button->setColor(disabled);
    button->setDownColor(disabled);
    button->setHotColor(disabled);
    button->setEnabled(false);
}

void applyToWindow(QWidget *window, const Scheme &scheme)
{
    const QColor text = swatch(scheme, ColorPreset::Text);
    const QColor buttonText = swatch(scheme, ColorPreset::ButtonText);
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (w->window() != window)
            continue; // a component of a window of its own
        if (auto *button = qobject_cast<TjanColorButton *>(w)) {
            button->setFontColor(buttonText);
            button->setHotFontColor(buttonText);
            if (button->isEnabled()) {
                button->setColor(swatch(scheme, ColorPreset::ButtonFace));
                button->setHotColor(swatch(scheme, ColorPreset::ButtonHover));
                button->setDownColor(swatch(scheme, ColorPreset::ButtonDown));
            } else {
                const QColor disabled = swatch(scheme, ColorPreset::ButtonDisabled);
                button->setColor(disabled);
                button->setHotColor(disabled);
                button->setDownColor(disabled);
            }
        } else if (auto *gradient = qobject_cast<TJvGradient *>(w)) {
            gradient->setColors(swatch(scheme, ColorPreset::GradientStart),
                                swatch(scheme, ColorPreset::GradientEnd));
        } else if (qobject_cast<QLabel *>(w) && !onLogo(w)) {
            setTextColor(w, text);
        }
    }
}

namespace {
// The main window's own component of that name, not one of the side windows it owns.
template <typename T> T *ownComponent(QWidget *window, const QString &name)
{
    for (T *w : window->findChildren<T *>(name)) {
        if (w->window() == window)
            return w;
    }
    return nullptr;
}
} // namespace

void applyToMainElements(QWidget *main, const Scheme &scheme)
{
    const QColor start = swatch(scheme, ColorPreset::GradientStart);
    const QColor end = swatch(scheme, ColorPreset::GradientEnd);
    for (const QString &name : {u"BalPanel"_s, u"KozepPanel"_s, u"JobbPanel"_s, u"QueuePanel"_s}) {
        if (auto *panel = ownComponent<QWidget>(main, name))
            setBackground(panel, end);
    }
    if (auto *waiting = ownComponent<TJvWaitingGradient>(main, u"WaitingPB"_s)) {
        waiting->setStartColor(start);
        waiting->setEndColor(end);
        waiting->setColor(start);
    }
    for (const QString &name : {u"PB"_s, u"GPB"_s}) {
        if (auto *bar = ownComponent<TJvSpecialProgress>(main, name)) {
            bar->setColor(end);
            bar->setStartColor(end);
            bar->setEndColor(start);
        }
    }
}

void applyToProgram(const QList<QWidget *> &windows, const Scheme &scheme)
{
    for (QWidget *window : windows) {
        if (window->objectName() == u"AboutFrm"_s)
            continue; // the About box keeps its design colours
        applyToWindow(window, scheme);
    }
    for (QWidget *window : windows) {
        if (window->objectName() == u"MainFrm"_s)
            applyToMainElements(window, scheme);
    }
}

} // namespace ColorScheme

namespace {
// Until a preset is loaded or a colour is set, the swatches hold no scheme of their own:
// all eight are the system button face. Recolouring with that would turn every designed
// button grey at the end of the first run, so the rule then only switches the button.
bool schemeIsUnset(const ColorPreset::Scheme &scheme)
{
    return scheme == ColorPreset::uniformScheme(ColorPreset::clBtnFace);
}
} // namespace

ColorPreset::Scheme ThemedButtons::scheme() const
{
    return m_colors ? m_colors->scheme() : ColorPreset::uniformScheme(ColorPreset::clBtnFace);
}

void ThemedButtons::EnableThemedButton(TjanColorButton *button) const
{
    const ColorPreset::Scheme now = scheme();
    if (schemeIsUnset(now))
        button->setEnabled(true);
    else
        ColorScheme::enableThemedButton(button, now);
}

void ThemedButtons::DisableThemedButton(TjanColorButton *button) const
{
    const ColorPreset::Scheme now = scheme();
    if (schemeIsUnset(now))
        button->setEnabled(false);
    else
        ColorScheme::disableThemedButton(button, now);
}
