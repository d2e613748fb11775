#pragma once

#include "RectCollection.h"

#include <QRegion>
#include <QString>

#include <cstdint>
#include <optional>

class TAlphaChannels;

namespace tw::document {
class TByteReader;
class TByteWriter;
} // namespace tw::document

// A screen colour 0x00BBGGRR as documents store it.
inline constexpr std::uint32_t kDocumentColorNone = 0x1FFFFFFF; // clNone

// One stored area: name, comments, colour, material and rectangles.
class TAlphaChannel
{
public:
    explicit TAlphaChannel(const TAlphaChannels *collection = nullptr);
    // A copy belongs to no collection; assigning keeps the target's collection.
    TAlphaChannel(const TAlphaChannel &other);
    TAlphaChannel &operator=(const TAlphaChannel &other);

    // Back to the defaults of a new channel: no colour, no material.
    void Build();

    const QString &GetAlphaName() const noexcept { return m_alphaName; }
    void SetAlphaName(const QString &name);
    const QString &GetComments() const noexcept { return m_comments; }
    void SetComments(const QString &comments) { m_comments = comments; }
    std::uint32_t GetColor() const noexcept { return m_color; }
    void SetColor(std::uint32_t color) noexcept { m_color = color; }
    std::int32_t GetSphereID() const noexcept { return m_sphereID; }
    void SetSphereID(std::int32_t id) noexcept { m_sphereID = id; }

    TRectCollection &GetRectangles() noexcept { return FRectangles; }
    const TRectCollection &GetRectangles() const noexcept { return FRectangles; }
    void SetRectangles(const TRectCollection &rects) { FRectangles = rects; }

    // Record of the owning collection's version, then the rectangle block.
    void LoadFromStream(tw::document::TByteReader &stream);
    void SaveToStream(tw::document::TByteWriter &stream) const;

    // Appends the region's rectangles.
    void BuildChannel(const QRegion &region) { FRectangles.appendRegion(region); }
    // The union of the rectangles; none (not an empty region) without rectangles.
    std::optional<QRegion> GetChannelRegion() const;

    void setCollection(const TAlphaChannels *collection) noexcept { m_collection = collection; }
    int version() const noexcept;

private:
    const TAlphaChannels *m_collection = nullptr;
    QString m_alphaName;
    QString m_comments;
    TRectCollection FRectangles;
    std::uint32_t m_color = kDocumentColorNone;
    std::int32_t m_sphereID = -1;
};
