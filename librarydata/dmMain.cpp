#include "dmMain.h"

#include "MessageDlg.h"
#include "StringTable.h"
#include "UnreadFiles.h"
#include "UpdateConnection.h"
#include "UpdateDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace tw;

TdmMain *dmMain = nullptr;

const QString TdmMain::cacheFileName = QStringLiteral("Industries.cds");
const QString TdmMain::qryIndustriesSQL = QStringLiteral("select CategoryID, Category from CoreCats where HasSphere = 1");
// "default" is a reserved word in PostgreSQL; the picture's industry is bound, never pasted.
const QString TdmMain::qryBitmapsSQL = QStringLiteral(
    "select BitmapID, IndustryID, Description, IsFull, CreationDate, ModifiedDate, SortOrder, Bitmap, \"default\" "
    "from MaterialBitmaps2 where IndustryID = :CategoryID");

namespace {

std::vector<TFieldDef> bitmapFields()
{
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

std::vector<TFieldDef> industryFields()
{
    return {{QStringLiteral("CategoryID"), TFieldType::Integer, 0, true},
            {QStringLiteral("Category"), TFieldType::Text, 50},
            {QStringLiteral("qryBitmaps"), TFieldType::Dataset, 0, false, false, false, bitmapFields()}};
}

QVariant cell(const QVariant &v, TFieldType type)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case TFieldType::Integer:
        return QVariant(v.toLongLong());
    case TFieldType::Boolean:
        return QVariant(v.toLongLong() != 0 || v.toBool());
    case TFieldType::Text:
    case TFieldType::Memo:
        return QVariant(v.toString());
    case TFieldType::DateTime:
        return QVariant(v.toDateTime());
    case TFieldType::Blob:
        return QVariant(v.toByteArray());
    default:
        return v;
    }
}

// pvIndustries: each industry with its pictures nested, read through the update
// connection (UpdateConnection.h): off the GUI thread, under the read time-out, and
// ended by its Cancel. A wizard's open connection is used as it is; otherwise one is
// opened for the reading and closed after it, so a session the server ended
// meanwhile is never reused. Columns are taken by position, since PostgreSQL folds
// the names to lower case.
class TIndustriesProvider : public TDataProvider
{
public:
    explicit TIndustriesProvider(TdmMain &module)
        : m_module(module)
    {
    }
    TDataPacket getRecords(const QVariantMap &, int, bool, bool &eof) override
    {
        const bool own = !m_module.updateConnection();
        struct TClose
        {
            TdmMain *module;
            ~TClose()
            {
                if (module)
                    module->closeUpdateConnection();
            }
        } close{own ? &m_module : nullptr};
        if (own)
            m_module.openUpdateConnection();
        const std::vector<TFieldDef> industries = industryFields();
        const std::vector<TFieldDef> &bitmaps = industries[2].nested;
        TDataPacket packet;
        for (const TFieldDef &f : industries)
            packet.fields.append(f.packetField());
        const TRemoteRows qryIndustries = RunUpdateQuery(m_module, TdmMain::qryIndustriesSQL);
        const int total = int(qryIndustries.rows.size());
        progress(0, total);
        for (const QVariantList &industry : qryIndustries.rows) {
            TDataPacket nested;
            for (const TFieldDef &f : bitmaps)
                nested.fields.append(f.packetField());
            const QVariant id = cell(industry.value(0), TFieldType::Integer);
            const TRemoteRows qryBitmaps =
                RunUpdateQuery(m_module, TdmMain::qryBitmapsSQL, {{QStringLiteral("CategoryID"), id}});
            for (const QVariantList &picture : qryBitmaps.rows) {
                TPacketRow row;
                for (int c = 0; c < int(bitmaps.size()); ++c)
                    row.cells << cell(picture.value(c), bitmaps[size_t(c)].type);
                nested.rows.append(row);
            }
            packet.rows.append(
                {TRowStatus::Unmodified, {id, cell(industry.value(1), TFieldType::Text), QVariant::fromValue(nested)}});
            progress(int(packet.rows.size()), total);
        }
        eof = true;
        return packet;
    }
    TApplyResult applyUpdates(const TDataPacket &, int) override
    {
        throw Exception(QStringLiteral("The material libraries are read-only."));
    }

private:
    void progress(int done, int total) const
    {
        if (m_module.OnIndustriesProgress)
            m_module.OnIndustriesProgress(done, total);
    }

    TdmMain &m_module;
};

} // namespace

