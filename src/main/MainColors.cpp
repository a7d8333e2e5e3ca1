// The main window's colour preset: reloaded at every activation. The close stores its path
// with the window geometry (writeWindowGeometry), from the mirror that loading a preset and
// Apply keep.
#include "MainUnit.h"

#include "ColorPreset.h"
#include "ColorUnit.h"
#include "LocalFile.h"
#include "PlainText.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

// The stored preset is loaded and applied to every window; when its file is gone the
// colour window holds the built-in colours and nothing is recoloured; with no preset
// stored nothing happens. A preset that cannot be read is reported once and the rest of
// the activation goes on, so that a broken file never stops the language or a run that
// the command line asked for.
void TMainFrm::loadStoredPreset()
{
    TColorFrm *colors = m_side.ColorFrm;
    const QString path = options.PresetPath;
    if (!colors || path.isEmpty())
        return;
    if (!LocalFile::isRegularFile(path)) {
        colors->SetDefaultColors();
        return;
    }
    try {
        colors->LoadPreset(path);
    } catch (const ColorPreset::ColorPresetError &e) {
        if (e.message() != m_presetLoadError) {
            m_presetLoadError = e.message();
            plainMessageBox(this, QMessageBox::Critical, u"Kestrelmarch"_s, e.message());
        }
        return;
    }
    m_presetLoadError.clear();
    colors->ApplyBtnclick();
}

void TMainFrm::EnableThemedButton(TjanColorButton *button)
{
    m_themedButtons.EnableThemedButton(button);
}

void TMainFrm::DisableThemedButton(TjanColorButton *button)
{
    m_themedButtons.DisableThemedButton(button);
}
