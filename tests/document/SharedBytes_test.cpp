/*
 * Tests TSharedBytes, a byte view over shared storage. Slices point into the same memory and keep
 * it alive, and detached() makes a private copy. toByteArray() hands back the wrapped QByteArray
 * when the view covers all of it. Memory from allocateLarge is adopted without copying, but it is
 * copied on toByteArray().
 */
#include "SharedBytes.h"

#include "LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

using tw::document::TSharedBytes;

TEST(SharedBytes, PartsShareTheWholeAndOutliveIt)
{
    TSharedBytes part;
    const char *whole = nullptr;
    {
        const QByteArray text("header|picture|channels");
        const TSharedBytes all(text);
        whole = all.data();
        EXPECT_EQ(whole, text.constData()); // the array's own bytes, not a copy
        // "header|" is seven bytes, so the slice at 7 with length 7 is "picture". The slice keeps
        // the bytes alive after both text and all leave scope.
        part = all.sliced(7, 7);
    }
    EXPECT_EQ(part.data(), whole + 7);
    EXPECT_EQ(part.view(), QByteArrayView("picture"));
    EXPECT_EQ(part.toByteArray(), QByteArray("picture"));
    EXPECT_TRUE(part.sliced(3, 0).isEmpty());
}

TEST(SharedBytes, ADetachedCopyHoldsTheSameBytesInMemoryOfItsOwn)
{
    const TSharedBytes all(QByteArray("0123456789"));
    const TSharedBytes part = all.sliced(2, 5);
    const TSharedBytes own = part.detached();
    EXPECT_NE(own.data(), part.data());
    EXPECT_EQ(own, part);
    EXPECT_EQ(own.toByteArray(), QByteArray("23456"));
    // Detaching an empty view gives an empty view.
    EXPECT_TRUE(TSharedBytes().detached().isEmpty());
}

TEST(SharedBytes, AWholeArrayComesBackAsItselfAndLargeMemoryAsACopy)
{
    const QByteArray array(1000, 'x');
    EXPECT_EQ(TSharedBytes(array).toByteArray().constData(), array.constData());

    // The size is 3 MiB plus 5 bytes.
    constexpr qsizetype size = (qsizetype(3) << 20) + 5;
    auto *const memory = static_cast<char *>(tw::allocateLarge(std::size_t(size)));
    std::memset(memory, 'y', std::size_t(size));
    const TSharedBytes large = TSharedBytes::adoptLarge(memory, size);
    EXPECT_EQ(large.data(), memory);
    EXPECT_EQ(large.size(), size);
    const QByteArray copy = large.toByteArray();
    EXPECT_NE(copy.constData(), memory);
    EXPECT_EQ(copy, QByteArray(size, 'y'));
    // Nothing written: nothing kept (the memory is freed with it).
    EXPECT_TRUE(TSharedBytes::adoptLarge(tw::allocateLarge(16), 0).isEmpty());
    EXPECT_TRUE(TSharedBytes(QByteArray()).isEmpty());
}
