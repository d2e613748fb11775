/*
 * Keeps one running copy per user. TryBecomeFirst checks the private folder, takes the lock file
 * and listens on the socket, while a later copy resolves its argument, encodes it and pushes it
 * with SendHandOver. In the first copy, acceptConnections wires each client socket to readMessage,
 * which reads one length-prefixed message, hangs up and passes a checked path to deliver. deliver
 * holds paths in m_held until StartDelivering returns them, and signals each later one at once.
 */
#include "SingleInstance.h"

#include "Exception.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Size of the big-endian length prefix that starts every message.
constexpr int kHeaderBytes = 4;
// A client that connects and then says nothing is dropped after this long.
constexpr int kReadTimeoutMs = 5000;

// The folder must be ours alone: another user who could enter it could put a socket of
// their own in our place and receive the paths we hand over.
void checkPrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // EEXIST is accepted because the lstat below checks whatever already sits at the path.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw Exception(QStringLiteral("Cannot create the folder \"%1\": %2.")
                            .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st{};
    // lstat does not follow a symlink, so a link fails S_ISDIR; any group or other bit in 077 also
    // fails.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 077) != 0)
        throw Exception(QStringLiteral("The folder \"%1\" is not a folder that only you can enter.")
                            .arg(folder));
}

QString socketPath(const QString &folder)
{
    return folder + QLatin1Char('/') + QLatin1String(TSingleInstance::SocketName);
}

} // namespace

TSingleInstance::TSingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
}

TSingleInstance::~TSingleInstance()
{
    Release();
}

QString TSingleInstance::DefaultFolder()
{
    // Qt checks that the runtime folder belongs to the user and has mode 0700.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : runtime + QLatin1Char('/') + QLatin1String(FolderName);
}

bool TSingleInstance::TryBecomeFirst()
{
    if (m_folder.isEmpty())
        throw Exception(QStringLiteral("There is no runtime folder of your own to run the program in."));
    checkPrivateFolder(m_folder);

    auto lock = std::make_unique<QLockFile>(m_folder + QLatin1Char('/') + QLatin1String(LockName));
    // Only a lock whose process is gone is stale, however old it is.
    lock->setStaleLockTime(0);
    // tryLock(0) returns at once; LockFailedError means a live process holds the lock, so this is
    // a later copy, and any other error is raised.
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return false;
        throw Exception(QStringLiteral("Cannot create the lock file in \"%1\".").arg(m_folder));
    }

    auto *server = new QLocalServer(this);
    // UserAccessOption limits the socket file to the owning user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath(m_folder);
    // A socket left by a copy that died: the lock says nobody listens on it.
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        const QString reason = server->errorString();
        // On failure the server is deleted and m_server stays null, while the local lock is
        // released as it leaves scope.
        delete server;
        throw Exception(QStringLiteral("Cannot listen on \"%1\": %2.").arg(path, reason));
    }
    connect(server, &QLocalServer::newConnection, this, &TSingleInstance::acceptConnections);
    m_server = server;
    // The lock is kept only once listening has succeeded.
    m_lock = std::move(lock);
    return true;
}

void TSingleInstance::Release()
{
    // Each part is reset to null, so a second call, such as the destructor's after an explicit
    // Release, does nothing.
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

QString TSingleInstance::ResolveArgument(const QString &argument, const QString &workingFolder)
{
    // A file: URL with a host is not local and falls through, to be resolved as a relative path
    // like any other text.
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (url.isLocalFile())
            return QDir::cleanPath(url.toLocalFile());
    }
    // For example "pic.png" with working folder /home/u becomes /home/u/pic.png; cleanPath also
    // folds "." and ".." segments.
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument));
}

std::optional<QByteArray> TSingleInstance::EncodeHandOver(const QString &path)
{
    const QByteArray bytes = path.toUtf8();
    // The limit counts UTF-8 bytes, not characters, and exactly MaxPathBytes is still accepted; an
    // empty path gives only the header holding 0.
    if (bytes.size() > MaxPathBytes)
        return std::nullopt;
    QByteArray message(kHeaderBytes, '\0');
    // A 10-byte path gives the header 00 00 00 0A followed by those 10 bytes.
    qToBigEndian(quint32(bytes.size()), message.data());
    return message + bytes;
}

bool TSingleInstance::SendHandOver(const QString &folder, const QByteArray &message, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The first copy takes its lock a moment before it listens.
    for (;;) {
        socket.connectToServer(socketPath(folder));
        // qMax keeps every wait at 1 ms or more, since -1 would mean waiting with no time-out.
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        // A refused connection fails quickly, so the loop pauses 20 ms between tries until the
        // deadline.
        QThread::msleep(20);
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    // The first copy hangs up once it has queued the message.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(qMax<qint64>(1, deadline.remainingTime())));
    // Success is the first copy's hang-up, which readMessage sends after reading a complete
    // message; a peer still connected at the deadline counts as failure.
    return socket.state() == QLocalSocket::UnconnectedState;
}

QStringList TSingleInstance::StartDelivering()
{
    m_delivering = true;
    // exchange hands back the held paths and leaves m_held empty, so none is delivered twice.
    return std::exchange(m_held, {});
}

void TSingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Parenting to this object frees any socket still open when the instance is destroyed.
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        // The timer is tied to the socket, so it does nothing if the socket is gone first; abort
        // ends a silent client, whose disconnect then deletes it.
        QTimer::singleShot(kReadTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes may have arrived before readyRead was connected, so a read is tried at once.
        readMessage(socket);
    }
}

void TSingleInstance::readMessage(QLocalSocket *socket)
{
    // The done flag keeps later readyRead calls from reading a second message on the same
    // connection.
    if (socket->property("done").toBool())
        return;
    if (socket->bytesAvailable() < kHeaderBytes)
        return;
    // peek leaves the header in the buffer, so a message that arrives in pieces is parsed again
    // from its start on each call.
    QByteArray header = socket->peek(kHeaderBytes);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    // The length is checked before waiting for the body, so the wait never covers more than
    // MaxPathBytes.
    if (length > quint32(MaxPathBytes)) {
        socket->setProperty("done", true);
        socket->abort();
        return;
    }
    // With length 10 the message is complete once 14 bytes are available.
    if (socket->bytesAvailable() < kHeaderBytes + qint64(length))
        return;
    socket->read(kHeaderBytes);
    const QByteArray bytes = socket->read(length);
    socket->setProperty("done", true);
    // This disconnect is what SendHandOver waits for; it comes before the checks below, so a
    // rejected path is still acknowledged.
    socket->disconnectFromServer();

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = utf8.decode(bytes);
    // Only what a later copy of this program sends: nothing or one absolute path.
    if (utf8.hasError() || bytes.contains('\0') || (!bytes.isEmpty() && !bytes.startsWith('/')))
        return;
    deliver(path);
}

void TSingleInstance::deliver(const QString &path)
{
    // Before StartDelivering the receiver is not connected yet, so paths are queued instead of
    // signalled.
    if (m_delivering)
        emit handOverReceived(path);
    else
        m_held << path;
}
