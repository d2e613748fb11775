/*
 * Writes the cache files that the colour-preview tests load: the nested industries packet and the
 * flat texture packet, each serialised to CBOR through TDataPacket. IndustryRow and MaterialRow
 * describe rows in test terms. writeIndustriesCache turns each industry's materials into a nested
 * TDataPacket and stores it as a QVariant inside that industry's row. writeTextureCache writes
 * flat texture rows the same way. Pictures are stored as PNG bytes from pngBytes, and a null
 * picture becomes a null QVariant. The field lists fix the column order, and every row's values
 * must follow that order.
 */
#pragma once

#include "ClientDataSet.h"
#include "DataPacket.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QString>

#include <vector>

namespace tw::test {

// A material picture of the libraries as the tests build it.
struct MaterialRow
{
    int bitmapId;
    QString description;
    bool isFull = false;
    bool isDefault = false;
    QImage picture; // none: a null Bitmap
};

struct IndustryRow
{
    int categoryId;
    QString category;
    std::vector<MaterialRow> materials;
};

inline QByteArray pngBytes(const QImage &picture)
{
    // Encodes the picture as PNG into memory through a QBuffer over the returned array.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The fields of "Industries.cds" and of its nested material rows, as the data module
// writes them.
inline QList<TPacketField> industryFields()
{
    // CategoryID comes first and the nested material packet last, the same order in which
    // writeIndustriesCache appends each industry's values.
    return {{QStringLiteral("CategoryID"), TFieldType::Integer, 0, true},
            {QStringLiteral("Category"), TFieldType::Text, 50},
            {QStringLiteral("qryBitmaps"), TFieldType::Dataset}};
}

inline QList<TPacketField> materialFields()
{
    // The nested rows in writeIndustriesCache list their values in exactly this order, from
    // BitmapID to Default.
    return {{QStringLiteral("BitmapID"), TFieldType::Integer, 0, true},
            {QStringLiteral("IndustryID"), TFieldType::Integer},
            {QStringLiteral("Description"), TFieldType::Text, 30},
            {QStringLiteral("IsFull"), TFieldType::Integer},
            {QStringLiteral("CreationDate"), TFieldType::DateTime},
            {QStringLiteral("ModifiedDate"), TFieldType::DateTime},
            {QStringLiteral("SortOrder"), TFieldType::Integer},
            {QStringLiteral("Bitmap"), TFieldType::Blob},
            {QStringLiteral("Default"), TFieldType::Boolean}};
}

// "Industries.cds" as the data module writes it, with these industries.
inline void writeIndustriesCache(const QString &path, const std::vector<IndustryRow> &industries)
{
    TDataPacket packet;
    packet.fields = industryFields();
    // Built once and reused for every industry's nested packet.
    const QList<TPacketField> bitmapFields = materialFields();
    for (const IndustryRow &industry : industries) {
        TDataPacket nested;
        nested.fields = bitmapFields;
        // SortOrder counts from 0 within each industry, so materials keep the order in which the
        // test gives them.
        int order = 0;
        for (const MaterialRow &m : industry.materials) {
            // CreationDate and ModifiedDate both get the same fixed moment, so the written file
            // does not depend on when the test runs.
            const QDateTime when(QDate(2024, 5, 1), QTime(12, 0));
            // IndustryID repeats the owning industry's CategoryID, and IsFull is written as the
            // integer 1 or 0.
            nested.rows.append({TRowStatus::Unmodified,
                                {qlonglong(m.bitmapId), qlonglong(industry.categoryId), m.description,
                                 qlonglong(m.isFull ? 1 : 0), when, when, qlonglong(order++),
                                 m.picture.isNull() ? QVariant() : QVariant(pngBytes(m.picture)), m.isDefault}});
        }
        // Each industry gets a nested packet, even when it has no materials.
        packet.rows.append({TRowStatus::Unmodified,
                            {qlonglong(industry.categoryId), industry.category, QVariant::fromValue(nested)}});
    }
    QFile file(path);
    // If the file cannot be opened, nothing is written and no error is raised.
    if (file.open(QIODevice::WriteOnly))
        file.write(packet.toCbor());
}

struct TextureRow
{
    int imageId;
    int materialId;
    QString name;
    QImage picture;       // none: a null Bitmap
    QByteArray rawBitmap; // used instead of the picture when set
};

// "texturedata.cds" with these textures.
inline void writeTextureCache(const QString &path, const std::vector<TextureRow> &textures)
{
    TDataPacket packet;
    packet.fields = {{QStringLiteral("ImageID"), TFieldType::Integer, 0, true},
                     {QStringLiteral("MaterialID"), TFieldType::Integer},
                     {QStringLiteral("LastUpdate"), TFieldType::DateTime},
                     {QStringLiteral("Bitmap"), TFieldType::Blob},
                     {QStringLiteral("Name"), TFieldType::Text, 30}};
    for (const TextureRow &t : textures) {
        QVariant bitmap;
        // rawBitmap wins over picture, so a test can store bytes that do not decode. With neither
        // set, Bitmap stays a null QVariant.
        if (!t.rawBitmap.isEmpty())
            bitmap = t.rawBitmap;
        else if (!t.picture.isNull())
            bitmap = pngBytes(t.picture);
        packet.rows.append({TRowStatus::Unmodified,
                            {qlonglong(t.imageId), qlonglong(t.materialId),
                             QDateTime(QDate(2024, 5, 1), QTime(12, 0)), bitmap, t.name}});
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(packet.toCbor());
}

inline QImage filled(int w, int h, QRgb rgb)
{
    // One solid colour in RGB32.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(rgb);
    return image;
}

} // namespace tw::test
