#pragma once
// The numbered message list: every text the program shows or writes besides component
// captions. Messages are addressed by position (0 to 133) in the active language's
// [CustomMessages] section; the keys written in the file play no part.

#include "MessageFormat.h"

#include <QStringList>

class MessageList
{
public:
    static constexpr int Count = 134;

    // The lines of the active language's [CustomMessages] section, "key=value", in file
    // order. Replaced as a whole when a language is applied.
    QStringList CustomMessages;

    // The text after the first "=" of line n. A position that the active language does not
    // fill (a short or missing section) gives the built-in English text, so a partial
    // translation never breaks a run; a position outside 0..133 gives empty text.
    QString CustomMsg(int n) const;

    // Message n filled with args. A translated template whose placeholders differ from the
    // built-in English one is not trusted: the English template is filled instead.
    QString Format(int n, const QList<MessageArg> &args) const;

    // Replaces the list by the "key=value" lines of a [CustomMessages] section.
    void replace(const QStringList &sectionLines) { CustomMessages = sectionLines; }

    // The built-in English messages, 134 of them, as the built-in language text holds them.
    static const QStringList &builtInMessages();
    // The built-in English language text, line by line (323 lines).
    static const QStringList &builtInText();
    static QString builtInResourcePath();
};
