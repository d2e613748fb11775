#pragma once

#include <QImage>
#include <QRegion>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TPreparedArea;

// Areas made ready for recolouring ahead, one after another on a thread of Qt's global
// pool, while the user still looks at the picture: the first colour on an area then
// finds its masks and analysis built. What is built waits to be taken; nothing is
// given for an area whose region or picture changed meanwhile.
class TAreaPreparer
{
public:
    using Key = std::uint64_t;

    TAreaPreparer();
    // Gives up whatever is queued; an area being built is finished and dropped.
    ~TAreaPreparer();
    TAreaPreparer(const TAreaPreparer &) = delete;
    TAreaPreparer &operator=(const TAreaPreparer &) = delete;

    // Starts making the areas (key and region, in picture pixels) ready on `original`
    // (RGB32), in the order given; what was queued or built before is dropped.
    void start(const QImage &original, std::vector<std::pair<Key, QRegion>> areas);

    // The area `key` made ready for `region` on `original`: waits while it is being
    // built; none when it was not started for exactly these, is still queued (it is
    // then taken off the queue for the caller to build), or its building failed.
    // Handed over once. Any thread may ask.
    std::shared_ptr<const TPreparedArea> take(Key key, const QRegion &region, const QImage &original);
    // The same for an area already built, without waiting: one queued or being built
    // stays where it is.
    std::shared_ptr<const TPreparedArea> takeBuilt(Key key, const QRegion &region, const QImage &original);

    // Drops everything queued or built.
    void cancel();
    // Drops what is queued; an area being built is finished and dropped. What is built
    // stays to be taken until the next start.
    void stop();

    // Whether anything is queued or being built.
    bool isBusy() const;
    // What the areas built and not yet taken keep, in bytes.
    std::size_t builtBytes() const;

private:
    struct TState;
    std::shared_ptr<const TPreparedArea> take(Key key, const QRegion &region, const QImage &original, bool wait);

    std::shared_ptr<TState> m_state;
};
