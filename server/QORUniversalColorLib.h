#pragma once

#include "LocalDatabase.h"
#include "PersistantDetails.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <limits>
#include <memory>

namespace tw {

struct TDownloadResult;

class TColorLibServer;
struct TServerConfig;
class TProviderCursor;
class TRemoteUpdates;
struct TProviderDef;
struct TQueryDef;
class TDataPacket;

enum RETURN_CODES {
    TRUE_BACKUP_OK = 100,
    TRUE_RESTORE_OK = 101,
    TRUE_COMPACT_OK = 102,
    FALSE_BU_COPYFILEFAIL = 501,
    FALSE_RESTORE_FILENOEXIST = 502,
    FALSE_COMPACT_FAIL = 503,
    FALSE_INTERNALEXCEPTION = 504,
    FALSE_TOOMANYUSERS = 505,
    FALSE_BU_PATHINVALID = 506,
    TRUE_VALUE_KNOWN = 103,
    FALSE_VALUE_UNKNOWN = 507,
    FALSE_RESTORE_OVERWRITEFAIL = 508,
};

struct TCompactResult
{
    qint64 oldSizeBytes = 0;
    qint64 newSizeBytes = 0;
    int return_code = 0;
};

struct TSizeResult
{
    qint64 currentDatabaseSize = 0;
    int return_code = 0;
};

struct TLocationResult
{
    QString lastKnownBackUpLocation;
    int return_code = 0;
};

struct TBackUpDateTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    int return_code = 0;
};

struct TRecords
{
    QByteArray packet;
    bool eof = true;
};

struct TUpdateResult
{
    int errorCount = 0;
    QByteArray errors; // packet of Table, Key, Message, Dataset (the query) per failed row
};

// One client's session: its own database connection, provider cursors and search
// settings. Failures are EServerError; the maintenance methods answer RETURN_CODES.
class TQORUniversalColorLib
{
public:
    explicit TQORUniversalColorLib(TColorLibServer &server);
    ~TQORUniversalColorLib();
    TQORUniversalColorLib(const TQORUniversalColorLib &) = delete;
    TQORUniversalColorLib &operator=(const TQORUniversalColorLib &) = delete;

    int GetNextProjectID();
    int GetNextUserColorID();
    int GetNextUserID();
    int GetNextJobID();
    int GetNextJobColorID();

    // Refused: the server runs no SQL text from a client.
    void SetupColorCharts(const QString &CategoriesStr);
    void SetupColorSchemes(const QString &CompanyStr, const QString &SchemesStr);
    void SetupColorChartsSearch(const QString &SearchField, const QString &value);
    void SetupHarmoniesSearch(const QString &SearchField, const QString &SearchValue);
    // The longest search value kept; a longer one is refused.
    static constexpr qsizetype maxSearchChars = 1024;

    // The copy holds hashes only: an old file's passwords still in the clear are hashed
    // first, and this waits for them.
    int BackUpDataBase(const QString &backedUpDBPath);
    // Starts hashing an old file's clear passwords if any wait; whether that work runs
    // now (a backup would wait for it).
    bool passwordsBeingHashed();
    TColorLibServer &server() const noexcept { return m_server; }
    int RestoreDataBase(const QString &restoreDBFromPath);
    TCompactResult CompactDataBase();
    TLocationResult GetLastKnownBackUpLocation();
    TSizeResult GetDatabaseSizeBytes();
    TBackUpDateTime GetLastKnownBackUpDateTime();
    int NeedCleanup();
    void PerformCleanup();

