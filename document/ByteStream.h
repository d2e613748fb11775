#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

// Little-endian reading and writing of document records. The reader never reads past
// its bytes: every count taken from a file is checked against what remains before
// anything is allocated for it.
namespace tw::document {

class TByteReader
{
public:
    explicit TByteReader(QByteArrayView bytes) noexcept : m_bytes(bytes) {}

    qsizetype remaining() const noexcept { return m_bytes.size() - m_pos; }
    qsizetype position() const noexcept { return m_pos; }

    std::int32_t readInt32();
    // The next `size` bytes; EDocumentIncompleteError when fewer remain.
    QByteArrayView readBytes(qsizetype size);
    // A text field of `size` bytes: the text up to its first NUL within the field.
    QString readText(qsizetype size);
    // A count of records of at least `minRecordSize` bytes each: negative counts are
    // corrupt files, counts that cannot fit in what remains are short reads.
    qsizetype readCount(qsizetype minRecordSize);

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

class TByteWriter
{
public:
    explicit TByteWriter(QByteArray &out) noexcept : m_out(out) {}

    void writeInt32(std::int32_t value);
    void writeZeros(qsizetype count);
    // A text field of `size` bytes: at most `maxChars` characters, NUL-padded.
    void writeText(const QString &text, qsizetype size, qsizetype maxChars);

private:
    QByteArray &m_out;
};

std::int32_t int32At(const char *data) noexcept;
void putInt32(char *data, std::int32_t value) noexcept;

} // namespace tw::document
