#include "Registry.h"

#include <QStringList>

TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const QString &path, bool canCreate)
{
    CloseKey();
    QStringList parts = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))
                            .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.size() < 2)
        return false;
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, parts.at(0), parts.at(1));
    // Only the user's own file: the system-wide one is never a registry key here.
    settings->setFallbacksEnabled(false);
    const QString group = parts.mid(2).join(QLatin1Char('/'));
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
    if (m_settings)
        m_settings->sync();
    m_settings.reset();
    m_group.clear();
    m_path.clear();
}

QString TRegistry::key(const QString &name) const
{
    return m_group.isEmpty() ? name : m_group + QLatin1Char('/') + name;
}

bool TRegistry::ValueExists(const QString &name) const
{
    return m_settings && m_settings->contains(key(name));
}

bool TRegistry::DeleteValue(const QString &name)
{
    if (!ValueExists(name))
        return false;
    m_settings->remove(key(name));
    return true;
}

std::optional<int> TRegistry::ReadInteger(const QString &name) const
{
    if (!ValueExists(name))
        return std::nullopt;
    const QVariant v = m_settings->value(key(name));
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const int value = v.toString().trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<bool> TRegistry::ReadBool(const QString &name) const
{
    const std::optional<int> value = ReadInteger(name);
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

std::optional<QString> TRegistry::ReadString(const QString &name) const
{
    if (!ValueExists(name))
        return std::nullopt;
    const QVariant v = m_settings->value(key(name));
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> TRegistry::ReadBinaryData(const QString &name) const
{
    if (!ValueExists(name))
        return std::nullopt;
    const QVariant v = m_settings->value(key(name));
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    if (m_settings)
        m_settings->setValue(key(name), QString::number(value));
}

void TRegistry::WriteBool(const QString &name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    if (m_settings)
        m_settings->setValue(key(name), value);
}

void TRegistry::WriteBinaryData(const QString &name, const QByteArray &value)
{
    if (m_settings)
        m_settings->setValue(key(name), value);
}

bool TRegistry::Flush()
{
    if (!m_settings)
        return false;
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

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
