/*
 * The D-Bus face of one client session: each exported method hands its work to the session inside
 * guarded(), which checks that the caller owns the session and that it is still open, refuses
 * results too large for one reply, and turns EServerError or std::exception into a D-Bus error
 * reply. Remote calls go through startRemote(), which runs the fetch part on a separate thread
 * pool and keeps a delayed reply in m_pending until the fetch ends and finish() runs back on this
 * object's thread. A backup that must wait for password hashing also uses a delayed reply, sent
 * when the server signals passwordUpgradeFinished. Disconnect, CancelDownload and the destructor
 * cancel the pending calls; the destructor also answers each of them with an error.
 */
#include "QORUniversalColorLibImpl.h"

#include "ColorLibServer.h"
#include "DBusNames.h"
#include "QORUniversalColorLib.h"
#include "ServerError.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include <algorithm>

namespace tw {

// The limit is read once, from the environment variable. A value that does not parse or is not
// positive falls back to maxReplyBytes, and a larger one is capped to it. For example "4096" gives
// 4096 when that is below maxReplyBytes, and "abc" gives maxReplyBytes. A later change to the
// variable is not seen.
qint64 dbus::replyLimit()
{
    static const qint64 limit = [] {
        bool ok = false;
        const qint64 asked = qEnvironmentVariable("QORUCLSRVR_MAX_REPLY_BYTES").toLongLong(&ok);
        return ok && asked > 0 ? std::min(asked, maxReplyBytes) : maxReplyBytes;
    }();
    return limit;
}

namespace {

// What a result adds to its reply message, in bytes (the header and small
// arguments fit in the room maxReplyBytes leaves).
qint64 replyBytes(int) { return sizeof(qint32); }
qint64 replyBytes(bool) { return sizeof(quint32); }
qint64 replyBytes(const QString &s) { return s.toUtf8().size(); }
// Each string counts its UTF-8 bytes plus 8, so ["ab", "cde"] gives 2+8 + 3+8 = 21.
qint64 replyBytes(const QStringList &list)
{
    qint64 bytes = 0;
    for (const QString &s : list)
        bytes += replyBytes(s) + 8;
    return bytes;
}
// Each pair counts its key and value plus 16, so {"a": "bc"} gives 1 + 2 + 16 = 19.
qint64 replyBytes(const QMap<QString, QString> &map)
{
    qint64 bytes = 0;
    for (auto it = map.begin(); it != map.end(); ++it)
        bytes += replyBytes(it.key()) + replyBytes(it.value()) + 16;
    return bytes;
}
qint64 replyBytes(const TRecords &r) { return r.packet.size(); }
qint64 replyBytes(const TUpdateResult &r) { return r.errors.size(); }
qint64 replyBytes(const TLocationResult &r) { return replyBytes(r.lastKnownBackUpLocation) + 8; }
// Fixed-size results count their struct size, whatever their fields hold.
qint64 replyBytes(const TCompactResult &) { return sizeof(TCompactResult); }
qint64 replyBytes(const TSizeResult &) { return sizeof(TSizeResult); }
qint64 replyBytes(const TBackUpDateTime &) { return sizeof(TBackUpDateTime); }
// Only strings and string lists are measured by their content; every other argument counts 8
// bytes.
qint64 replyBytes(const QVariantList &args)
{
    qint64 bytes = 0;
    for (const QVariant &a : args) {
        if (a.metaType() == QMetaType::fromType<QString>())
            bytes += replyBytes(a.toString());
        else if (a.metaType() == QMetaType::fromType<QStringList>())
            bytes += replyBytes(a.toStringList());
        else
            bytes += 8;
    }
    return bytes;
}

// The line after the switch covers a value outside the listed kinds.
QString errorName(TServerErrorKind kind)
{
    switch (kind) {
    case TServerErrorKind::Failed:
        return dbus::errorPrefix + QStringLiteral("Failed");
    case TServerErrorKind::Exception:
        return dbus::errorPrefix + QStringLiteral("Exception");
    case TServerErrorKind::InvalidArgs:
        return dbus::errorPrefix + QStringLiteral("InvalidArgs");
    case TServerErrorKind::AccessDenied:
        return dbus::errorPrefix + QStringLiteral("AccessDenied");
    case TServerErrorKind::NotSupported:
        return dbus::errorPrefix + QStringLiteral("NotSupported");
    }
    return dbus::errorPrefix + QStringLiteral("Failed");
}
} // namespace

// The session may be null; then no reply limit is set on it.
TQORUniversalColorLibImpl::TQORUniversalColorLibImpl(std::unique_ptr<TQORUniversalColorLib> session, QString owner,
                                                     QObject *parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_owner(std::move(owner))
{
    // GetVexoConnectionString answers a{ss}.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    // Pages that do not fit are refused before the cursor moves on.
    if (m_session)
        m_session->setReplyLimit(dbus::replyLimit());
}

// All calls are cancelled before any reply is sent, so no fetch keeps running while the error
// replies go out.
TQORUniversalColorLibImpl::~TQORUniversalColorLibImpl()
{
    // Their answers go nowhere now: remote calls still running end at once and give
    // their pool threads back (the service waits for them when it ends).
    for (const TPending &p : std::as_const(m_pending))
        p.cancel();
    for (const TPending &p : std::as_const(m_pending))
        sendReply(p.bus, p.request.createErrorReply(errorName(TServerErrorKind::Failed),
                                                    QStringLiteral("The session has ended.")));
}

// One pool is shared by every session and created on first use.
QThreadPool *remoteCallPool()
{
    // Never destroyed: its destructor would wait without limit for a call whose
    // peer keeps the connection open but never answers.
    static QThreadPool *const pool = new QThreadPool;
    return pool;
}

// The connection is taken by value, as stored in TPending, so a reply can be sent after the
// request's context is gone.
void TQORUniversalColorLibImpl::sendReply(QDBusConnection bus, const QDBusMessage &reply)
{
    bus.send(reply);
}

template <class F>
void TQORUniversalColorLibImpl::startRemote(F &&makeCall)
{
    std::shared_ptr<TQORUniversalColorLib::TRemoteCall> call;
    // Building the call runs inside guarded, so an owner check or an argument check that fails
    // becomes an error reply, and the call stays null.
    guarded([&] { call = makeCall(); });
    if (!call)
        return; // refused with an error reply
    if (!calledFromDBus()) {
        // In-process callers get the whole call at once.
        guarded([&] {
            call->fetch();
            call->finish(*m_session);
        });
        return;
    }
    // The value the adaptor method returns is then not sent; the real reply comes from the watcher
    // below.
    setDelayedReply(true);
    const quint64 id = m_nextPending++;
    // The pending entry keeps the bus and request needed to answer later, and a way to stop the
    // fetch.
    m_pending.insert(id, {connection(), message(), [call] { call->cancel(); }});
    // The pool thread stores its exception here, and the finished handler reads it afterwards; the
    // shared pointer keeps it alive for both.
    auto failure = std::make_shared<std::exception_ptr>();
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id, call, failure] {
        watcher->deleteLater();
        // The entry is removed before answering, so each request gets one reply.
        const TPending pending = m_pending.take(id);
        QDBusMessage reply;
        try {
            if (*failure)
                std::rethrow_exception(*failure);
            // Disconnect may have reset the session while the fetch ran; the caller then gets this
            // error instead.
            if (!m_session)
                throw EServerError(TServerErrorKind::Failed, QStringLiteral("The session has ended."));
            const QVariantList args = call->finish(*m_session);
            // The reply size is checked here because guarded() never sees these arguments.
            if (replyBytes(args) > dbus::replyLimit())
                TQORUniversalColorLib::refuseTooLarge(replyBytes(args), dbus::replyLimit());
            reply = pending.request.createReply(args);
        } catch (const EServerError &e) {
            reply = pending.request.createErrorReply(errorName(e.kind()), e.message());
        } catch (const std::exception &e) {
            reply = pending.request.createErrorReply(errorName(TServerErrorKind::Exception), QString::fromUtf8(e.what()));
        }
        sendReply(pending.bus, reply);
    });
    // Every exception, including non-standard ones, is caught on the pool thread and re-thrown on
    // this object's thread by the handler above.
    watcher->setFuture(QtConcurrent::run(remoteCallPool(), [call, failure] {
        try {
            call->fetch();
        } catch (...) {
            *failure = std::current_exception();
        }
    }));
}

