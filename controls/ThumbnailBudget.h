#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <functional>

// The memory the thumbnail workers of the whole program may hold at once, each
// picture's cost judged from its header before it is read. Pictures costing at most the
// limit are made together while their costs add up to at most the limit; one costing
// more waits for the single large slot, held by one picture at a time. However many
// files and lists there are, the work holds at most the limit plus its largest picture.
class TThumbnailBudget
{
public:
    static constexpr qint64 kDefaultLimit = qint64(256) << 20;

    // The one every thumbnail worker shares.
    static TThumbnailBudget &Instance();

    explicit TThumbnailBudget(qint64 limit = kDefaultLimit) : m_limit(limit) {}
    TThumbnailBudget(const TThumbnailBudget &) = delete;
    TThumbnailBudget &operator=(const TThumbnailBudget &) = delete;

    qint64 Limit() const;
    // Counts for the pictures admitted from now on (tests lower it).
    void SetLimit(qint64 bytes);

    // A picture's share, given back when the ticket goes.
    class TTicket
    {
    public:
        TTicket() = default;
        TTicket(TTicket &&other) noexcept;
        TTicket &operator=(TTicket &&other) noexcept;
        TTicket(const TTicket &) = delete;
        TTicket &operator=(const TTicket &) = delete;
        ~TTicket();
        explicit operator bool() const noexcept { return m_budget != nullptr; }

    private:
        friend class TThumbnailBudget;
        TTicket(TThumbnailBudget *budget, qint64 bytes, bool large) : m_budget(budget), m_bytes(bytes), m_large(large) {}
        void release() noexcept;

        TThumbnailBudget *m_budget = nullptr;
        qint64 m_bytes = 0;
        bool m_large = false;
    };

    // Waits until a picture of `cost` bytes fits. Gives up with an empty ticket once
    // `stale` answers true (asked at least every 50 ms while waiting).
    TTicket Acquire(qint64 cost, const std::function<bool()> &stale = {});

private:
    void give(qint64 bytes, bool large) noexcept;

    mutable QMutex m_mutex;
    QWaitCondition m_freed;
    qint64 m_limit;
    qint64 m_held = 0;
    bool m_largeHeld = false;
};
