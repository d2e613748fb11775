#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace tw::test {

// A TCP relay on 127.0.0.1 in front of a Unix socket (the test cluster's) that can
// be slow (throttled), drop its connections, or go silent: it then keeps every connection open, takes new ones, and passes no
// byte either way, as a dead path looks from the client (save that the kernel here
// still acknowledges what is sent). Each connection can also go silent on its own,
// once its login has succeeded. It stops with its owner.
class SilentRelay
{
public:
    explicit SilentRelay(const QString &unixSocket);
    ~SilentRelay();
    SilentRelay(const SilentRelay &) = delete;
    SilentRelay &operator=(const SilentRelay &) = delete;

    bool isListening() const { return m_port > 0; }
    int port() const { return m_port; }
    // Silent or passing again; passing forgets a marker.
    void setSilent(bool silent);
    // Goes silent right after passing the first chunk, either way, that holds `marker`.
    void silenceWhenSeen(const QByteArray &marker);
    bool isSilent() const { return m_silent; }
    // Every connection taken while this is on goes silent, both ways, right after the
    // server's first ReadyForQuery reached the client (its login succeeded), as a
    // pooler with no free server or a backend hung after the login looks. Connections
    // taken after it is turned off pass as usual; those already silent stay so.
    void silenceEachAfterLogin(bool on) { m_afterLogin = on; }
    // How many connections went silent after their login so far.
    int silencedAfterLogin() const { return m_silencedAfterLogin; }
    // Passes the server's bytes to the client at no more than `bytesPerSecond` (a slow
    // path that never stops); 0 passes them at once.
    void setThrottle(int bytesPerSecond) { m_throttle = bytesPerSecond; }
    // Closes every open connection, as a reset path does; new ones are taken.
    void dropConnections() { m_drop = true; }
    // The bytes passed from the server to clients so far.
    qint64 serverBytes() const { return m_serverBytes; }
    // The connections open now. A client's close is seen on a silent connection too:
    // the relay then closes its side to the server.
    int openConnections() const { return m_open; }

private:
    struct Pair
    {
        int client;
        int server;
        // Goes silent after the login.
        bool afterLogin = false;
        bool silent = false;
        // The last bytes from the server, for a message split between two reads.
        QByteArray tail;
    };
    void run();
    bool pass(Pair &pair, bool fromServer);

    QString m_unixSocket;
    std::mutex m_mutex;
    QByteArray m_marker;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_throttle{0};
    std::atomic<bool> m_drop{false};
    std::atomic<bool> m_afterLogin{false};
    std::atomic<int> m_silencedAfterLogin{0};
    std::atomic<qint64> m_serverBytes{0};
    std::atomic<int> m_open{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tw::test
