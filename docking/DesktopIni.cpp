/*
 * Parses INI text into named sections of key and value pairs, writes them back in the same order,
 * and reads or writes whole layout files. Two hash tables stand beside m_sections: one maps a
 * section name to its position, the other maps a section position and a case-folded key to that
 * key's position in the section. Only addSection and keyEntry append, and each updates its table
 * in the same step, so the tables always match the lists. Because keyEntry returns a key that
 * already exists, Parse keeps the first of two duplicates, while WriteString then overwrites the
 * value.
 */
#include "DesktopIni.h"

#include "Exception.h"
#include "FileReading.h"
#include "SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

size_t qHash(const TDesktopIni::KeyRef &ref, size_t seed) noexcept
{
    // The seed comes first, then the section position and the folded name, so keys with the same
    // name in different sections hash apart.
    return qHashMulti(seed, ref.section, ref.foldedKey);
}

TDesktopIni TDesktopIni::Parse(const QByteArray &text)
{
    TDesktopIni ini;
    // The section being read; -1 before the first one and inside a repeated one, whose
    // lines the first one overrides.
    qsizetype current = -1;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A header with no ']' gives -1 and is skipped, and current stays as it was, so the
            // lines after it still go to the previous section.
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            if (close < 1)
                continue;
            const QString name = line.mid(1, close - 1).trimmed();
            // A repeated name sets current to -1: after "[A]" a second "[A]" is found, so its keys
            // are dropped until the next new header.
            current = ini.findSection(name) ? -1 : ini.m_sections.size();
            if (current >= 0)
                ini.addSection(name);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Keys before the first header and lines with no '=' before some text are ignored.
        if (current < 0 || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!key.isEmpty())
            ini.keyEntry(current, key, line.mid(equals + 1).trimmed());
    }
    return ini;
}

QByteArray TDesktopIni::Serialize() const
{
    QByteArray text;
    for (const Section &section : m_sections) {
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
    // The size is checked before reading and again on the bytes actually read, since the two need
    // not agree.
    if (file.size() > MaxFileSize)
        throw Exception(QStringLiteral("The layout file \"%1\" is too large to be a layout.").arg(path));
    const QByteArray text = tw::readUpTo(file, MaxFileSize + 1);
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
    // The folder is made first, so a layout can be written into a new data folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        tw::writeFileAtomically(path, bytes);
    } catch (const tw::EFileWriteError &e) {
        // The writer's error is rethrown as an Exception that names the path.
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
    const auto found = m_sectionIndex.constFind(name);
    // The pointer points into m_sections, so it holds only until the next append.
    return found == m_sectionIndex.cend() ? nullptr : &m_sections.at(*found);
}

void TDesktopIni::addSection(const QString &name)
{
    // The position is taken before appending: with 2 sections, the new one is stored at 2.
    m_sectionIndex.insert(name, m_sections.size());
    m_sections.append(Section{name, {}});
}

qsizetype TDesktopIni::findKey(qsizetype section, const QString &key) const
{
    return m_keyIndex.value({section, key.toCaseFolded()}, -1);
}

qsizetype TDesktopIni::keyEntry(qsizetype section, const QString &key, const QString &value)
{
    // The key is folded once, both for the lookup and for a new entry. The stored name keeps its
    // original case.
    KeyRef ref{section, key.toCaseFolded()};
    const auto found = m_keyIndex.constFind(ref);
    if (found != m_keyIndex.cend())
        return *found;
    QList<std::pair<QString, QString>> &values = m_sections[section].values;
    m_keyIndex.insert(std::move(ref), values.size());
    values.append({key, value});
    return values.size() - 1;
}

std::optional<QString> TDesktopIni::ReadString(const QString &section, const QString &key) const
{
    const auto found = m_sectionIndex.constFind(section);
    if (found == m_sectionIndex.cend())
        return std::nullopt;
    const qsizetype entry = findKey(*found, key);
    if (entry < 0)
        return std::nullopt;
    return m_sections.at(*found).values.at(entry).second;
}

int TDesktopIni::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const std::optional<QString> text = ReadString(section, key);
    if (!text)
        return defaultValue;
    bool ok = false;
    // Decimal only: "0x10", "1.5" or a number outside int fail, and the default is returned.
    const int value = text->toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool TDesktopIni::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // A stored "2" reads true, "0" reads false, and "yes" gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TDesktopIni::WriteString(const QString &section, const QString &key, const QString &value)
{
    const auto found = m_sectionIndex.constFind(section);
    // The target is worked out before addSection, because addSection appends at the current size.
    const qsizetype target = found != m_sectionIndex.cend() ? *found : m_sections.size();
    if (found == m_sectionIndex.cend())
        addSection(section);
    // An existing key keeps its first spelling, and this assignment sets the new value that
    // keyEntry left alone.
    m_sections[target].values[keyEntry(target, key, value)].second = value;
}

void TDesktopIni::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TDesktopIni::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteInteger(section, key, value ? 1 : 0);
}