    QStringList GetProviderNames() const;
    // A packet over `bytes` is refused (EServerError Failed) and its rows stay unread,
    // as with any failed page. Unlimited until set.
    void setReplyLimit(qint64 bytes) { m_replyLimit = bytes; }
    // The refusal of a result larger than one reply may carry.
    [[noreturn]] static void refuseTooLarge(qint64 bytes, qint64 limit);
    // More than maxParameters parameters are refused before any is looked at.
    TRecords GetRecords(const QString &provider, const QVariantMap &params, int maxRows);
    static constexpr qsizetype maxParameters = 64;
    // Stops at the first failure past maxErrors (-1: any number); the count is of the
    // failures met, the packet lists at most maxErrors + 1 of them. A delta over
    // maxDeltaBytes or of more than maxDeltaRows rows is refused, its fields checked
    // against the provider before its rows are read: what the server takes in stays far
    // below what one reply can carry back, and no client holds the others for long. A colour inserted into a harmony that already holds
    // maxColorsPerProject is a failed row, whatever the client counted.
    TUpdateResult ApplyUpdates(const QString &provider, const QByteArray &delta, int maxErrors);
    static constexpr qsizetype maxDeltaBytes = 16 * 1024 * 1024;
    // Rows of all levels in one delta. The program's windows send a few at a time; one
    // call of this many takes a fraction of a second, and every other client waits on it.
    static constexpr qsizetype maxDeltaRows = 10000;
    static constexpr int maxColorsPerProject = 5;

    // A password longer than the hash takes is refused before anything is looked up.
    bool VerifyUserPassword(int userId, const QString &password);
    void SetUserPassword(int userId, const QString &password);

    // A call on the remote update database in two parts, so that a caller need not
    // wait for that database: fetch() uses only a connection of its own and may run
    // on any thread, also after the session ended; finish() runs on the session's
    // thread and gives the reply's arguments. Both throw EServerError.
    class TRemoteCall
    {
    public:
        virtual ~TRemoteCall() = default;
        virtual void fetch() = 0;
        virtual QVariantList finish(TQORUniversalColorLib &session) = 0;
        // Ends a running fetch (a download's write with it), so that nothing is
        // written; from any thread.
        virtual void cancel() {}
    };
    // Arguments are checked here, at once.
    std::unique_ptr<TRemoteCall> BrandingActionCall(int ProductID, int ActionID);
    // The texts of several actions at once (at most maxBrandingActions of them).
    std::unique_ptr<TRemoteCall> BrandingActionsCall(int ProductID, const QList<int> &Actions);
    static constexpr int maxBrandingActions = 32;
    std::unique_ptr<TRemoteCall> DownloadColorChartsCall(int ProductID, const QString &CategoriesStr,
                                                         const QString &CompaniesStr, const QString &ProductsStr);
    std::unique_ptr<TRemoteCall> DownloadHarmoniesCall(int ProductID, const QString &CategoriesStr,
                                                       const QString &CompaniesStr, const QString &HarmoniesStr);

    // The maker's remote update database: its connection settings, the stored update
    // SQL of a product, and the chart and harmony downloads into this database. Each
    // runs both parts of its call in turn.
    QMap<QString, QString> GetVexoConnectionString();
    QString GetBrandingAction(int ProductID, int ActionID);
    // What was written and what the local database refused (TDownloadResult).
    TDownloadResult DownloadColorCharts(int ProductID, const QString &CategoriesStr, const QString &CompaniesStr,
                                        const QString &ProductsStr);
    TDownloadResult DownloadHarmonies(int ProductID, const QString &CategoriesStr, const QString &CompaniesStr,
                                      const QString &HarmoniesStr);

    const QString &databasePath() const { return m_db->path(); }

    // Removes the work files that a killed restore or backup left behind: those
    // beside the database and the recorded partial backup. For a process that
    // serves the database alone (it holds the bus name).
    static void removeLeftovers(const TServerConfig &config);

private:
    struct TSearch
    {
        QString column = QStringLiteral("ColorName");
        QString pattern = QStringLiteral("%");
    };
    class TUpdater;

    int reserveNextId(const QString &table, const QString &column);
    void setupSearch(const QString &provider, const QString &field, const QString &value);
    void RunCleanup();
    void dropCursors();
    qint64 databaseFileSize();
    int backUpTo(const QString &target);
    void restoreFrom(const QString &source);

    TColorLibServer &m_server;
    qint64 m_replyLimit = std::numeric_limits<qint64>::max();
    std::unique_ptr<TLocalDatabase> m_db;
    TPersistantDetails m_details;
    QHash<QString, TSearch> m_searches;
    QHash<QString, std::shared_ptr<TProviderCursor>> m_cursors;
    // The remote settings, read on first use; each call connects afresh.
    std::unique_ptr<TRemoteUpdates> m_remote;
    TRemoteUpdates &remoteUpdates();
};

} // namespace tw
