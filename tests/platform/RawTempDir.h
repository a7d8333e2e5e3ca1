#pragma once
// A temporary folder for tests that make names which are not UTF-8. QTemporaryDir removes
// its tree through Qt's decoded names and leaves such files behind; this one removes it
// byte for byte.

#include <QByteArray>
#include <QTemporaryDir>

#include <ftw.h>
#include <stdio.h>

class RawTempDir
{
public:
    RawTempDir() { m_dir.setAutoRemove(false); }
    ~RawTempDir()
    {
        if (!m_dir.isValid())
            return;
        ::nftw(
            m_dir.path().toUtf8().constData(),
            [](const char *path, const struct stat *, int, FTW *) {
                ::remove(path);
                return 0; // go on whatever happened
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
    RawTempDir(const RawTempDir &) = delete;
    RawTempDir &operator=(const RawTempDir &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
