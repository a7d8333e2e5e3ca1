#pragma once
// Opens a web or mail address with the desktop's handler (xdg-open), the way the shell
// opens a link. The address is the handler's one argument, never part of a command line.

#include <QString>
#include <QUrl>

namespace Browser {

// Only "http:", "https:" (with a host) and "mailto:" (with an address) are ever handed on:
// an address from a language file or a downloaded file can never make the handler open a
// local file or start another program.
bool isOpenable(const QUrl &url);

// "mailto:" and address when the text is a plain address, empty otherwise: no "?", "&",
// "#" or "%" (which would add header fields or a body, encoded or not, that some mail
// programs take from the link), no "/", no blanks and no control characters. For every
// mail link made from outside text.
QString mailtoAddress(const QString &address);

// Starts the handler (xdg-open, found on PATH) with the address in its encoded form as its
// one argument and returns at once. False when the address is not openable or no handler
// can be started; true says only that the handler was started.
bool open(const QUrl &url);

} // namespace Browser
