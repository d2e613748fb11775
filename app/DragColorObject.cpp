/*
 * Carries a list of dragged colours (name, code, material) as drag data and draws the drag
 * picture. Within the process, colorsFrom reads the list straight from the object. Data from
 * elsewhere is decoded from a compact JSON array in the custom MIME format, and is accepted only
 * when every entry has three string fields and a code TColorManager can convert. The drag picture
 * has one row per colour on an olive background, which becomes fully transparent after painting.
 */
#include "DragColorObject.h"

#include "ColorManager.h"
#include "Exception.h"

#include <QFont>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

const QString TDragColorObject::kMimeType = QStringLiteral("application/x-tintwise-qor-colors");

namespace {

constexpr QRgb kOlive = 0xFF808000u;   // the transparent colour of the drag image
constexpr qsizetype kMaxPayload = 1 << 20; // far above any real drag of colours
constexpr int kRowHeight = 18;

QByteArray encode(const std::vector<TDragColor> &colors)
{
    QJsonArray list;
    for (const TDragColor &c : colors)
        list.append(QJsonObject{{QStringLiteral("name"), c.Name},
                                {QStringLiteral("code"), c.Code},
                                {QStringLiteral("material"), c.MaterialName}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Uses the conversion only as a check: its outputs are discarded, and any Exception it throws
// means the code is invalid.
bool decodes(const QString &code)
{
    try {
        double L, u, v;
        TColorManager::QORtoLuv(code, L, u, v);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// One malformed entry or unconvertible code rejects the whole payload, as does an empty or
// oversized byte array or an empty array. An entry that is not an object becomes an empty object,
// whose missing fields fail the string checks.
std::optional<std::vector<TDragColor>> decode(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxPayload)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().isEmpty())
        return std::nullopt;
    std::vector<TDragColor> colors;
    for (const QJsonValue &entry : doc.array()) {
        const QJsonObject o = entry.toObject();
        const QJsonValue name = o.value(QStringLiteral("name")), code = o.value(QStringLiteral("code")),
                         material = o.value(QStringLiteral("material"));
        if (!name.isString() || !code.isString() || !material.isString() || !decodes(code.toString()))
            return std::nullopt;
        colors.emplace_back(name.toString(), code.toString(), material.toString());
    }
    return colors;
}

} // namespace

TDragColor::TDragColor(QString name, QString code, QString materialName)
    : Name(std::move(name))
    , Code(std::move(code))
    , MaterialName(std::move(materialName))
{
}

TDragColorObject::TDragColorObject() = default;

void TDragColorObject::AddColor(const QString &name, const QString &code, const QString &materialName)
{
    m_colors.emplace_back(name, code, materialName);
}

// The width is a wide sample text's advance plus 42 pixels, and each colour takes an 18-pixel row,
// so three colours make a 54-pixel-high image. Swatches occupy x 20 to 35, and codes start at x
// 40.
QImage TDragColorObject::GetDragImages(const QFont &font) const
{
    if (m_colors.empty())
        return {};
    // Aliased text keeps the olive key clean around the letters.
    QFont textFont(font);
    textFont.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(textFont);
    const int width = metrics.horizontalAdvance(QStringLiteral("WWWW-WWWW-WWWW")) + 42;
    const int height = kRowHeight * int(m_colors.size());
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(kOlive);

    QPainter painter(&image);
    painter.setFont(textFont);
    painter.setPen(Qt::black);
    int y = 1;
    for (const TDragColor &c : m_colors) {
        const QRgb swatch = TColorManager::QORtoTColor(c.Code, true).toQRgb();
        // A GDI rectangle from (20, y) to (36, y + 16): a one-pixel black frame inside
        // those bounds, filled with the colour.
        for (int py = y; py < y + 16 && py < height; ++py) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(py));
            for (int px = 20; px < 36; ++px) {
                const bool frame = px == 20 || px == 35 || py == y || py == y + 15;
                line[px] = frame ? 0xFF000000u : swatch;
            }
        }
        painter.drawText(40, y + 2 + metrics.ascent(), c.Code);
        y += kRowHeight;
    }
    painter.end();

    // Every pixel still olive, the background and the gaps around the aliased letters, becomes 0,
    // which is fully transparent.
    for (int py = 0; py < height; ++py) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(py));
        for (int px = 0; px < width; ++px)
            if (line[px] == kOlive)
                line[px] = 0;
    }
    return image;
}

// Checks in order: null data, then this process's own object (an empty list counts as none), then
// the MIME format from another source, which goes through decode.
std::optional<std::vector<TDragColor>> TDragColorObject::colorsFrom(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    if (const auto *own = qobject_cast<const TDragColorObject *>(data))
        return own->m_colors.empty() ? std::nullopt : std::optional(own->m_colors);
    if (!data->hasFormat(kMimeType))
        return std::nullopt;
    return decode(data->data(kMimeType));
}

QStringList TDragColorObject::formats() const
{
    return {kMimeType};
}

bool TDragColorObject::hasFormat(const QString &mimeType) const
{
    return mimeType == kMimeType;
}

// The list is encoded on each request, so colours added after the object was created are included.
QVariant TDragColorObject::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType == kMimeType)
        return encode(m_colors);
    return QMimeData::retrieveData(mimeType, type);
}
