#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace tw::document {

// Bytes that nobody changes, shared by every copy: a file read whole into memory of
// its own, or a QByteArray. A part shares the whole, so cutting a block out of a file
// copies nothing.
class TSharedBytes
{
public:
    TSharedBytes() = default;
    // Shares the array's bytes (implicitly, as QByteArray does).
    TSharedBytes(QByteArray bytes); // NOLINT: a QByteArray is as good as shared bytes
    // Takes `memory` from tw::allocateLarge, with `size` bytes written in it.
    static TSharedBytes adoptLarge(void *memory, qsizetype size);

    const char *data() const noexcept { return m_data; }
    qsizetype size() const noexcept { return m_size; }
    bool isEmpty() const noexcept { return m_size == 0; }
    QByteArrayView view() const noexcept { return QByteArrayView(m_data, m_size); }
    operator QByteArrayView() const noexcept { return view(); } // NOLINT: a view of the same bytes

    // `length` bytes from `from` (both within these bytes), sharing them.
    TSharedBytes sliced(qsizetype from, qsizetype length) const;
    // The same bytes in memory of their own: a small part no longer keeps a large whole.
    TSharedBytes detached() const;
    // The bytes as a QByteArray: the array they came from where they are all of it,
    // otherwise a copy.
    QByteArray toByteArray() const;

    friend bool operator==(const TSharedBytes &a, const TSharedBytes &b) noexcept { return a.view() == b.view(); }

private:
    std::shared_ptr<const void> m_owner;
    const QByteArray *m_array = nullptr; // the owner, when it is a QByteArray
    const char *m_data = nullptr;
    qsizetype m_size = 0;
};

} // namespace tw::document