// On failure the error reply has already been sent and R{} is returned, for example 0 for an int
// or an empty QString. Over D-Bus the error reply takes the place of that value.
template <class F>
auto TQORUniversalColorLibImpl::guarded(F &&work) -> decltype(work())
{
    using R = decltype(work());
    try {
        // The sender's bus name must match the one that opened the session. In-process calls skip
        // this check.
        if (calledFromDBus() && message().service() != m_owner)
            throw EServerError(TServerErrorKind::AccessDenied,
                               QStringLiteral("This session belongs to another client."));
        if (!m_session)
            throw EServerError(TServerErrorKind::Failed, QStringLiteral("The session has ended."));
        if constexpr (std::is_void_v<R>) {
            work();
            return;
        } else {
            // A reply the bus cannot carry would end the whole process.
            R result = work();
            const qint64 bytes = replyBytes(result);
            if (bytes > dbus::replyLimit())
                TQORUniversalColorLib::refuseTooLarge(bytes, dbus::replyLimit());
            return result;
        }
    } catch (const EServerError &e) {
        sendErrorReply(errorName(e.kind()), e.message());
    } catch (const std::exception &e) {
        sendErrorReply(errorName(TServerErrorKind::Exception), QString::fromUtf8(e.what()));
    }
    // A TRecords built this way has eof true, and a TUpdateResult has a zero count.
    if constexpr (!std::is_void_v<R>)
        return R{};
}

