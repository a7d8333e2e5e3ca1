#pragma once
// The colour scheme on the windows: the button colour rule and Apply's walk over every
// window. The scheme itself is the colour window's eight swatches (TColorFrm::scheme());
// its file format is ColorPreset.
//
// For code that enables or disables a colour button while the program runs (the check
// run, the options dialog, the name prompt), the rule is ThemedButtons, which the main
// window holds (TMainFrm::EnableThemedButton and DisableThemedButton are its):
//     buttons.EnableThemedButton(button);   // faces 3, 5, 4 of the swatches now, enabled
//     buttons.DisableThemedButton(button);  // faces at swatch 8, disabled
// Both read the swatches at the moment of the call and leave the text colours alone.

#include "ColorPreset.h"

#include <QColor>
#include <QList>

class QWidget;
class TColorFrm;
class TjanColorButton;

namespace ColorScheme {

// The colour a TColor shows on this desktop: a plain colour as it is, a system colour from
// the application's palette, clNone transparent.
QColor toQColor(TColor c);
// The plain TColor of a colour (what the colour dialog yields).
TColor fromQColor(const QColor &c);

// The button colour rule, with the swatches of scheme.
void enableThemedButton(TjanColorButton *button, const ColorPreset::Scheme &scheme);
void disableThemedButton(TjanColorButton *button, const ColorPreset::Scheme &scheme);

// Apply's walk over one window: its labels take the text colour, its colour buttons the
// button text colour and the faces of their state, its gradients the gradient colours.
// Components of windows that window owns are theirs, not its. The labels on the main
// window's logo banner keep their own colour: they are drawn on the dark picture.
void applyToWindow(QWidget *window, const ColorPreset::Scheme &scheme);
// The main window's panels, waiting bar and progress bars, found by their names.
void applyToMainElements(QWidget *main, const ColorPreset::Scheme &scheme);
// Every program window but the About box ("AboutFrm"), then the main window's ("MainFrm")
// elements.
void applyToProgram(const QList<QWidget *> &windows, const ColorPreset::Scheme &scheme);

} // namespace ColorScheme

// The button colour rule with the colour window's swatches as they are at each call (the
// system button face in all eight before anything was put into them, and without a colour
// window). While the swatches hold no scheme of their own, the rule only switches buttons.
class ThemedButtons
{
public:
    void setColorWindow(const TColorFrm *colors) { m_colors = colors; }
    void EnableThemedButton(TjanColorButton *button) const;
    void DisableThemedButton(TjanColorButton *button) const;

private:
    ColorPreset::Scheme scheme() const;
    const TColorFrm *m_colors = nullptr;
};
