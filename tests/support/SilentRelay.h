#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace tw::test {

// A TCP relay on 127.0.0.1 in front of a Unix socket (the test cluster's) that can
// go silent: it then keeps every connection open, takes new ones, and passes no
// byte either way, as a dead path looks from the client (save that the kernel here
// still acknowledges what is sent). It stops with its owner.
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

private:
    void run();
    bool pass(int from, int to);

    QString m_unixSocket;
    std::mutex m_mutex;
    QByteArray m_marker;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tw::test
