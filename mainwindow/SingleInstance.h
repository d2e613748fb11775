#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One running copy of the program per user. The first copy holds a lock file and
// listens on a local socket, both in a folder of the user's runtime folder that only
// the user can enter; a later copy hands its document over through that socket and
// exits. Each hand-over is one message: a 32-bit big-endian length and that many bytes
// of an absolute UTF-8 path (no length at all: just show the window).
class TSingleInstance : public QObject
{
    Q_OBJECT

public:
    // Longest path a hand-over carries, in bytes (the system's own path limit).
    static constexpr int MaxPathBytes = 4096;
    static constexpr auto FolderName = "qorhuevant";
    static constexpr auto LockName = "qorhuevant.lock";
    static constexpr auto SocketName = "qorhuevant.socket";

    // `folder` holds the lock and the socket; it is created (mode 0700) when missing.
    explicit TSingleInstance(const QString &folder = DefaultFolder(), QObject *parent = nullptr);
    ~TSingleInstance() override;

    // "<runtime folder>/qorhuevant"; empty when the system gives no runtime folder
    // that belongs to the user alone.
    static QString DefaultFolder();

    // Takes the lock and listens: true for the first copy. False when another copy
    // holds the lock. Raises Exception when the folder is not the user's alone or the
    // lock or socket cannot be made.
    bool TryBecomeFirst();
    // Drops the socket and the lock.
    void Release();

    // The path of a command-line argument as a later copy hands it over: a file URL
    // becomes its local path, anything else is taken relative to `workingFolder`.
    static QString ResolveArgument(const QString &argument, const QString &workingFolder);
    // One message of the wire format; nothing for a path over MaxPathBytes.
    static std::optional<QByteArray> EncodeHandOver(const QString &path);
    // Sends one message to the first copy and waits until it took it. False when no
    // copy answered within `timeoutMs`.
    static bool SendHandOver(const QString &folder, const QByteArray &message, int timeoutMs);

    // Hand-overs are held until the receiver is ready; the held ones come back here,
    // oldest first, and later ones are signalled at once.
    QStringList StartDelivering();

signals:
    // A later copy asked to be handed over to this one; an empty path only asks for
    // the window.
    void handOverReceived(const QString &path);

private:
    void acceptConnections();
    void readMessage(QLocalSocket *socket);
    void deliver(const QString &path);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_delivering = false;
    QStringList m_held;
};