// Each ID getter forwards through guarded, so a failure gives 0 to an in-process caller and an
// error reply on the bus.
int TQORUniversalColorLibImpl::GetNextProjectID()
{
    return guarded([&] { return m_session->GetNextProjectID(); });
}

int TQORUniversalColorLibImpl::GetNextUserColorID()
{
    return guarded([&] { return m_session->GetNextUserColorID(); });
}

int TQORUniversalColorLibImpl::GetNextUserID()
{
    return guarded([&] { return m_session->GetNextUserID(); });
}

int TQORUniversalColorLibImpl::GetNextJobID()
{
    return guarded([&] { return m_session->GetNextJobID(); });
}

int TQORUniversalColorLibImpl::GetNextJobColorID()
{
    return guarded([&] { return m_session->GetNextJobColorID(); });
}

void TQORUniversalColorLibImpl::SetupColorCharts(const QString &CategoriesStr)
{
    guarded([&] { m_session->SetupColorCharts(CategoriesStr); });
}

void TQORUniversalColorLibImpl::SetupColorSchemes(const QString &CompanyStr, const QString &SchemesStr)
{
    guarded([&] { m_session->SetupColorSchemes(CompanyStr, SchemesStr); });
}

void TQORUniversalColorLibImpl::SetupColorChartsSearch(const QString &SearchField, const QString &value)
{
    guarded([&] { m_session->SetupColorChartsSearch(SearchField, value); });
}

void TQORUniversalColorLibImpl::SetupHarmoniesSearch(const QString &SearchField, const QString &SearchValue)
{
    guarded([&] { m_session->SetupHarmoniesSearch(SearchField, SearchValue); });
}

int TQORUniversalColorLibImpl::BackUpDataBase(const QString &backedUpDBPath)
{
    // While an old file's passwords are hashed the backup waits for them, and the bus
    // serves every other call meanwhile; the backup's checks run when it starts.
    const bool mayWait = calledFromDBus() && m_session && message().service() == m_owner
        && !m_session->server().TooManyConnections();
    bool hashing = false;
    if (mayWait)
        guarded([&] { hashing = m_session->passwordsBeingHashed(); });
    if (!hashing)
        return guarded([&] { return m_session->BackUpDataBase(backedUpDBPath); });
    setDelayedReply(true);
    const quint64 id = m_nextPending++;
    // There is nothing to cancel: no pool thread runs for a waiting backup.
    m_pending.insert(id, {connection(), message(), [] {}});
    // Because the connection is single-shot, it is dropped after the first emission.
    connect(
        &m_session->server(), &TColorLibServer::passwordUpgradeFinished, this,
        [this, id, backedUpDBPath] {
            if (!m_pending.contains(id))
                return;
            const TPending pending = m_pending.take(id);
            const QDBusMessage reply = m_session
                ? pending.request.createReply(QVariantList{m_session->BackUpDataBase(backedUpDBPath)})
                : pending.request.createErrorReply(errorName(TServerErrorKind::Failed),
                                                   QStringLiteral("The session has ended."));
            sendReply(pending.bus, reply);
        },
        Qt::SingleShotConnection);
    // Ignored on the bus, because the reply is delayed.
    return 0;
}

int TQORUniversalColorLibImpl::RestoreDataBase(const QString &restoreDBFromPath)
{
    return guarded([&] { return m_session->RestoreDataBase(restoreDBFromPath); });
}

// The extra fields become out arguments of the bus method; after a failure they are all 0.
qlonglong TQORUniversalColorLibImpl::CompactDataBase(qlonglong &newSizeBytes, int &return_code)
{
    const TCompactResult r = guarded([&] { return m_session->CompactDataBase(); });
    newSizeBytes = r.newSizeBytes;
    return_code = r.return_code;
    return r.oldSizeBytes;
}

