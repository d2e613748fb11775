#include "OwnCopy.h"

#include "LargeBuffer.h"

#include <atomic>
#include <new>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <unistd.h>

namespace tw::document {

namespace {

struct TJob
{
    QImage source;
    qint64 key = 0;
    std::mutex mutex;
    bool finished = false;
    // Set when the copy is no longer wanted: the copying stops.
    std::atomic<bool> cancelled{false};
    std::optional<QImage> copy;
};

std::mutex jobMutex;
std::shared_ptr<TJob> current;

// Memory of a picture made by newOwnPicture.
struct TBlock
{
    void *memory = nullptr;
    std::size_t bytes = 0;
};

std::mutex spareMutex;
TBlock spare;

// A picture's memory, let go of on whichever thread dropped it last: kept for the next
// picture, the one kept before freed.
void keepForNext(void *info) noexcept
{
    const std::unique_ptr<TBlock> block(static_cast<TBlock *>(info));
    TBlock older;
    {
        const std::lock_guard lock(spareMutex);
        older = std::exchange(spare, *block);
    }
    tw::freeLarge(older.memory);
}

// A deep copy in memory of its own (huge pages where the kernel grants them); none when
// `cancelled` is set meanwhile.
std::optional<QImage> ownCopyOf(const QImage &source, const std::atomic<bool> &cancelled)
{
    if (source.format() != QImage::Format_RGB32)
        return source.copy();
    QImage own = newOwnPicture(source.width(), source.height());
    const qsizetype line = own.bytesPerLine();
    uchar *const to = own.bits();
    const uchar *const from = source.constBits();
    const qsizetype fromLine = source.bytesPerLine();
    const std::size_t bytes = std::size_t(std::min(line, fromLine));
    // On this thread alone: the pool's threads stay free for the work the user asks
    // for meanwhile (a first colour prepares its area on them).
    for (int y = 0; y < source.height(); ++y) {
        if ((y & 63) == 0 && cancelled.load(std::memory_order_relaxed))
            return std::nullopt;
        std::memcpy(to + qsizetype(y) * line, from + qsizetype(y) * fromLine, bytes);
    }
    own.setDotsPerMeterX(source.dotsPerMeterX());
    own.setDotsPerMeterY(source.dotsPerMeterY());
    return own;
}

} // namespace

void prepareOwnCopy(const QImage &picture)
{
    auto job = std::make_shared<TJob>();
    job->source = picture;
    job->key = picture.cacheKey();
    {
        const std::lock_guard lock(jobMutex);
        if (current)
            current->cancelled = true;
        current = job;
    }
    if (picture.isNull()) {
        job->finished = true;
        return;
    }
    std::thread([job] {
        // Behind the GUI thread and the pool: this is work ahead of need.
        [[maybe_unused]] const int niceness = ::nice(5);
        std::optional<QImage> copy;
        try {
            copy = ownCopyOf(job->source, job->cancelled);
        } catch (...) {
            // Without memory for it the first colour copies the picture itself.
        }
        const std::lock_guard lock(job->mutex);
        job->copy = std::move(copy);
        job->source = QImage();
        job->finished = true;
    }).detach();
}

std::optional<QImage> takeOwnCopy(const QImage &picture)
{
    std::shared_ptr<TJob> job;
    {
        const std::lock_guard lock(jobMutex);
        if (!current || current->key != picture.cacheKey() || picture.isNull())
            return std::nullopt;
        job = std::exchange(current, nullptr);
    }
    // A copy not finished yet is not waited for: it runs behind everything else, and
    // the caller's own copy on all threads is quicker.
    const std::lock_guard lock(job->mutex);
    if (!job->finished) {
        job->cancelled = true;
        return std::nullopt;
    }
    return std::move(job->copy);
}

bool isOwnCopyReady(const QImage &picture)
{
    std::shared_ptr<TJob> job;
    {
        const std::lock_guard lock(jobMutex);
        if (!current || current->key != picture.cacheKey())
            return false;
        job = current;
    }
    const std::lock_guard lock(job->mutex);
    return job->finished;
}

QImage newOwnPicture(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const qsizetype line = qsizetype(width) * 4;
    const std::size_t bytes = std::size_t(line) * std::size_t(height);
    TBlock kept;
    {
        const std::lock_guard lock(spareMutex);
        kept = std::exchange(spare, TBlock{});
    }
    if (kept.memory && kept.bytes != bytes) {
        tw::freeLarge(kept.memory);
        kept = {};
    }
    if (!kept.memory)
        kept = {tw::allocateLarge(bytes), bytes};
    auto block = std::make_unique<TBlock>(kept);
    QImage picture(static_cast<uchar *>(kept.memory), width, height, line, QImage::Format_RGB32, keepForNext, block.get());
    if (picture.isNull()) {
        tw::freeLarge(kept.memory);
        throw std::bad_alloc();
    }
    block.release();
    return picture;
}

void dropOwnCopy()
{
    const std::lock_guard lock(jobMutex);
    if (current)
        current->cancelled = true;
    current.reset();
}

} // namespace tw::document
