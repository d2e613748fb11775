#pragma once

#include <QByteArray>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// A key of the user's settings, addressed as the registry was:
// "Software\<organisation>\<application>\<sub-key>\...". The organisation and
// application select the INI file (QSettings, user scope); sub-keys are groups.
// Readers answer nothing for a missing value or one that does not parse, so that
// callers fall back to their default and go on. Writes are kept until Flush or
// CloseKey, which render the whole file anew and replace it only when complete: a
// full disk leaves the old file as it was, and the user is told once.
// A file that cannot be read (or is past the bounds of a settings file) cannot be
// opened: the user is told once, and for the rest of the run its keys open no more and
// nothing is written to it, so that the defaults the program then runs on never
// replace the user's settings.
class TRegistry
{
public:
    TRegistry() = default;
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    // Opens `path` (backslashes or slashes). Without `canCreate` a key that holds
    // no value and no sub-key cannot be opened. False for a path that names no
    // organisation and application.
    bool OpenKey(const QString &path, bool canCreate);
    void CloseKey();
    bool isOpen() const noexcept { return m_settings != nullptr; }
    QString currentPath() const { return m_path; }

    bool ValueExists(const QString &name) const;
    bool DeleteValue(const QString &name);

    std::optional<int> ReadInteger(const QString &name) const;
    // Stored as the integers 0 and 1; any other integer reads as true.
    std::optional<bool> ReadBool(const QString &name) const;
    std::optional<QString> ReadString(const QString &name) const;
    std::optional<QByteArray> ReadBinaryData(const QString &name) const;

    void WriteInteger(const QString &name, int value);
    void WriteBool(const QString &name, bool value);
    void WriteString(const QString &name, const QString &value);
    void WriteBinaryData(const QString &name, const QByteArray &value);

    // Writes pending changes to the file; false when it could not be written (the
    // changes stay pending).
    bool Flush();

private:
    QString key(const QString &name) const;
    std::optional<QVariant> value(const QString &name) const;
    void setValue(const QString &name, const QVariant &value);

    // Read only: every change goes through `m_pending`.
    std::unique_ptr<QSettings> m_settings;
    // Full key -> new value; an empty optional marks a deleted value.
    QMap<QString, std::optional<QVariant>> m_pending;
    QString m_group;
    QString m_path;
};

// The read-with-default helpers: the value when the open key has one of that name
// that parses, else the default.
bool ReadBoolDef(const TRegistry &registry, const QString &name, bool defaultValue);
int ReadIntegerDef(const TRegistry &registry, const QString &name, int defaultValue);
QString ReadStringDef(const TRegistry &registry, const QString &name, const QString &defaultValue);