QString TQORUniversalColorLibImpl::GetLastKnownBackUpLocation(int &return_code)
{
    const TLocationResult r = guarded([&] { return m_session->GetLastKnownBackUpLocation(); });
    return_code = r.return_code;
    return r.lastKnownBackUpLocation;
}

qlonglong TQORUniversalColorLibImpl::GetDatabaseSizeBytes(int &return_code)
{
    const TSizeResult r = guarded([&] { return m_session->GetDatabaseSizeBytes(); });
    return_code = r.return_code;
    return r.currentDatabaseSize;
}

// The year is the return value and the other fields are out arguments.
int TQORUniversalColorLibImpl::GetLastKnownBackUpDateTime(int &month, int &day, int &hour, int &minute, int &return_code)
{
    const TBackUpDateTime r = guarded([&] { return m_session->GetLastKnownBackUpDateTime(); });
    month = r.month;
    day = r.day;
    hour = r.hour;
    minute = r.minute;
    return_code = r.return_code;
    return r.year;
}

int TQORUniversalColorLibImpl::NeedCleanup()
{
    return guarded([&] { return m_session->NeedCleanup(); });
}

void TQORUniversalColorLibImpl::PerformCleanup()
{
    guarded([&] { m_session->PerformCleanup(); });
}

QStringList TQORUniversalColorLibImpl::GetProviderNames()
{
    return guarded([&] { return m_session->GetProviderNames(); });
}

// After a failure the caller gets an empty packet with eof true.
QByteArray TQORUniversalColorLibImpl::GetRecords(const QString &provider, const QVariantMap &params, int maxRows,
                                                 bool &eof)
{
    const TRecords r = guarded([&] { return m_session->GetRecords(provider, params, maxRows); });
    eof = r.eof;
    return r.packet;
}

// After a failure the count is 0 and the error packet is empty.
int TQORUniversalColorLibImpl::ApplyUpdates(const QString &provider, const QByteArray &delta, int maxErrors,
                                           QByteArray &errors)
{
    const TUpdateResult r = guarded([&] { return m_session->ApplyUpdates(provider, delta, maxErrors); });
    errors = r.errors;
    return r.errorCount;
}

bool TQORUniversalColorLibImpl::VerifyUserPassword(int userId, const QString &password)
{
    return guarded([&] { return m_session->VerifyUserPassword(userId, password); });
}

void TQORUniversalColorLibImpl::SetUserPassword(int userId, const QString &password)
{
    guarded([&] { m_session->SetUserPassword(userId, password); });
}

QMap<QString, QString> TQORUniversalColorLibImpl::GetVexoConnectionString()
{
    return guarded([&] { return m_session->GetVexoConnectionString(); });
}

// Over D-Bus the answer is the delayed reply; an in-process caller always gets an empty string
// here.
QString TQORUniversalColorLibImpl::GetBrandingAction(int ProductID, int ActionID)
{
    startRemote([&] { return m_session->BrandingActionCall(ProductID, ActionID); });
    return QString();
}

QStringList TQORUniversalColorLibImpl::GetBrandingActions(int ProductID, const QList<int> &Actions)
{
    startRemote([&] { return m_session->BrandingActionsCall(ProductID, Actions); });
    return QStringList();
}

// The reply is sent when the download ends (startRemote); these values only make
// the bus describe it.
int TQORUniversalColorLibImpl::DownloadColorCharts(int ProductID, const QString &CategoriesStr,
                                                   const QString &CompaniesStr, const QString &ProductsStr,
                                                   QStringList &)
{
    startRemote([&] { return m_session->DownloadColorChartsCall(ProductID, CategoriesStr, CompaniesStr, ProductsStr); });
    return 0;
}

int TQORUniversalColorLibImpl::DownloadHarmonies(int ProductID, const QString &CategoriesStr,
                                                 const QString &CompaniesStr, const QString &HarmoniesStr, QStringList &)
{
    startRemote([&] { return m_session->DownloadHarmoniesCall(ProductID, CategoriesStr, CompaniesStr, HarmoniesStr); });
    return 0;
}

// Pending entries stay in place; each one is still answered by its finished handler once its fetch
// returns.
void TQORUniversalColorLibImpl::CancelDownload()
{
    guarded([&] {
        for (const TPending &p : std::as_const(m_pending))
            p.cancel();
    });
}

// After the session is reset, every later call on this object fails with "The session has ended.",
// and a remote call still pending is answered with that same error.
void TQORUniversalColorLibImpl::Disconnect()
{
    guarded([&] {
        // Also when the client has gone: nobody waits for the remote calls any more.
        for (const TPending &p : std::as_const(m_pending))
            p.cancel();
        m_session.reset();
        emit disconnectRequested();
    });
}

} // namespace tw
