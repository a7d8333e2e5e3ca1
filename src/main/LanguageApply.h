#pragma once
// Putting a language onto the program's windows and reading their captions back: the walk
// over every window and every named component that shows a caption.

#include <QList>
#include <QString>

#include <functional>

class MessageList;
class QObject;
class QWidget;

namespace LanguageApply {

// The name of the main window, whose title no language sets.
inline QString mainWindowName()
{
    return QStringLiteral("MainFrm");
}

// The program's windows, in the order they were created: every top-level window and dialog
// that has a name. Menus, tool tips and unnamed boxes are not windows of the program.
QList<QWidget *> programWindows();

// How one kind of component holds the text a user sees as its caption.
struct CaptionKind
{
    QString (*get)(QObject *component);
    void (*set)(QObject *component, const QString &caption);
};

// The caption kind of a component: button and check box text, label text (not a label that
// shows a picture), group box title, menu title, action text, the caption of a tab page in
// its tab widget, and a QString property named "caption" declared by a component of ours.
// Nothing for any other component.
const CaptionKind *captionKind(QObject *component);

// Calls visit for each named component of window that has a caption, in creation order
// (children before their parent's next sibling). Windows owned by window are windows of
// their own and are not entered; neither are Qt's own named parts (names "qt_...", tab bars).
void forEachCaption(QWidget *window,
                    const std::function<void(QObject *component, const CaptionKind &kind)> &visit);

// Sets the title of every program window but the main one from the language file at path
// ("Kestrelmarch" when the file has none for it), the caption of every named component with
// a caption for which the file has a key (the others keep theirs), then replaces messages
// by the file's [CustomMessages] lines. A missing or broken file reads as one without
// sections.
void applyLanguageFile(const QString &path, MessageList &messages);

// The built-in English text, applied through appDir's "temp.lng": written, applied, deleted
// (a failure to delete is ignored). Throws LanguageFileError naming the file when it cannot
// be written.
void applyBuiltInLanguage(const QString &appDir, MessageList &messages);

// Writes every program window's title and non-empty captions, as shown now, into the INI
// file at path. Throws ProfileIniError naming the file when it cannot be written.
void exportCaptions(const QString &path);

} // namespace LanguageApply
