#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QThreadPool;

namespace tw {

class TQORUniversalColorLib;

// The threads that wait on the remote update database for the bus, process-wide.
QThreadPool *remoteCallPool();

// One client's session on the bus: checks that the caller is the bus name that
// connected it, forwards to the session logic and turns every failure into a D-Bus
// error reply. Calls on the remote update database wait for it on a thread of
// remoteCallPool() and are answered when it is done; meanwhile the bus thread
// serves every other call.
class TQORUniversalColorLibImpl : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tintwise.QORUnivColorLib.IQORUniversalColorLib")

public:
    TQORUniversalColorLibImpl(std::unique_ptr<TQORUniversalColorLib> session, QString owner, QObject *parent = nullptr);
    ~TQORUniversalColorLibImpl() override;

    const QString &owner() const { return m_owner; }

public slots:
    int GetNextProjectID();
    int GetNextUserColorID();
    int GetNextUserID();
    int GetNextJobID();
    int GetNextJobColorID();
    void SetupColorCharts(const QString &CategoriesStr);
    void SetupColorSchemes(const QString &CompanyStr, const QString &SchemesStr);
    void SetupColorChartsSearch(const QString &SearchField, const QString &value);
    void SetupHarmoniesSearch(const QString &SearchField, const QString &SearchValue);
    int BackUpDataBase(const QString &backedUpDBPath);
    int RestoreDataBase(const QString &restoreDBFromPath);
    qlonglong CompactDataBase(qlonglong &newSizeBytes, int &return_code);
    QString GetLastKnownBackUpLocation(int &return_code);
    qlonglong GetDatabaseSizeBytes(int &return_code);
    int GetLastKnownBackUpDateTime(int &month, int &day, int &hour, int &minute, int &return_code);
    int NeedCleanup();
    void PerformCleanup();
    QStringList GetProviderNames();
    QByteArray GetRecords(const QString &provider, const QVariantMap &params, int maxRows, bool &eof);
    int ApplyUpdates(const QString &provider, const QByteArray &delta, int maxErrors, QByteArray &errors);
    bool VerifyUserPassword(int userId, const QString &password);
    void SetUserPassword(int userId, const QString &password);
    QMap<QString, QString> GetVexoConnectionString();
    QString GetBrandingAction(int ProductID, int ActionID);
    // The texts of several actions, in the order asked, from one remote read.
    QStringList GetBrandingActions(int ProductID, const QList<int> &Actions);
    // Answer the rows written and a line for each row the local database refused.
    int DownloadColorCharts(int ProductID, const QString &CategoriesStr, const QString &CompaniesStr,
                            const QString &ProductsStr, QStringList &skipped);
    int DownloadHarmonies(int ProductID, const QString &CategoriesStr, const QString &CompaniesStr,
                          const QString &HarmoniesStr, QStringList &skipped);
    // Ends the session's running downloads: each fails with "The download was
    // cancelled." and writes nothing, also while its rows are being written.
    void CancelDownload();
    void Disconnect();

signals:
    void disconnectRequested();

private:
    template <class F>
    auto guarded(F &&work) -> decltype(work());
    template <class F>
    void startRemote(F &&makeCall);
    void sendReply(QDBusConnection bus, const QDBusMessage &reply);

    struct TPending
    {
        QDBusConnection bus{QString()};
        QDBusMessage request;
        std::function<void()> cancel;
    };
    QHash<quint64, TPending> m_pending;
    quint64 m_nextPending = 1;

    std::unique_ptr<TQORUniversalColorLib> m_session;
    QString m_owner;
};

} // namespace tw
