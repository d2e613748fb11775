/*
 * Finds remote material and texture pictures that the local datasets lack or hold in an older
 * version, and copies a chosen one in. List reads the stored query into m_updates, lets the
 * subclass rebuild its index of local rows through prepareLocal, and keeps the rows its isUpdate
 * accepts. Copy works only on rows held from the last List: it fetches the picture through
 * bitmapSql, decodes it with CheckedPicture and only then calls the subclass's write.
 * TMaterialUpdates writes to dmMain's cdsIndustries and cdsBitmaps, TTextureUpdates to the texture
 * dataset it was given.
 */
#include "PictureUpdates.h"

#include "UpdateDatabase.h"
#include "WallClock.h"
#include "dmMain.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

using namespace tw;

namespace {

// A picture larger than this many pixels is refused before it is decoded.
constexpr qint64 maxPicturePixels = qint64(64) * 1024 * 1024;

// Finds a field by name without regard to case; it throws instead of answering -1, so a local
// packet lacking a field stops prepareLocal rather than reading a wrong cell.
int column(const TDataPacket &packet, const QString &name)
{
    for (int i = 0; i < packet.fields.size(); ++i)
        if (packet.fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw Exception(QStringLiteral("The local dataset has no field %1.").arg(name));
}

// Ends an edit that a failure left open, so the local rows stay as they were.
void cancelOpenEdit(TClientDataSet &dataSet) noexcept
{
    // The function is noexcept and runs inside catch blocks that rethrow, so an error from Cancel
    // is swallowed; letting it escape would terminate the program instead of passing on the first
    // failure.
    try {
        if (dataSet.State() == TDataSetState::Edit || dataSet.State() == TDataSetState::Insert)
            dataSet.Cancel();
    } catch (...) {
    }
}

} // namespace

const QString TMaterialUpdates::qryBitmapSQL =
    QStringLiteral("select Bitmap from materialbitmaps2 where BitmapID = :BitmapID");
const QString TTextureUpdates::qryBitmapSQL = QStringLiteral("select Bitmap from Textures where ImageID = :ImageID");

QString TPictureUpdates::FormatKB(float kb)
{
    return QLocale().toString(double(kb), 'f', 1) + QStringLiteral(" KB");
}

bool TPictureUpdates::IsNewer(const QDateTime &remote, const QDateTime &local)
{
    // Unlike IsLaterDay, the time of day counts, so a change later on the same day is newer.
    if (!remote.isValid())
        return false;
    if (!local.isValid())
        return true;
    return toWallClock(remote) > toWallClock(local);
}

QByteArray TPictureUpdates::CheckedPicture(const QVariant &blob)
{
    const QByteArray bytes = blob.toByteArray();
    if (blob.isNull() || bytes.isEmpty())
        throw Exception(QStringLiteral("The remote database holds no picture for this row."));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the image header; a format whose header gives none is refused here,
    // before anything is decoded.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        throw Exception(QStringLiteral("The remote picture cannot be read: %1").arg(reader.errorString()));
    // The product is taken in 64 bits, so large sides cannot overflow int; 8192 x 8192 is exactly
    // the limit and passes, 8193 x 8192 is refused.
    if (qint64(size.width()) * size.height() > maxPicturePixels)
        throw Exception(QStringLiteral("The remote picture is too large: %1 x %2 pixels.")
                            .arg(size.width())
                            .arg(size.height()));
    // A full decode catches truncated or damaged data that the header hides; the decoded image is
    // dropped and the original bytes are what gets stored.
    if (reader.read().isNull())
        throw Exception(QStringLiteral("The remote picture cannot be read: %1").arg(reader.errorString()));
    return bytes;
}

QImage TPictureUpdates::StoredPicture(const QVariant &blob)
{
    const QByteArray bytes = blob.toByteArray();
    if (blob.isNull() || bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPicturePixels)
        return {};
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Looks the field up in the rows of the last List; a field they lack gives a null QVariant, which
// the callers' toInt, toLongLong and toDateTime read as 0 or an invalid date.
QVariant TPictureUpdates::remoteValue(const QVariantList &row, const char *field) const
{
    const int c = m_updates.indexOf(QLatin1String(field));
    return c < 0 ? QVariant() : row.value(c);
}

std::vector<TPictureUpdate> TPictureUpdates::List(const QString &actionSql)
{
    // The rows are kept for Copy, which finds its row among them by id; each List replaces them.
    m_updates = RunUpdateQuery(m_module, actionSql);
    // Only these four fields are required; others a subclass reads, such as IndustryID or
    // ModifiedDate for materials, come back null when the query lacks them.
    for (const char *field : {idField(), captionField(), industryField(), "Length"})
        if (m_updates.indexOf(QLatin1String(field)) < 0)
            throw Exception(QStringLiteral("The stored update query returns no field %1.").arg(QLatin1String(field)));
    // The local index is rebuilt on each listing, so rows copied since the last one are no longer
    // offered unless newer again.
    prepareLocal();
    std::vector<TPictureUpdate> listed;
    for (const QVariantList &row : m_updates.rows) {
        if (!isUpdate(row))
            continue;
        // A Length of 1536 bytes lists as 1.5; caption and industry are cut to their local column
        // lengths.
        listed.push_back({remoteValue(row, idField()).toInt(),
                          remotesql::cutToColumn(remoteValue(row, captionField()).toString(), captionLength()),
                          remotesql::cutToColumn(remoteValue(row, industryField()).toString(), industryLength()),
                          SizeKB(remoteValue(row, "Length").toLongLong())});
    }
    return listed;
}

void TPictureUpdates::Copy(int id)
{
    const int idColumn = m_updates.indexOf(QLatin1String(idField()));
    for (const QVariantList &row : m_updates.rows) {
        // Null ids are skipped, since toInt would read them as 0 and match a request for id 0.
        if (row.value(idColumn).isNull() || row.value(idColumn).toInt() != id)
            continue;
        const TRemoteRows picture = RunUpdateQuery(m_module, bitmapSql(), {{QLatin1String(idField()), id}});
        if (picture.rows.empty() || picture.rows.front().isEmpty())
            throw Exception(QStringLiteral("The remote database holds no picture for this row."));
        // CheckedPicture throws before write is reached, so a picture that fails to decode leaves
        // every local row untouched.
        write(row, CheckedPicture(picture.rows.front().front()));
        return;
    }
}

// --- Materials ----------------------------------------------------------------

void TMaterialUpdates::prepareLocal()
{
    TClientDataSet &industries = m_module.cdsIndustries;
    if (!industries.Active()) {
        const QString cache = m_module.FDataPath + TdmMain::cacheFileName;
        if (QFileInfo::exists(cache)) {
            industries.LoadFromFile(cache);
            industries.setFileName(cache);
        } else {
            industries.Open();
        }
    }
    m_local.clear();
    const TDataPacket data = industries.data();
    const int categoryId = column(data, QStringLiteral("CategoryID"));
    const int bitmaps = column(data, QStringLiteral("qryBitmaps"));
    for (const TPacketRow &industry : data.rows) {
        auto &pictures = m_local[industry.cells.at(categoryId).toLongLong()];
        const TDataPacket nested = industry.cells.at(bitmaps).value<TDataPacket>();
        // An industry whose nested qryBitmaps packet has no fields holds no pictures and adds
        // nothing.
        if (nested.fields.isEmpty())
            continue;
        const int bitmapId = column(nested, QStringLiteral("BitmapID"));
        const int modified = column(nested, QStringLiteral("ModifiedDate"));
        for (const TPacketRow &picture : nested.rows)
            pictures[picture.cells.at(bitmapId).toLongLong()] = picture.cells.at(modified).toDateTime();
    }
}

bool TMaterialUpdates::isUpdate(const QVariantList &remote) const
{
    // A remote row whose industry is not local, or whose picture is not in that industry, is
    // always offered.
    const auto industry = m_local.find(remoteValue(remote, "IndustryID").toLongLong());
    if (industry == m_local.end())
        return true;
    const auto picture = industry->second.find(remoteValue(remote, "BitmapID").toLongLong());
    if (picture == industry->second.end())
        return true;
    // For example, a local picture dated 09:00 and a remote one dated 10:00 the same day is
    // offered; equal times are not.
    return IsNewer(remoteValue(remote, "ModifiedDate").toDateTime(), picture->second);
}

void TMaterialUpdates::write(const QVariantList &remote, const QByteArray &picture)
{
    TClientDataSet &industries = m_module.cdsIndustries;
    TClientDataSet &bitmaps = m_module.cdsBitmaps;
    const QVariant industryId = remoteValue(remote, "IndustryID");
    const QVariant bitmapId = remoteValue(remote, "BitmapID");
    const auto date = [&](const char *field) {
        const QDateTime d = remoteValue(remote, field).toDateTime();
        return d.isValid() ? QVariant(toWallClock(d)) : QVariant();
    };
    try {
        if (industries.Locate(QStringLiteral("CategoryID"), industryId)) {
            industries.Edit();
        } else {
            industries.Append();
            industries.setValue(QStringLiteral("CategoryID"), industryId);
        }
        industries.setValue(QStringLiteral("Category"), remoteValue(remote, "Category"));
        industries.Post();
        // After Post the industry is located again, so industries is positioned on it while the
        // picture row is written; if it cannot be found, the picture is not written.
        if (!industries.Locate(QStringLiteral("CategoryID"), industryId))
            throw Exception(QStringLiteral("The industry %1 was not kept.").arg(industryId.toString()));
        if (bitmaps.Locate(QStringLiteral("BitmapID"), bitmapId)) {
            bitmaps.Edit();
        } else {
            bitmaps.Append();
            bitmaps.setValue(QStringLiteral("BitmapID"), bitmapId);
            // CreationDate is set only for a new picture, so an update keeps the local creation
            // date.
            bitmaps.setValue(QStringLiteral("CreationDate"), date("CreationDate"));
        }
        bitmaps.setValue(QStringLiteral("IndustryID"), industryId);
        bitmaps.setValue(QStringLiteral("Description"), remoteValue(remote, "Description"));
        bitmaps.setValue(QStringLiteral("IsFull"), remoteValue(remote, "IsFull"));
        bitmaps.setValue(QStringLiteral("ModifiedDate"), date("ModifiedDate"));
        bitmaps.setValue(QStringLiteral("SortOrder"), remoteValue(remote, "SortOrder"));
        bitmaps.setValue(QStringLiteral("Bitmap"), picture);
        bitmaps.Post();
    } catch (...) {
        cancelOpenEdit(bitmaps);
        cancelOpenEdit(industries);
        throw;
    }
}

// --- Textures -----------------------------------------------------------------

void TTextureUpdates::CreateTextureDataSet(TClientDataSet &textures)
{
    // Closing and clearing the fields discards any rows, so the dataset always opens empty with
    // just these five fields.
    textures.Close();
    textures.clearFields();
    textures.addField({QStringLiteral("ImageID"), TFieldType::Integer, 0, true});
    textures.addField({QStringLiteral("MaterialID"), TFieldType::Integer});
    textures.addField({QStringLiteral("LastUpdate"), TFieldType::DateTime});
    textures.addField({QStringLiteral("Bitmap"), TFieldType::Blob});
    textures.addField({QStringLiteral("Name"), TFieldType::Text, 30});
    textures.CreateDataSet();
}

void TTextureUpdates::prepareLocal()
{
    // A closed texture dataset is created empty, so the first listing then offers every remote
    // texture.
    if (!m_textures.Active())
        CreateTextureDataSet(m_textures);
    m_local.clear();
    const TDataPacket data = m_textures.data();
    const int imageId = column(data, QStringLiteral("ImageID"));
    const int lastUpdate = column(data, QStringLiteral("LastUpdate"));
    for (const TPacketRow &row : data.rows)
        m_local[row.cells.at(imageId).toLongLong()] = row.cells.at(lastUpdate).toDateTime();
}

bool TTextureUpdates::isUpdate(const QVariantList &remote) const
{
    const auto local = m_local.find(remoteValue(remote, "ImageID").toLongLong());
    return local == m_local.end() || IsNewer(remoteValue(remote, "LastUpdate").toDateTime(), local->second);
}

void TTextureUpdates::write(const QVariantList &remote, const QByteArray &picture)
{
    const QVariant imageId = remoteValue(remote, "ImageID");
    const QDateTime updated = remoteValue(remote, "LastUpdate").toDateTime();
    try {
        if (m_textures.Locate(QStringLiteral("ImageID"), imageId)) {
            m_textures.Edit();
        } else {
            m_textures.Append();
            m_textures.setValue(QStringLiteral("ImageID"), imageId);
        }
        m_textures.setValue(QStringLiteral("MaterialID"), remoteValue(remote, "MaterialID"));
        m_textures.setValue(QStringLiteral("Name"), remoteValue(remote, "Name"));
        m_textures.setValue(QStringLiteral("LastUpdate"), updated.isValid() ? QVariant(toWallClock(updated)) : QVariant());
        m_textures.setValue(QStringLiteral("Bitmap"), picture);
        m_textures.Post();
    } catch (...) {
        cancelOpenEdit(m_textures);
        throw;
    }
}
