/*
 * Implements the little-endian record reader and writer. Every read goes through readBytes, which
 * checks the requested size against what remains and throws before the position moves, so
 * readInt32, readText and readCount all share that bound. Text fields have a fixed size and are
 * converted through Windows-1252: on reading they are cut at the first NUL, on writing they are
 * padded with NULs.
 */
#include "ByteStream.h"

#include "DocumentError.h"
#include "Windows1252.h"

#include <QtEndian>

#include <cstring>

namespace tw::document {

std::int32_t int32At(const char *data) noexcept
{
    return qFromLittleEndian<std::int32_t>(data);
}

void putInt32(char *data, std::int32_t value) noexcept
{
    qToLittleEndian<std::int32_t>(value, data);
}

std::int32_t TByteReader::readInt32()
{
    return int32At(readBytes(4).data());
}

QByteArrayView TByteReader::readBytes(qsizetype size)
{
    // A negative size also counts as a short read; the position stays unchanged when this throws.
    if (size < 0 || size > remaining())
        throwReadError();
    const QByteArrayView out = m_bytes.sliced(m_pos, size);
    m_pos += size;
    return out;
}

QString TByteReader::readText(qsizetype size)
{
    const QByteArrayView field = readBytes(size);
    const void *nul = std::memchr(field.data(), 0, std::size_t(field.size()));
    // With no NUL the whole field is text; a 4-byte field holding 'a', 'b', 0, 'c' gives "ab".
    const qsizetype length = nul ? static_cast<const char *>(nul) - field.data() : field.size();
    return fromWindows1252(field.first(length));
}

qsizetype TByteReader::readCount(qsizetype minRecordSize)
{
    const std::int32_t count = readInt32();
    if (count < 0)
        throwInvalidFormat();
    // The product is taken in 64 bits, so a huge count cannot overflow; 1000 records of at least
    // 16 bytes need 16000 bytes left.
    if (qint64(count) * minRecordSize > remaining())
        throwReadError();
    return count;
}

void TByteWriter::writeInt32(std::int32_t value)
{
    char bytes[4];
    putInt32(bytes, value);
    m_out.append(bytes, 4);
}

void TByteWriter::writeZeros(qsizetype count)
{
    m_out.append(count, '\0');
}

void TByteWriter::writeText(const QString &text, qsizetype size, qsizetype maxChars)
{
    // The smaller of maxChars and size bounds the text by both the character limit and the field;
    // NULs fill the rest.
    const QByteArray bytes = toWindows1252(text, std::min(maxChars, size));
    m_out.append(bytes);
    m_out.append(size - bytes.size(), '\0');
}

} // namespace tw::document
