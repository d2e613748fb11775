#pragma once

#include <QString>

#include <atomic>
#include <thread>

namespace tw::test {

// A TCP relay on 127.0.0.1 in front of a Unix socket (the test cluster's) that can
// go silent: it then keeps every connection open, takes new ones, and passes no
// byte either way, as a dead path looks from the client (save that the kernel here
// still acknowledges what is sent).
class SilentRelay
{
public:
    explicit SilentRelay(const QString &unixSocket);
    ~SilentRelay();
    SilentRelay(const SilentRelay &) = delete;
    SilentRelay &operator=(const SilentRelay &) = delete;

    bool isListening() const { return m_port > 0; }
    int port() const { return m_port; }
    void setSilent(bool silent) { m_silent = silent; }

private:
    void run();

    QString m_unixSocket;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tw::test
