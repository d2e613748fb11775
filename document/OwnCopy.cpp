#include "OwnCopy.h"

#include "LargeBuffer.h"

#include "ParallelBands.h"
#include "PrefaultAhead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace tw::document {

namespace {

// Rows a turn of the copy takes: small enough that whoever finishes the copy waits
// little for a turn begun elsewhere.
constexpr int kChunkRows = 64;

struct TJob
{
    QImage source;
    qint64 key = 0;
    std::mutex mutex;
    std::condition_variable progressed;
    bool finished = false;
    // Set when the copy is no longer wanted: the copying stops.
    std::atomic<bool> cancelled{false};
    std::optional<QImage> copy;

    // An RGB32 picture is copied in turns of kChunkRows rows into `own`, made when the
    // job is: the thread ahead and whoever takes the copy before it is done take turns
    // from `next`, so that nothing copied ahead is copied again.
    QImage own;
    uchar *to = nullptr;
    const uchar *from = nullptr;
    qsizetype toLine = 0;
    qsizetype fromLine = 0;
    std::size_t rowBytes = 0;
    int chunks = 0;
    std::atomic<int> next{0};
    int done = 0; // under `mutex`

    // Copies the next turn's rows; false when none is left or the copy is not wanted.
    bool copyNextChunk()
    {
        if (cancelled.load(std::memory_order_relaxed))
            return false;
        const int chunk = next.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= chunks)
            return false;
        const int first = chunk * kChunkRows;
        const int last = std::min(source.height(), first + kChunkRows);
        for (int y = first; y < last; ++y)
            std::memcpy(to + qsizetype(y) * toLine, from + qsizetype(y) * fromLine, rowBytes);
        const std::lock_guard lock(mutex);
        if (++done == chunks)
            progressed.notify_all();
        return true;
    }
};

std::function<void()> &chunkHook()
{
    static std::function<void()> hook;
    return hook;
}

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
    const bool inTurns = picture.format() == QImage::Format_RGB32;
    if (inTurns) {
        // Only the memory is taken here; its pages are faulted in by the copying.
        try {
            job->own = newOwnPicture(picture.width(), picture.height());
        } catch (...) {
            // Without memory for it the first colour copies the picture itself.
            job->source = QImage();
            job->finished = true;
            return;
        }
        job->to = job->own.bits();
        job->from = job->source.constBits();
        job->toLine = job->own.bytesPerLine();
        job->fromLine = job->source.bytesPerLine();
        job->rowBytes = std::size_t(std::min(job->toLine, job->fromLine));
        job->chunks = (picture.height() + kChunkRows - 1) / kChunkRows;
    }
    // At the threads' usual priority: under load a lowered one gets next to no time,
    // and the first colour would find the copy not begun.
    std::thread([job, inTurns, hook = chunkHook()] {
        if (!inTurns) {
            std::optional<QImage> copy;
            try {
                copy = job->source.copy();
            } catch (...) {
            }
            const std::lock_guard lock(job->mutex);
            job->copy = std::move(copy);
            job->source = QImage();
            job->finished = true;
            return;
        }
        // On this thread alone: the pool's threads stay free for the work the user asks
        // for meanwhile (a first colour prepares its area on them). Fresh memory costs a
        // fault per page, which on a busy machine takes longer than the copying: two
        // helpers fault the pages in ahead of it.
        {
            const tw::TPrefaultAhead prefault(job->to, std::size_t(job->toLine) * std::size_t(job->source.height()));
            for (;;) {
                if (hook)
                    hook();
                if (!job->copyNextChunk())
                    break;
            }
        }
        std::unique_lock lock(job->mutex);
        if (job->cancelled) {
            job->own = QImage();
            job->source = QImage();
            return;
        }
        // Finished here, or by a taker that has the copy already.
        if (job->done == job->chunks && !job->finished) {
            job->own.setDotsPerMeterX(job->source.dotsPerMeterX());
            job->own.setDotsPerMeterY(job->source.dotsPerMeterY());
            job->copy = std::move(job->own);
            job->own = QImage();
            job->source = QImage();
            job->finished = true;
        }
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
    {
        const std::lock_guard lock(job->mutex);
        if (job->finished)
            return std::move(job->copy);
        if (job->chunks == 0) {
            // A picture copied whole: not waited for.
            job->cancelled = true;
            return std::nullopt;
        }
    }
    // Not finished yet: what the thread ahead has copied is kept, and the rest is
    // copied here and on the pool's free threads. A turn begun ahead is waited for.
    tw::forEachBand(0, job->chunks, 1, [&](int first, int last) {
        for (int k = first; k < last; ++k) {
            if (!job->copyNextChunk())
                return;
        }
    });
    std::unique_lock lock(job->mutex);
    job->progressed.wait(lock, [&] { return job->done == job->chunks; });
    if (job->finished)
        return std::move(job->copy);
    QImage own = std::move(job->own);
    job->own = QImage();
    own.setDotsPerMeterX(job->source.dotsPerMeterX());
    own.setDotsPerMeterY(job->source.dotsPerMeterY());
    // The thread ahead finds the job taken and leaves it.
    job->finished = true;
    return own;
}

void setOwnCopyHook(std::function<void()> hook)
{
    chunkHook() = std::move(hook);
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
