#pragma once

#include "ProfileIni.h"

#include <QString>

#include <optional>
#include <stdexcept>

// A registry read or write that failed; the text says which value and which file.
class RegistryError : public std::runtime_error
{
public:
    explicit RegistryError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The program's option store: one key of typed values (DWORD, string) with value names
// compared without case. On this platform the key is the section KeyPath of a per-user
// INI file; each value is stored with its type ("dword:0000002a", "sz:\"text\"").
// Every write stores the whole file through a side file that is renamed over it, so a
// crash never leaves half a store. A store that cannot be read, or that is cut short,
// reads as far as it can and is only rewritten by a writer.
class Registry
{
public:
    static const QString KeyPath; // "Software\\Fennick Software\\Kestrelmarch"

    Registry(); // the store named by defaultStoreFile()
    explicit Registry(const QString &storeFile);

    // KESTRELMARCH_REGISTRY when set, else "Kestrelmarch/registry.ini" in the user's
    // configuration folder.
    static QString defaultStoreFile();
    QString storeFile() const { return m_file; }

    // Reads the store afresh. False when the key does not exist and !canCreate, or when
    // the store exists but cannot be read (then it counts as a missing key and is never
    // overwritten). canCreate asks for the right to write: false when the store could not
    // be written (read-only, or a folder that cannot be made); otherwise it makes the key
    // in memory, and the first write stores it.
    bool openKey(bool canCreate);
    bool keyExists() const { return m_open; }
    void closeKey();

    // False for a missing value and for one that cannot be read (wrong form, cut short).
    bool valueExists(const QString &name) const;
    // The typed reads throw RegistryError when the key is not open, or the value is
    // missing or of another type.
    bool readBool(const QString &name) const; // a DWORD, true when non-zero
    qint32 readInteger(const QString &name) const;
    QString readString(const QString &name) const;

    // The writes need an open key and throw RegistryError when the store cannot be
    // written. An existing value keeps the letter case of its name.
    void writeBool(const QString &name, bool v); // DWORD 0 or 1
    void writeInteger(const QString &name, qint32 v);
    void writeString(const QString &name, const QString &v);

private:
    enum class Type { Dword, String };
    struct Value
    {
        Type type;
        qint32 dword = 0;
        QString text;
    };
    bool mayWrite() const;
    std::optional<Value> value(const QString &name) const;
    Value typedValue(const QString &name, Type type) const;
    void write(const QString &name, const QString &encoded);

    QString m_file;
    std::optional<ProfileIni> m_store;
    bool m_open = false;
};
