/*
 * Reads and writes layout files in INI form, held as an ordered list of sections, each an ordered
 * list of key and value pairs. Parse and Serialize convert between that list and bytes, ReadFile
 * and WriteFile add the file access and turn failures into Exception, and the Read and Write
 * methods look values up or set them. Section names match case-sensitively and keys
 * case-insensitively.
 */
#include "DesktopIni.h"

#include "Exception.h"
#include "SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using Values = QList<std::pair<QString, QString>>;

// "Left" finds "left"; the first match in list order is returned.
const std::pair<QString, QString> *findKey(const Values &values, const QString &key)
{
    for (const auto &entry : values) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

TDesktopIni TDesktopIni::Parse(const QByteArray &text)
{
    TDesktopIni ini;
    Section *current = nullptr;
    bool skipping = false; // inside a repeated section, whose lines the first one overrides
    // Splitting on '\n' alone also reads CRLF text, because trimmed removes the '\r' left at each
    // line's end.
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            // A line without a closing ']' is skipped, and the current section stays in effect.
            if (close < 1)
                continue;
            const QString name = line.mid(1, close - 1).trimmed();
            // A repeated section name starts skipping: its lines are dropped until the next new
            // section, so the first occurrence's values win.
            skipping = ini.findSection(name) != nullptr;
            if (skipping) {
                current = nullptr;
                continue;
            }
            ini.m_sections.append(Section{name, {}});
            current = &ini.m_sections.last();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines before any section, lines without '=' and lines starting with '=' are ignored.
        if (!current || skipping || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // A repeated key keeps its first value: "a=1" then "A=2" leaves a=1.
        if (key.isEmpty() || findKey(current->values, key))
            continue;
        current->values.append({key, line.mid(equals + 1).trimmed()});
    }
    return ini;
}

QByteArray TDesktopIni::Serialize() const
{
    QByteArray text;
    for (const Section &section : m_sections) {
        // Sections and keys come out in list order, each line ending in CRLF; a section without
        // keys still writes its header.
        text += '[' + section.name.toUtf8() + "]\r\n";
        for (const auto &[key, value] : section.values)
            text += key.toUtf8() + '=' + value.toUtf8() + "\r\n";
    }
    return text;
}

TDesktopIni TDesktopIni::ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open the layout file \"%1\": %2").arg(path, file.errorString()));
    // Checked before reading, and read asks for at most one byte more than the limit, so a file
    // that grew after this check is still caught by the second test.
    if (file.size() > MaxFileSize)
        throw Exception(QStringLiteral("The layout file \"%1\" is too large to be a layout.").arg(path));
    const QByteArray text = file.read(MaxFileSize + 1);
    if (text.size() > MaxFileSize)
        throw Exception(QStringLiteral("The layout file \"%1\" is too large to be a layout.").arg(path));
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read the layout file \"%1\": %2").arg(path, file.errorString()));
    return Parse(text);
}

void TDesktopIni::WriteFile(const QString &path) const
{
    WriteBytes(path, Serialize());
}

void TDesktopIni::WriteBytes(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first, so a path in a new folder can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        tw::writeFileAtomically(path, bytes);
    } catch (const tw::EFileWriteError &e) {
        // The writer's error is rethrown as Exception, carrying the path and the writer's reason.
        throw Exception(QStringLiteral("Cannot write the layout file \"%1\": %2").arg(path, e.reason()));
    }
}

QStringList TDesktopIni::SectionNames() const
{
    QStringList names;
    names.reserve(m_sections.size());
    for (const Section &section : m_sections)
        names.append(section.name);
    return names;
}

const TDesktopIni::Section *TDesktopIni::findSection(const QString &name) const
{
    for (const Section &section : m_sections) {
        if (section.name == name)
            return &section;
    }
    return nullptr;
}

std::optional<QString> TDesktopIni::ReadString(const QString &section, const QString &key) const
{
    const Section *found = findSection(section);
    if (!found)
        return std::nullopt;
    const auto *entry = findKey(found->values, key);
    if (!entry)
        return std::nullopt;
    return entry->second;
}

int TDesktopIni::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const std::optional<QString> text = ReadString(section, key);
    if (!text)
        return defaultValue;
    bool ok = false;
    // Base 10 only: "12" gives 12, while "12px" or "0x10" gives defaultValue.
    const int value = text->toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool TDesktopIni::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any non-zero integer reads as true; "true" is not an integer and gives defaultValue.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TDesktopIni::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section *target = nullptr;
    for (Section &candidate : m_sections) {
        // Sections match by exact name, as in findSection, while the key loop below ignores case;
        // a matched key keeps its stored spelling and only its value changes.
        if (candidate.name == section) {
            target = &candidate;
            break;
        }
    }
    if (!target) {
        // A new section goes at the end, so it is serialized last.
        m_sections.append(Section{section, {}});
        target = &m_sections.last();
    }
    for (auto &entry : target->values) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    target->values.append({key, value});
}

void TDesktopIni::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TDesktopIni::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteInteger(section, key, value ? 1 : 0);
}
