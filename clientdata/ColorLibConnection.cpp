/*
 * Wraps the colour-library service on the bus behind one session object path. Connect asks the
 * factory object for a session and stores its path together with the service's unique owner name.
 * Every later call is built by request(), which connects first, and is sent blocking through
 * call() or asynchronously through start() and a TPendingCall. Failed replies become
 * EColorLibError through replyError, which drops the session when the owner has changed. A
 * restarted service therefore reads as disconnected, and the next call opens a fresh session.
 */
#include "ColorLibConnection.h"

#include "ColorLibBusNames.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>

namespace tw {

namespace {

// The bus's own words when the service has no service file, or its program cannot be
// started, mean nothing to a user: they get one message saying what to do.
bool serviceMissing(const QString &errorName)
{
    // ServiceUnknown is matched exactly and every Spawn.* error by prefix, so each way the bus
    // fails to launch the service yields the same message.
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
           || errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

// The bus's own text for a call it gave up on ("Did not receive a reply...") names
// causes a user cannot act on.
bool noAnswer(const QString &errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply")
           || errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

// The checks run in order: a missing service and a time-out get fixed texts first, then the
// service's own text is used, and an error reply with empty text falls back to a sentence naming
// the method.
QString errorMessageOf(const QDBusMessage &reply, const QString &method)
{
    if (serviceMissing(reply.errorName()))
        return TColorLibConnection::ServiceMissingMessage();
    if (noAnswer(reply.errorName()))
        return QStringLiteral("The colour-library service did not answer %1 in time; it may be busy or stopped. "
                              "Try again later, or restart the program.")
            .arg(method);
    return reply.errorMessage().isEmpty() ? QStringLiteral("The colour-library service did not answer %1.").arg(method)
                                          : reply.errorMessage();
}

// Converts argument i with QVariant's rules; when it cannot convert, the caller gets an
// EColorLibError naming the method instead of a default-constructed value.
template <class T>
T argument(const QDBusMessage &reply, int i, const char *method)
{
    const QVariant v = reply.arguments().value(i);
    if (!v.canConvert<T>())
        throw EColorLibError(QStringLiteral("The colour-library service gave an unexpected answer to %1.")
                                 .arg(QLatin1String(method)));
    return v.value<T>();
}

// The service's packet read into `sink`; a malformed one is the service's error.
void decodeInto(const QByteArray &bytes, TPacketSink &sink)
{
    try {
        readPacket(bytes, sink);
    } catch (const EPacketError &e) {
        throw EColorLibError(e.message());
    }
}

TDataPacket decode(const QByteArray &bytes)
{
    try {
        return TDataPacket::fromCbor(bytes);
    } catch (const EPacketError &e) {
        throw EColorLibError(e.message());
    }
}

} // namespace

QString TColorLibConnection::ServiceMissingMessage()
{
    return QStringLiteral("The colour-library service is not installed or cannot start. "
                          "Run the program's set-up again, or run \"qoruclsrvr -regserver\".");
}

TColorLibConnection::TColorLibConnection(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

TColorLibConnection::~TColorLibConnection()
{
    try {
        Disconnect();
    } catch (...) {
        // The service went away: nothing left to end.
    }
}

// The session belongs to the old bus, so it is ended there before the switch; the next call then
// connects on the new bus.
void TColorLibConnection::setBus(QDBusConnection bus)
{
    Disconnect();
    m_bus = std::move(bus);
}

// A restarted service gets a new unique name, so a mismatch, a failed owner query or a dead bus
// all mean the stored session path is no longer valid.
bool TColorLibConnection::serviceUnchanged() const
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(dbus::serviceName);
    return owner.isValid() && owner.value() == m_owner;
}

// Both a stored path and an unchanged owner are required; the owner check is a round trip to the
// bus daemon on every call.
bool TColorLibConnection::Connected() const
{
    return !m_session.isEmpty() && serviceUnchanged();
}

void TColorLibConnection::setConnected(bool connected)
{
    if (connected)
        Connect();
    else
        Disconnect();
}

// Only local state is cleared; the service is not told. connectedChanged(false) fires only when a
// session existed, so repeated drops emit once.
void TColorLibConnection::dropSession()
{
    const bool was = !m_session.isEmpty();
    m_session.clear();
    m_owner.clear();
    if (was)
        emit connectedChanged(false);
}

// An existing session of a vanished service is dropped first, so listeners see false before the
// new true.
void TColorLibConnection::Connect()
{
    if (Connected())
        return;
    dropSession();
    if (!m_bus.isConnected())
        throw EColorLibError(QStringLiteral("The colour-library service cannot be reached: %1")
                                 .arg(m_bus.lastError().message()));
    QDBusMessage request = QDBusMessage::createMethodCall(dbus::serviceName, dbus::factoryPath, dbus::factoryInterface,
                                                          QStringLiteral("Connect"));
    const QDBusMessage reply = m_bus.call(request, QDBus::Block, m_timeout);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw EColorLibError(errorMessageOf(reply, QStringLiteral("Connect")), reply.errorName());
    const QString path = argument<QDBusObjectPath>(reply, 0, "Connect").path();
    // If the owner query fails, the reply's sender stands in, so serviceUnchanged still has a name
    // to compare.
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(dbus::serviceName);
    m_owner = owner.isValid() ? owner.value() : reply.service();
    m_session = path;
    emit connectedChanged(true);
}

// The session is dropped locally before the bus call, so the connection reads as disconnected even
// if the call fails. Disconnect is sent only when the same service instance still owns the name,
// because a new instance never knew the path. Its reply is not checked.
void TColorLibConnection::Disconnect()
{
    if (m_session.isEmpty())
        return;
    const QString path = m_session;
    const bool alive = serviceUnchanged();
    dropSession();
    if (alive) {
        QDBusMessage request =
            QDBusMessage::createMethodCall(dbus::serviceName, path, dbus::sessionInterface, QStringLiteral("Disconnect"));
        m_bus.call(request, QDBus::Block, m_timeout);
    }
}

// Connecting may block within m_timeout and throw; after it returns, m_session holds the path the
// message is addressed to.
QDBusMessage TColorLibConnection::request(const QString &method, const QVariantList &args)
{
    Connect();
    QDBusMessage request = QDBusMessage::createMethodCall(dbus::serviceName, m_session, dbus::sessionInterface, method);
    request.setArguments(args);
    return request;
}

EColorLibError TColorLibConnection::replyError(const QDBusMessage &reply, const QString &method)
{
    // The service's own errors keep the session; a vanished service or session does not.
    if (!reply.errorName().startsWith(dbus::errorPrefix) && !serviceUnchanged())
        dropSession();
    return EColorLibError(errorMessageOf(reply, method), reply.errorName());
}

// A negative timeoutMs means the current m_timeout; PerformCleanup passes cleanupTimeoutMs, 600000
// ms. The connect inside request() is always bounded by m_timeout.
QDBusMessage TColorLibConnection::call(const QString &method, const QVariantList &args, int timeoutMs)
{
    const QDBusMessage reply = m_bus.call(request(method, args), QDBus::Block, timeoutMs < 0 ? m_timeout : timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return reply;
    throw replyError(reply, method);
}

// Only the connect blocks; the call itself goes out asynchronously. With the default INT_MAX it
// has no time limit, and the caller owns the returned TPendingCall.
std::unique_ptr<TPendingCall> TColorLibConnection::start(const QString &method, const QVariantList &args,
                                                        int timeoutMs)
{
    const QDBusPendingCall pending = m_bus.asyncCall(request(method, args), timeoutMs);
    return std::unique_ptr<TPendingCall>(new TPendingCall(*this, method, pending));
}

// The watcher is a child of this call, so deleting the TPendingCall before the reply arrives also
// deletes the watcher and the lambda never runs. m_connection becomes null if the connection is
// destroyed meanwhile.
TPendingCall::TPendingCall(TColorLibConnection &connection, QString method, const QDBusPendingCall &call)
    : m_connection(&connection)
    , m_method(std::move(method))
{
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        answered(w->reply());
        w->deleteLater();
    });
}

TPendingCall::~TPendingCall() = default;

// The m_finished guard keeps finished to one emission. On failure, a live connection's replyError
// may drop its session; without a connection, the message is built directly.
void TPendingCall::answered(const QDBusMessage &reply)
{
    if (m_finished)
        return;
    m_finished = true;
    if (reply.type() == QDBusMessage::ReplyMessage)
        m_arguments = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_failed = true;
        if (m_connection) {
            const EColorLibError error = m_connection->replyError(reply, m_method);
            m_errorMessage = error.message();
            m_errorName = error.errorName();
        } else {
            m_errorMessage = errorMessageOf(reply, m_method);
            m_errorName = reply.errorName();
        }
    }
    emit finished();
}

// m_failed is set only in answered, so check on a call still running does not throw.
void TPendingCall::check() const
{
    if (m_failed)
        throw EColorLibError(m_errorMessage, m_errorName);
}

// Each GetNext* call blocks, connects if needed, and throws unless the reply's first argument
// converts to int.
int TColorLibConnection::GetNextProjectID()
{
    return argument<int>(call(QStringLiteral("GetNextProjectID"), {}), 0, "GetNextProjectID");
}

int TColorLibConnection::GetNextUserColorID()
{
    return argument<int>(call(QStringLiteral("GetNextUserColorID"), {}), 0, "GetNextUserColorID");
}

int TColorLibConnection::GetNextUserID()
{
    return argument<int>(call(QStringLiteral("GetNextUserID"), {}), 0, "GetNextUserID");
}

std::unique_ptr<TPendingCall> TColorLibConnection::StartDownloadColorCharts(int productId, const QString &categories,
                                                                           const QString &companies,
                                                                           const QString &products)
{
    return start(QStringLiteral("DownloadColorCharts"), {productId, categories, companies, products});
}

std::unique_ptr<TPendingCall> TColorLibConnection::StartDownloadHarmonies(int productId, const QString &categories,
                                                                         const QString &companies,
                                                                         const QString &harmonies)
{
    return start(QStringLiteral("DownloadHarmonies"), {productId, categories, companies, harmonies});
}

// send() awaits no reply and reports no error. A missing session is not reopened, since a new
// session would have no downloads to cancel.
void TColorLibConnection::CancelDownload()
{
    if (!Connected())
        return;
    QDBusMessage request = QDBusMessage::createMethodCall(dbus::serviceName, m_session, dbus::sessionInterface,
                                                          QStringLiteral("CancelDownload"));
    m_bus.send(request);
}

std::unique_ptr<TPendingCall> TColorLibConnection::StartGetVexoConnectionString()
{
    // The service reads only its settings: a service that does not answer within the
    // call time-out is as good as gone.
    return start(QStringLiteral("GetVexoConnectionString"), {}, m_timeout);
}

// The map may arrive still wrapped in a QDBusArgument, which is demarshalled, or already as a
// QVariantMap whose values are turned into strings. A missing argument gives an empty map.
QMap<QString, QString> TColorLibConnection::VexoConnectionSettings(const QVariantList &answer)
{
    const QVariant v = answer.value(0);
    QMap<QString, QString> settings;
    if (v.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        arg >> settings;
    } else {
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            settings.insert(it.key(), it.value().toString());
    }
    return settings;
}

// The action list is wrapped with QVariant::fromValue so it is marshalled as one array argument;
// start's default leaves the call without a time limit.
std::unique_ptr<TPendingCall> TColorLibConnection::StartGetBrandingActions(int productId, const QList<int> &actions)
{
    return start(QStringLiteral("GetBrandingActions"), {productId, QVariant::fromValue(actions)});
}

void TColorLibConnection::SetupColorChartsSearch(const QString &column, const QString &value)
{
    call(QStringLiteral("SetupColorChartsSearch"), {column, value});
}

void TColorLibConnection::SetupHarmoniesSearch(const QString &column, const QString &value)
{
    call(QStringLiteral("SetupHarmoniesSearch"), {column, value});
}

int TColorLibConnection::NeedCleanup()
{
    return argument<int>(call(QStringLiteral("NeedCleanup"), {}), 0, "NeedCleanup");
}

// Cleanup waits up to cleanupTimeoutMs instead of the usual call time-out.
void TColorLibConnection::PerformCleanup()
{
    call(QStringLiteral("PerformCleanup"), {}, cleanupTimeoutMs);
}

TDataPacket TColorLibConnection::GetRecords(const QString &provider, const QVariantMap &params, int maxRows, bool &eof)
{
    return decode(GetRecordBytes(provider, params, maxRows, eof));
}

// Reply argument 1 is the end-of-data flag and argument 0 the packet. eof is assigned before the
// bytes are converted, so it is already set if that conversion throws.
QByteArray TColorLibConnection::GetRecordBytes(const QString &provider, const QVariantMap &params, int maxRows,
                                               bool &eof)
{
    const QDBusMessage reply = call(QStringLiteral("GetRecords"), {provider, params, maxRows});
    eof = argument<bool>(reply, 1, "GetRecords");
    return argument<QByteArray>(reply, 0, "GetRecords");
}

// The delta travels as CBOR. The reply holds the error count and a packet of the failing records,
// decoded like a read.
TApplyResult TColorLibConnection::ApplyUpdates(const QString &provider, const TDataPacket &delta, int maxErrors)
{
    const QDBusMessage reply = call(QStringLiteral("ApplyUpdates"), {provider, delta.toCbor(), maxErrors});
    TApplyResult result;
    result.errorCount = argument<int>(reply, 0, "ApplyUpdates");
    result.errors = decode(argument<QByteArray>(reply, 1, "ApplyUpdates"));
    return result;
}

bool TColorLibConnection::VerifyUserPassword(int userId, const QString &password)
{
    return argument<bool>(call(QStringLiteral("VerifyUserPassword"), {userId, password}), 0, "VerifyUserPassword");
}

void TColorLibConnection::SetUserPassword(int userId, const QString &password)
{
    call(QStringLiteral("SetUserPassword"), {userId, password});
}

// Whether a session existed is recorded before connecting. If Connect throws, the constructor
// never completes, so the destructor does not run.
TConnectionState::TConnectionState(TColorLibConnection &connection)
    : m_connection(connection)
    , m_wasConnected(connection.Connected())
{
    connection.Connect();
}

// Only a session this object opened is ended; one that existed before is left open.
TConnectionState::~TConnectionState()
{
    if (m_wasConnected)
        return;
    try {
        m_connection.Disconnect();
    } catch (...) {
        // Leaving a scope must not throw; the session ends with the service anyway.
    }
}

TRemoteProvider::TRemoteProvider(TColorLibConnection &connection, QString name)
    : m_connection(connection)
    , m_name(std::move(name))
{
}

QByteArray TRemoteProvider::fetch(const QVariantMap &params, int maxRows, bool restart, bool &eof)
{
    // The service goes on with its open cursor for a page request; a request for no
    // rows ends that cursor, so a reopened dataset starts at the first row.
    if (restart && maxRows > 0) {
        // The zero-row request's eof is discarded; only the real page sets the caller's flag. With
        // maxRows 0 no extra call is needed, since that request itself ends the cursor.
        bool ignored = false;
        m_connection.GetRecordBytes(m_name, params, 0, ignored);
    }
    return m_connection.GetRecordBytes(m_name, params, maxRows, eof);
}

TDataPacket TRemoteProvider::getRecords(const QVariantMap &params, int maxRows, bool restart, bool &eof)
{
    return decode(fetch(params, maxRows, restart, eof));
}

// Returns true or throws; every failure arrives as an exception.
bool TRemoteProvider::readRecords(const QVariantMap &params, int maxRows, bool restart, bool &eof, TPacketSink &sink)
{
    decodeInto(fetch(params, maxRows, restart, eof), sink);
    return true;
}

void TRemoteProvider::prepareRead()
{
    m_connection.Connect();
}

TApplyResult TRemoteProvider::applyUpdates(const TDataPacket &delta, int maxErrors)
{
    return m_connection.ApplyUpdates(m_name, delta, maxErrors);
}

} // namespace tw
