#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The INI text of a layout file. Sections and keys keep the order in which they were
// read or written; lines end with CR LF; key names are matched without regard to case,
// section names exactly; of two sections or two keys with the same name the first wins.
class TDesktopIni
{
public:
    struct Section
    {
        QString name;
        QList<std::pair<QString, QString>> values;
    };

    // Layout files are a few kilobytes; anything this large is not one.
    static constexpr qint64 MaxFileSize = 1 << 20;

    // The index entry of a key: its section and its case-folded name, so that it equals
    // the same key in any case. Hashed with Qt's seeded hash of the whole folded name, so
    // that a file cannot choose keys that collide.
    struct KeyRef
    {
        qsizetype section;
        QString foldedKey;
        bool operator==(const KeyRef &other) const = default;
    };
    friend size_t qHash(const KeyRef &ref, size_t seed) noexcept;

    static TDesktopIni Parse(const QByteArray &text);
    QByteArray Serialize() const;

    // Reads or writes a whole file; raises Exception with the reason when it cannot.
    // Writing replaces the file only once the new text is complete.
    static TDesktopIni ReadFile(const QString &path);
    void WriteFile(const QString &path) const;
    // Writes the bytes as a whole new file that replaces the old one when complete.
    static void WriteBytes(const QString &path, const QByteArray &bytes);

    const QList<Section> &Sections() const noexcept { return m_sections; }
    QStringList SectionNames() const;

    std::optional<QString> ReadString(const QString &section, const QString &key) const;
    // A missing key or a value that is not a decimal integer gives the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // Integers, any value but 0 being true.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

private:
    const Section *findSection(const QString &name) const;
    void addSection(const QString &name);
    // Index of the key in m_sections[section].values; -1 when absent.
    qsizetype findKey(qsizetype section, const QString &key) const;
    // Index of the key in m_sections[section].values: the one there (the first wins), or
    // a new one holding `value`. The name is folded once for both.
    qsizetype keyEntry(qsizetype section, const QString &key, const QString &value);

    QList<Section> m_sections;

    // Lookups by name, so that reading a file (and every value of it) stays linear in
    // its length: section name -> index, and key -> index in its section. One table for
    // all keys: a table per section would cost more than a small section holds.
    QHash<QString, qsizetype> m_sectionIndex;
    QHash<KeyRef, qsizetype> m_keyIndex;
};
