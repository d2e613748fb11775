/*
 * One stored area and its file record. The record holds a 31-byte name field (at most 30
 * characters) and a 256-byte comments field (at most 255 characters). Any version other than 1
 * then adds 9 bytes: one zero byte, the sphere id and the colour, each as int32. The rectangle
 * block comes last. The version is read from the owning collection, and is 2 when there is none.
 */
#include "AlphaChannel.h"

#include "AlphaChannels.h"
#include "ByteStream.h"


namespace {

// 31+256 gives the 287-byte version-1 record; the 9 extra bytes give 296 for version 2.
constexpr qsizetype kNameField = 31;
constexpr qsizetype kNameChars = 30;
constexpr qsizetype kCommentsField = 256;
constexpr qsizetype kCommentsChars = 255;

} // namespace

TAlphaChannel::TAlphaChannel(const TAlphaChannels *collection) : m_collection(collection)
{
    Build();
}

// m_collection stays null, so the copy reads version 2 until setCollection is called.
TAlphaChannel::TAlphaChannel(const TAlphaChannel &other)
    : m_alphaName(other.m_alphaName),
      m_comments(other.m_comments),
      FRectangles(other.FRectangles),
      m_color(other.m_color),
      m_sphereID(other.m_sphereID)
{
}

TAlphaChannel &TAlphaChannel::operator=(const TAlphaChannel &other)
{
    // m_collection is left as it is, so the target keeps its own version.
    m_alphaName = other.m_alphaName;
    m_comments = other.m_comments;
    FRectangles = other.FRectangles;
    m_color = other.m_color;
    m_sphereID = other.m_sphereID;
    return *this;
}

void TAlphaChannel::Build()
{
    m_color = kDocumentColorNone;
    m_sphereID = -1;
}

void TAlphaChannel::SetAlphaName(const QString &name)
{
    if (name != m_alphaName)
        m_alphaName = name;
}

int TAlphaChannel::version() const noexcept
{
    return m_collection ? m_collection->Version : 2;
}

void TAlphaChannel::LoadFromStream(tw::document::TByteReader &stream)
{
    m_alphaName = stream.readText(kNameField);
    m_comments = stream.readText(kCommentsField);
    if (version() != 1) {
        // The 9 bytes are read as one block; the leading byte is skipped.
        const QByteArrayView tail = stream.readBytes(9);
        m_sphereID = tw::document::int32At(tail.data() + 1);
        // The colour is stored as a signed int32 and reinterpreted as unsigned.
        m_color = std::uint32_t(tw::document::int32At(tail.data() + 5));
    }
    FRectangles.LoadFromStream(stream);
}

void TAlphaChannel::SaveToStream(tw::document::TByteWriter &stream) const
{
    stream.writeText(m_alphaName, kNameField, kNameChars);
    stream.writeText(m_comments, kCommentsField, kCommentsChars);
    if (version() != 1) {
        stream.writeZeros(1);
        stream.writeInt32(m_sphereID);
        stream.writeInt32(std::int32_t(m_color));
    }
    FRectangles.SaveToStream(stream);
}

std::optional<QRegion> TAlphaChannel::GetChannelRegion() const
{
    if (FRectangles.Count() == 0)
        return std::nullopt;
    return FRectangles.toRegion();
}
