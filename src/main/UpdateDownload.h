#pragma once
// The update check's download, in a library of its own beside the program
// (libkm_updatedownload.so in the program folder): only it links QtNetwork, so a start of
// the program does not load the network library that most starts never use. The program
// loads it by path at the first check.
//
// The interface is a plain abstract class with inline members only, so that neither side
// needs the other's symbols.

#include <QByteArray>
#include <QString>

#include <functional>

class UpdateDownload
{
public:
    virtual ~UpdateDownload() = default; // a download under way ends without its end call
    // Starts one GET of url (no cache, Accept: */*, the given stall limit in ms). onData
    // gets every piece received; onEnd follows once, with whether the transfer ended
    // without a network error and the HTTP status (0 when there was none).
    virtual void get(const QString &url, int transferTimeout,
                     std::function<void(const QByteArray &)> onData,
                     std::function<void(bool ok, int status)> onEnd) = 0;
    // Ends the download under way: onEnd follows at once.
    virtual void abort() = 0;
    virtual bool busy() const = 0;
};

// The library's one entry point: a new download object, owned by the caller.
extern "C" {
using UpdateDownloadFactory = UpdateDownload *(*)();
}
#define KM_UPDATE_DOWNLOAD_ENTRY "km_createUpdateDownload"
