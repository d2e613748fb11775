/*
 * Gives registry-style keys over a per-user INI settings file. OpenKey turns a slash or backslash
 * path into a file, named by its first two parts, and a group, made of the rest. Writes and
 * deletions collect in m_pending, which reads consult before the file. They reach the file only on
 * Flush, which CloseKey and the destructor also run. Integers and booleans are stored as decimal
 * text, so reading them parses strings. A file that could not be read is marked, and is neither
 * read again nor written for the rest of the run.
 */
#include "Registry.h"

#include "SafeFileWriter.h"
#include "SettingsFile.h"

#include <QStringList>

TRegistry::~TRegistry()
{
    CloseKey();
}

bool TRegistry::OpenKey(const QString &path, bool canCreate)
{
    CloseKey();
    // "Software\Vendor\App\Window" becomes Vendor, App, Window once "Software" is dropped: the
    // file comes from Vendor and App, and the group is "Window".
    QStringList parts = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))
                            .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    // With fewer than two parts there is no file to name.
    if (parts.size() < 2)
        return false;
    // Only the user's own file: the system-wide one is never a registry key here.
    const QString file = tw::userSettingsFile(parts.at(0), parts.at(1));
    // A file this run could not read holds the user's settings, not the defaults the
    // program runs on: it is neither read again nor written for the rest of the run.
    if (tw::wasUnread(file))
        return false;
    QString reason;
    std::unique_ptr<QSettings> settings = tw::openSettingsFile(file, &reason);
    if (!settings) {
        tw::markUnread(file, tw::unreadSettingsNotice(file, reason));
        return false;
    }
    const QString group = parts.mid(2).join(QLatin1Char('/'));
    // Without canCreate, a group with no keys and no subgroups counts as absent; an empty group is
    // the file's top level.
    if (!canCreate) {
        settings->beginGroup(group);
        const bool exists = !settings->childKeys().isEmpty() || !settings->childGroups().isEmpty();
        settings->endGroup();
        if (!exists)
            return false;
    }
    m_settings = std::move(settings);
    m_group = group;
    m_path = path;
    return true;
}

void TRegistry::CloseKey()
{
    Flush();
    m_settings.reset();
    m_pending.clear();
    m_group.clear();
    m_path.clear();
}

QString TRegistry::key(const QString &name) const
{
    return m_group.isEmpty() ? name : m_group + QLatin1Char('/') + name;
}

std::optional<QVariant> TRegistry::value(const QString &name) const
{
    if (!m_settings)
        return std::nullopt;
    const QString full = key(name);
    // A pending nullopt is a deletion not yet flushed, so the name already reads as absent.
    const auto pending = m_pending.constFind(full);
    if (pending != m_pending.constEnd())
        return *pending;
    if (!m_settings->contains(full))
        return std::nullopt;
    return m_settings->value(full);
}

void TRegistry::setValue(const QString &name, const QVariant &value)
{
    if (m_settings)
        m_pending.insert(key(name), value);
}

bool TRegistry::ValueExists(const QString &name) const
{
    return value(name).has_value();
}

bool TRegistry::DeleteValue(const QString &name)
{
    if (!ValueExists(name))
        return false;
    // Flush removes names recorded as nullopt from the file.
    m_pending.insert(key(name), std::nullopt);
    return true;
}

std::optional<int> TRegistry::ReadInteger(const QString &name) const
{
    const std::optional<QVariant> v = value(name);
    // Only text counts, as WriteInteger stores decimal text: " 42 " reads as 42, while "4x" or a
    // non-string value gives nullopt.
    if (!v || v->typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const int number = v->toString().trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

std::optional<bool> TRegistry::ReadBool(const QString &name) const
{
    const std::optional<int> value = ReadInteger(name);
    // Any nonzero integer is true: "2" reads as true.
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

std::optional<QString> TRegistry::ReadString(const QString &name) const
{
    const std::optional<QVariant> v = value(name);
    if (!v || v->typeId() != QMetaType::QString)
        return std::nullopt;
    return v->toString();
}

std::optional<QByteArray> TRegistry::ReadBinaryData(const QString &name) const
{
    const std::optional<QVariant> v = value(name);
    if (!v || v->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v->toByteArray();
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    setValue(name, QString::number(value));
}

void TRegistry::WriteBool(const QString &name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    setValue(name, value);
}

void TRegistry::WriteBinaryData(const QString &name, const QByteArray &value)
{
    setValue(name, value);
}

bool TRegistry::Flush()
{
    if (!m_settings)
        return false;
    // With nothing pending this succeeds without touching the file.
    if (m_pending.isEmpty())
        return true;
    const QString file = m_settings->fileName();
    // A file marked unread after opening drops the pending changes rather than overwrite the
    // user's settings.
    if (tw::wasUnread(file)) {
        m_pending.clear();
        return false;
    }
    try {
        // All pending changes go in one update, removing keys whose pending value is nullopt.
        tw::updateIniFile(file, [this](QSettings &settings) {
            for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
                if (it.value())
                    settings.setValue(it.key(), *it.value());
                else
                    settings.remove(it.key());
            }
        });
    } catch (const tw::EFileWriteError &e) {
        tw::noticeOnce(QStringLiteral("unsaved:") + file, tw::unsavedSettingsNotice(file, e.reason()));
        // Pending changes are kept on failure, so a later Flush tries them again.
        return false;
    }
    m_pending.clear();
    // Nothing is pending in it, so this reads the new file.
    m_settings->sync();
    return true;
}

// The default is returned when the value is absent, not text, or not a number.
bool ReadBoolDef(const TRegistry &registry, const QString &name, bool defaultValue)
{
    return registry.ReadBool(name).value_or(defaultValue);
}

int ReadIntegerDef(const TRegistry &registry, const QString &name, int defaultValue)
{
    return registry.ReadInteger(name).value_or(defaultValue);
}

QString ReadStringDef(const TRegistry &registry, const QString &name, const QString &defaultValue)
{
    return registry.ReadString(name).value_or(defaultValue);
}
