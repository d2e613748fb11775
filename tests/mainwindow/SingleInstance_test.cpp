/*
 * Tests the single-copy guard: the first TSingleInstance to call TryBecomeFirst owns a private
 * folder and listens there, later copies send it hand-over messages, and Release lets another copy
 * take over. The fixture's helpers run the sending side on a worker thread while the test thread
 * keeps pumping Qt events, because the listening copy can only accept and read on its own event
 * loop. Messages are held until StartDelivering returns them in order, and only later ones come
 * out as handOverReceived signals. Other cases check that malformed frames are dropped and that
 * command-line arguments become absolute paths.
 */
#include "Exception.h"
#include "SingleInstance.h"
#include "TempHomeTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <future>
#include <thread>

namespace {

class SingleInstanceTest : public tw::test::TempHomeTest
{
protected:
    // All helpers and tests address the default folder, so the first copy and every sender meet at
    // the same socket.
    QString folder() const { return TSingleInstance::DefaultFolder(); }

    // Sends from another thread, as a later copy would, while this thread's event loop
    // lets the first copy answer.
    bool sendAndWait(const QByteArray &message)
    {
        // The folder and message are captured by value, so the worker thread touches nothing owned
        // by the fixture.
        auto sent = std::async(std::launch::async, [f = folder(), message] {
            return TSingleInstance::SendHandOver(f, message, 5000);
        });
        // Polling every 5 ms with processEvents in between lets the first copy's server accept and
        // answer on this thread; blocking on get() alone would leave the server unable to run
        // while the sender waits.
        while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return sent.get();
    }

    // Writes raw bytes and hangs up, as a broken or hostile client might.
    void sendRaw(const QByteArray &bytes)
    {
        auto done = std::async(std::launch::async, [f = folder(), bytes] {
            QLocalSocket socket;
            // Connects to the socket file by name without SendHandOver, so any bytes can be sent,
            // framed or not.
            socket.connectToServer(f + QStringLiteral("/qorhuevant.socket"));
            if (!socket.waitForConnected(5000))
                return;
            socket.write(bytes);
            socket.waitForBytesWritten(5000);
            socket.disconnectFromServer();
        });
        while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        // Extra rounds of event processing after the sender has hung up give the server time to
        // read and reject what arrived before the test counts signals.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(SingleInstanceTest, TheFolderIsPrivateAndOnlyOneCopyIsFirst)
{
    TSingleInstance first;
    ASSERT_TRUE(first.TryBecomeFirst());
    // Any group or other permission bit left on the folder would show up in this mask.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(folder()) & others, QFile::Permissions());
    TSingleInstance second;
    // While the first copy holds the folder a second attempt loses; after Release the same object
    // can win.
    EXPECT_FALSE(second.TryBecomeFirst());
    first.Release();
    EXPECT_TRUE(second.TryBecomeFirst());
}

TEST_F(SingleInstanceTest, RefusesAFolderOthersCanEnter)
{
    QDir().mkpath(folder());
    // Other users get read and enter rights, which must make TryBecomeFirst throw rather than
    // merely return false.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                        | QFile::ExeOther);
    TSingleInstance instance;
    try {
        instance.TryBecomeFirst();
        FAIL() << "a folder others can enter was taken";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("The folder \"%1\" is not a folder that only you can enter.").arg(folder()));
    }
}

TEST_F(SingleInstanceTest, HandOversAreHeldUntilDeliveryStartsAndKeepTheirOrder)
{
    TSingleInstance first;
    ASSERT_TRUE(first.TryBecomeFirst());
    QSignalSpy received(&first, &TSingleInstance::handOverReceived);

    // Before StartDelivering a message is answered but queued, so no signal is emitted; an empty
    // QString is a valid hand-over too.
    EXPECT_TRUE(sendAndWait(*TSingleInstance::EncodeHandOver(QStringLiteral("/pictures/a.jpg"))));
    EXPECT_TRUE(sendAndWait(*TSingleInstance::EncodeHandOver(QString())));
    EXPECT_EQ(received.count(), 0);
    // StartDelivering returns the queued paths in arrival order, the empty one included.
    EXPECT_EQ(first.StartDelivering(), (QStringList{QStringLiteral("/pictures/a.jpg"), QString()}));

    // Once delivering, each message arrives as one signal; the non-ASCII name checks that the text
    // survives encoding.
    EXPECT_TRUE(sendAndWait(*TSingleInstance::EncodeHandOver(QStringLiteral("/pictures/b ü.jpg"))));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("/pictures/b ü.jpg"));
}

TEST_F(SingleInstanceTest, MalformedMessagesAreDropped)
{
    TSingleInstance first;
    ASSERT_TRUE(first.TryBecomeFirst());
    first.StartDelivering();
    QSignalSpy received(&first, &TSingleInstance::handOverReceived);

    // A frame is a 4-byte big-endian length followed by the body; the length is passed apart from
    // the body so a header can lie about it.
    auto framed = [](const QByteArray &body, quint32 length) {
        QByteArray m(4, '\0');
        qToBigEndian(length, m.data());
        return m + body;
    };
    sendRaw(framed(QByteArray(5000, 'a'), 5000));                 // over the limit
    sendRaw(framed("relative/path.jpg", 17));                     // not absolute
    sendRaw(framed(QByteArray("/a\0b.jpg", 8), 8));               // NUL inside
    sendRaw(framed("/bad\xff\xfe.jpg", 10));                      // not UTF-8
    sendRaw(framed("/short", 100));                               // hangs up early
    sendRaw("\x00\x00");                                          // no whole header
    // None of the six bad frames may produce a signal.
    EXPECT_EQ(received.count(), 0);

    // The server still serves well-formed messages afterwards.
    EXPECT_TRUE(sendAndWait(*TSingleInstance::EncodeHandOver(QStringLiteral("/ok.jpg"))));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("/ok.jpg"));
}

TEST_F(SingleInstanceTest, NoFirstCopyMeansNoAnswer)
{
    QDir().mkpath(folder());
    // With nobody listening in the folder, SendHandOver reports failure.
    EXPECT_FALSE(TSingleInstance::SendHandOver(folder(), *TSingleInstance::EncodeHandOver(QString()), 100));
    // A 5000-character path is refused already when encoding, matching the 5000-byte body the
    // server drops as over the limit.
    EXPECT_FALSE(TSingleInstance::EncodeHandOver(QString(5000, QLatin1Char('a'))).has_value());
}

TEST(SingleInstanceArguments, ArgumentsBecomeAbsolutePaths)
{
    struct Case
    {
        const char *argument;
        const char *expected;
    };
    // Relative arguments are joined to the base folder and normalised; file URLs in any letter
    // case become local paths with percent escapes decoded.
    const Case cases[] = {
        {"photo.jpg", "/home/u/pics/photo.jpg"},
        {"../other/photo.jpg", "/home/u/other/photo.jpg"},
        {"/abs/photo.jpg", "/abs/photo.jpg"},
        {"file:///abs/my%20photo.jpg", "/abs/my photo.jpg"},
        {"FILE:///abs/x.qor", "/abs/x.qor"},
        {"./a/./b.qor", "/home/u/pics/a/b.qor"},
    };
    // Streaming the argument names the failing case in the report.
    for (const Case &c : cases)
        EXPECT_EQ(TSingleInstance::ResolveArgument(QString::fromUtf8(c.argument), QStringLiteral("/home/u/pics")),
                  QString::fromUtf8(c.expected))
            << c.argument;
}

} // namespace