TdmMain::TdmMain(QString dataPath, QObject *owner, QDBusConnection bus)
    : QObject(owner)
    , connUCL(std::move(bus))
    , FDataPath(std::move(dataPath))
{
    for (TFieldDef &f : industryFields())
        cdsIndustries.addField(std::move(f));
    cdsIndustries.setIndexFieldNames(QStringLiteral("Category"));
    cdsIndustries.setProvider(std::make_shared<TIndustriesProvider>(*this));
    cdsBitmaps.setIndexFieldNames(QStringLiteral("SortOrder"));
    // Opens and closes with its master.
    cdsBitmaps.setDataSetField(&cdsIndustries, QStringLiteral("qryBitmaps"));
    dmMain = this;
}

TdmMain::~TdmMain()
{
    DataModuleDestroy();
    if (dmMain == this)
        dmMain = nullptr;
}

void TdmMain::DataModuleDestroy()
{
    m_updateConnection.reset();
    cdsIndustries.Close();
    try {
        connUCL.Disconnect();
    } catch (...) {
        // The service is gone; there is no session left to end.
    }
}

QMap<QString, QString> TdmMain::remoteSettings(TUpdateConnection &connection)
{
    try {
        TConnectionState state(connUCL);
        // The service may be busy with another client's download: the answer is
        // awaited like the remote's, with the window painting and "Cancel" working.
        const std::unique_ptr<TPendingCall> call = connUCL.StartGetVexoConnectionString();
        connection.Await(*call);
        call->check();
        return TColorLibConnection::VexoConnectionSettings(call->arguments());
    } catch (const EColorLibError &e) {
        // Not the settings' fault: the service did not answer, or could not be reached.
        throw Exception(LoadStr(1095)
                        + QStringLiteral("\n\nThe colour-library service did not give the update database's "
                                         "settings: %1")
                              .arg(e.message()));
    }
}

void TdmMain::openUpdateConnection()
{
    m_updateConnection.reset();
    // Held while the settings come and it connects, so that a wizard's "Cancel"
    // reaches it.
    m_updateConnection = std::make_unique<TUpdateConnection>();
    try {
        m_updateConnection->Open(remoteSettings(*m_updateConnection));
    } catch (...) {
        m_updateConnection.reset();
        throw;
    }
}

void TdmMain::closeUpdateConnection()
{
    m_updateConnection.reset();
}

QString TdmMain::ServiceSettingsFile()
{
    // The service reads its settings from the user's configuration folder, as QSettings
    // places "Tintwise/QORUCLSrvr.ini".
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                    + QStringLiteral("/Tintwise/QORUCLSrvr.ini"));
}

QString TdmMain::SettingsMissingText()
{
    return LoadStr(1095)
           + QStringLiteral("\n\nThe update database's connection settings are missing or invalid. They go in the "
                            "group [Linkvault] of the colour-library service's settings file \"%1\". Everything else "
                            "works without them.")
                 .arg(ServiceSettingsFile());
}

QString TdmMain::ConnectFailedText(const QString &reason)
{
    return LoadStr(1095)
           + QStringLiteral("\n\nThe remote update database could not be opened: %1\n\nIts connection is set in the "
                            "group [Linkvault] of the colour-library service's settings file \"%2\".")
                 .arg(reason, ServiceSettingsFile());
}

void TdmMain::OpenIndustries()
{
    const QString path = FDataPath + cacheFileName;
    if (QFileInfo::exists(path)) {
        try {
            cdsIndustries.LoadFromFile(path);
            cdsIndustries.setFileName(path);
            return;
        } catch (const EClientDataSetError &e) {
            // A damaged cache stays as it is for the user to see; the first-run offer follows.
            ShowMessageDlg(e.message(), TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
            // One that could not be read may hold every library the user fetched: no
            // download is offered to replace it.
            if (tw::wasUnread(path))
                return;
        }
    }
    if (OnIndustriesMissing)
        OnIndustriesMissing(*this);
}

void TdmMain::SetIndustriesCacheFile()
{
    cdsIndustries.setFileName(FDataPath + cacheFileName);
}

bool TdmMain::NeedsCleanup()
{
    TConnectionState state(connUCL);
    return connUCL.NeedCleanup() != 0;
}

void TdmMain::CleanupUtilityDatabase()
{
    try {
        connUCL.PerformCleanup();
    } catch (const EColorLibError &) {
        // Any failure, also no answer, is reported as the automation error code.
        ShowMessageDlg(LoadStr(1118).replace(QStringLiteral("%x"), QStringLiteral("80020009")), TMsgDlgType::mtWarning,
                       TMsgDlgBtn::mbOK);
        return;
    }
    ShowMessageDlgRes(1117, TMsgDlgType::mtInformation, TMsgDlgBtn::mbOK);
}
