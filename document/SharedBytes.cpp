/*
 * Keeps read-only bytes alive under a shared owner: either a QByteArray held in a shared pointer,
 * or memory from tw::allocateLarge that is released with tw::freeLarge. Slices copy the owner, so
 * they keep the whole alive. detached copies the bytes into memory of their own.
 */
#include "SharedBytes.h"

#include "LargeBuffer.h"

#include <QtGlobal>

#include <cstring>

namespace tw::document {

TSharedBytes::TSharedBytes(QByteArray bytes)
{
    // An empty array leaves the default state, with no owner and no array.
    if (bytes.isEmpty())
        return;
    auto array = std::make_shared<const QByteArray>(std::move(bytes));
    m_array = array.get();
    m_data = array->constData();
    m_size = array->size();
    m_owner = std::move(array);
}

TSharedBytes TSharedBytes::adoptLarge(void *memory, qsizetype size)
{
    TSharedBytes bytes;
    // The owner is built before the size test, so memory adopted with a size of zero is freed when
    // it goes out of scope here.
    std::shared_ptr<void> owner(memory, [](void *m) { tw::freeLarge(m); });
    if (size > 0) {
        bytes.m_data = static_cast<const char *>(memory);
        bytes.m_size = size;
        bytes.m_owner = std::move(owner);
    }
    return bytes;
}

TSharedBytes TSharedBytes::sliced(qsizetype from, qsizetype length) const
{
    // Written as from <= m_size - length so that adding from and length cannot overflow.
    Q_ASSERT(from >= 0 && length >= 0 && from <= m_size - length);
    TSharedBytes part;
    if (length == 0)
        return part;
    part.m_owner = m_owner;
    part.m_array = m_array;
    part.m_data = m_data + from;
    part.m_size = length;
    return part;
}

TSharedBytes TSharedBytes::detached() const
{
    if (m_size == 0)
        return {};
    void *const memory = tw::allocateLarge(std::size_t(m_size));
    std::memcpy(memory, m_data, std::size_t(m_size));
    return adoptLarge(memory, m_size);
}

QByteArray TSharedBytes::toByteArray() const
{
    // Only the QByteArray constructor sets m_array. A slice keeps m_array but has another start or
    // size, so it gets a copy.
    if (m_array && m_data == m_array->constData() && m_size == m_array->size())
        return *m_array;
    return QByteArray(m_data, m_size);
}

} // namespace tw::document
