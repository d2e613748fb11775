#pragma once

#include "ClientDataSet.h"
#include "RemoteSql.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <map>
#include <vector>

class TdmMain;

// A remote row that the local pictures lack or hold in an older version.
struct TPictureUpdate
{
    int id = 0; // BitmapID or ImageID
    QString caption; // Description or Name
    QString industry; // Category or Industry
    float sizeKB = 0; // Length / 1024
};

// What the update wizards do without a window: list the remote pictures that are
// missing or newer locally (from one reading of the wizard's stored query) and copy
// one of them into the local dataset. A copy fetches the picture first and checks
// that it decodes; only then are the local rows written, so a failing row leaves
// them as they were and is listed again next time.
class TPictureUpdates
{
public:
    virtual ~TPictureUpdates() = default;

    // Runs the stored query (`actionSql`, connected through ConnectUpdateDatabase)
    // once and answers the rows to offer, in its order.
    std::vector<TPictureUpdate> List(const QString &actionSql);
    // Copies the listed row `id`; a row that is not in the listing is left alone.
    // Throws Exception when the picture cannot be fetched or does not decode.
    void Copy(int id);

    // "1,026.5 KB": one decimal with the user's thousands separators.
    static QString FormatKB(float kb);
    // Length in bytes as the wizards count it.
    static float SizeKB(qint64 bytes) { return float(bytes) / 1024.0f; }
    // Whether `remote` is later than `local`, both read as wall-clock values; a
    // local row without a date is always older, a remote row without one never newer.
    static bool IsNewer(const QDateTime &remote, const QDateTime &local);
    // The picture, checked to decode within the size a picture may have.
    static QByteArray CheckedPicture(const QVariant &blob);
    // A picture of the local caches, in RGB32; null when there is none, when it does not
    // decode, or when its header gives more pixels than a download may bring (a cache
    // file altered or damaged on disk must not cost gigabytes on the GUI thread).
    static QImage StoredPicture(const QVariant &blob);

protected:
    explicit TPictureUpdates(TdmMain &module)
        : m_module(module)
    {
    }

    // The wizard's fields of a listed row.
    virtual const char *idField() const = 0;
    virtual const char *captionField() const = 0;
    virtual const char *industryField() const = 0;
    // The length of the local column each text goes to; a remote text is cut to it.
    virtual int captionLength() const = 0;
    virtual int industryLength() const = 0;
    virtual QString bitmapSql() const = 0;
    virtual void prepareLocal() = 0;
    virtual bool isUpdate(const QVariantList &remote) const = 0;
    virtual void write(const QVariantList &remote, const QByteArray &picture) = 0;

    QVariant remoteValue(const QVariantList &row, const char *field) const;

    TdmMain &m_module;
    tw::TRemoteRows m_updates;
};

// Material pictures of dmMain's cdsIndustries/cdsBitmaps.
class TMaterialUpdates : public TPictureUpdates
{
public:
    explicit TMaterialUpdates(TdmMain &module)
        : TPictureUpdates(module)
    {
    }

    static const QString qryBitmapSQL;

protected:
    const char *idField() const override { return "BitmapID"; }
    const char *captionField() const override { return "Description"; }
    const char *industryField() const override { return "Category"; }
    int captionLength() const override { return 30; }
    int industryLength() const override { return 50; }
    QString bitmapSql() const override { return qryBitmapSQL; }
    void prepareLocal() override;
    bool isUpdate(const QVariantList &remote) const override;
    void write(const QVariantList &remote, const QByteArray &picture) override;

private:
    // BitmapID -> ModifiedDate of the local pictures, by industry.
    std::map<qint64, std::map<qint64, QDateTime>> m_local;
};

// Texture pictures of the colour preview's texture dataset.
class TTextureUpdates : public TPictureUpdates
{
public:
    TTextureUpdates(TdmMain &module, tw::TClientDataSet &textures)
        : TPictureUpdates(module)
        , m_textures(textures)
    {
    }

    static const QString qryBitmapSQL;
    // ImageID, MaterialID, LastUpdate, Bitmap, Name.
    static void CreateTextureDataSet(tw::TClientDataSet &textures);

protected:
    const char *idField() const override { return "ImageID"; }
    const char *captionField() const override { return "Name"; }
    const char *industryField() const override { return "Industry"; }
    int captionLength() const override { return 30; }
    int industryLength() const override { return 30; }
    QString bitmapSql() const override { return qryBitmapSQL; }
    void prepareLocal() override;
    bool isUpdate(const QVariantList &remote) const override;
    void write(const QVariantList &remote, const QByteArray &picture) override;

private:
    tw::TClientDataSet &m_textures;
    std::map<qint64, QDateTime> m_local; // ImageID -> LastUpdate
};
