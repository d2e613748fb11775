#pragma once

#include "ClientDataSet.h"
#include "Exception.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <limits>
#include <memory>

namespace tw {

// A failed call of the colour-library service, with the service's message.
class EColorLibError : public Exception
{
public:
    EColorLibError(QString message, QString errorName = {})
        : Exception(std::move(message))
        , m_errorName(std::move(errorName))
    {
    }
    const QString &errorName() const noexcept { return m_errorName; }

private:
    QString m_errorName;
};

class TColorLibConnection;

// A call of the colour-library service that runs while the program goes on: the
// caller's event loop keeps running (windows repaint) and `finished` is emitted
// once, when the service answered or the bus gave up.
class TPendingCall : public QObject
{
    Q_OBJECT

public:
    ~TPendingCall() override;

    bool isFinished() const noexcept { return m_finished; }
    bool failed() const noexcept { return m_failed; }
    // The service's message when the call failed.
    const QString &errorMessage() const noexcept { return m_errorMessage; }
    const QString &errorName() const noexcept { return m_errorName; }
    // The answer's arguments once it succeeded.
    const QVariantList &arguments() const noexcept { return m_arguments; }
    // Throws EColorLibError when the call failed.
    void check() const;

signals:
    void finished();

private:
    friend class TColorLibConnection;
    TPendingCall(TColorLibConnection &connection, QString method, const QDBusPendingCall &call);
    void answered(const QDBusMessage &reply);

    QPointer<TColorLibConnection> m_connection;
    QString m_method;
    bool m_finished = false;
    bool m_failed = false;
    QString m_errorMessage;
    QString m_errorName;
    QVariantList m_arguments;
};

// The program's connection to the colour-library service: one session of the
// service while connected. Each method blocks until the service answers (at most
// callTimeoutMs; the cleanup cleanupTimeoutMs) and connects first when needed. When
// the service ends or restarts, the connection counts as disconnected and the next
// call opens a new session.
class TColorLibConnection : public QObject
{
    Q_OBJECT

public:
    explicit TColorLibConnection(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~TColorLibConnection() override;

    // What a user reads when the bus knows no service by the name, or cannot start it.
    static QString ServiceMissingMessage();

    void setBus(QDBusConnection bus);
    bool Connected() const;
    void setConnected(bool connected);
    void Connect();
    void Disconnect();

    int GetNextProjectID();
    int GetNextUserColorID();
    int GetNextUserID();
    // The downloads, without blocking and without the call time limit: a download lasts
    // as long as the remote database needs. Connects first (blocking, within
    // callTimeout) when needed.
    std::unique_ptr<TPendingCall> StartDownloadColorCharts(int productId, const QString &categories,
                                                           const QString &companies, const QString &products);
    std::unique_ptr<TPendingCall> StartDownloadHarmonies(int productId, const QString &categories,
                                                         const QString &companies, const QString &harmonies);
    // Asks the service to end this session's running downloads (they fail and write
    // nothing); does not wait for its answer. Nothing to do without a session.
    void CancelDownload();
    // Host, Port, Database, User, Password, SSLMode and ReadTimeout (seconds) of the
    // remote update database, without blocking: read the answer with
    // VexoConnectionSettings. The call fails when the service has not answered within
    // callTimeout. Connects first (blocking, within callTimeout) when needed.
    std::unique_ptr<TPendingCall> StartGetVexoConnectionString();
    static QMap<QString, QString> VexoConnectionSettings(const QVariantList &answer);
    // The stored update SQL of several actions in one call, without blocking: the
    // answer's first argument lists the texts in the order asked, an empty one where
    // none is stored. The service bounds the remote read by its read time-out;
    // CancelDownload ends it. Connects first (blocking, within callTimeout) when needed.
    std::unique_ptr<TPendingCall> StartGetBrandingActions(int productId, const QList<int> &actions);
    void SetupColorChartsSearch(const QString &column, const QString &value);
    void SetupHarmoniesSearch(const QString &column, const QString &value);
    int NeedCleanup();
    void PerformCleanup();

    TDataPacket GetRecords(const QString &provider, const QVariantMap &params, int maxRows, bool &eof);
    // The packet's bytes as the service sent them, for a reader that streams them.
    QByteArray GetRecordBytes(const QString &provider, const QVariantMap &params, int maxRows, bool &eof);
    TApplyResult ApplyUpdates(const QString &provider, const TDataPacket &delta, int maxErrors);
    bool VerifyUserPassword(int userId, const QString &password);
    void SetUserPassword(int userId, const QString &password);

    // How long a call (and the connect before it) may wait; the cleanup waits longer.
    int callTimeout() const noexcept { return m_timeout; }
    void setCallTimeout(int ms) noexcept { m_timeout = ms; }

    static constexpr int callTimeoutMs = 25000;
    static constexpr int cleanupTimeoutMs = 10 * 60 * 1000;

signals:
    void connectedChanged(bool connected);

private:
    friend class TPendingCall;
    QDBusMessage request(const QString &method, const QVariantList &args);
    QDBusMessage call(const QString &method, const QVariantList &args, int timeoutMs = -1);
    // INT_MAX is the bus library's "no time limit".
    std::unique_ptr<TPendingCall> start(const QString &method, const QVariantList &args,
                                        int timeoutMs = std::numeric_limits<int>::max());
    // The error of a failed reply; drops the session when the service went away.
    EColorLibError replyError(const QDBusMessage &reply, const QString &method);
    bool serviceUnchanged() const;
    void dropSession();

    QDBusConnection m_bus;
    QString m_session; // object path of our session; empty when disconnected
    QString m_owner; // the service's unique name when the session was opened
    int m_timeout = callTimeoutMs;
};

// Connects when needed and puts the connection back as it was, on every path out.
class TConnectionState
{
public:
    explicit TConnectionState(TColorLibConnection &connection);
    ~TConnectionState();
    TConnectionState(const TConnectionState &) = delete;
    TConnectionState &operator=(const TConnectionState &) = delete;

private:
    TColorLibConnection &m_connection;
    bool m_wasConnected;
};

// A provider of the service, for a client dataset; opening connects when needed.
class TRemoteProvider : public TDataProvider
{
public:
    TRemoteProvider(TColorLibConnection &connection, QString name);
    TDataPacket getRecords(const QVariantMap &params, int maxRows, bool restart, bool &eof) override;
    bool readRecords(const QVariantMap &params, int maxRows, bool restart, bool &eof, TPacketSink &sink) override;
    TApplyResult applyUpdates(const TDataPacket &delta, int maxErrors) override;
    // Connects: a read on another thread then only sends its call on the bus.
    void prepareRead() override;
    const QString &name() const noexcept { return m_name; }

private:
    QByteArray fetch(const QVariantMap &params, int maxRows, bool restart, bool &eof);

    TColorLibConnection &m_connection;
    QString m_name;
};

} // namespace tw
