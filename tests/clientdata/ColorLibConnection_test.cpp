/*
 * Tests the colour-library client against a service on a private test bus, using the bus and
 * connection the fixture provides. They check when the connection opens and closes, and how
 * service errors reach the caller as EColorLibError. They also cover datasets that read and write
 * through a remote provider, and asynchronous downloads that finish through the event loop. The
 * bus's count of active connections can lag the client's own state, so those checks poll with
 * waitForCount. A second suite builds its own bus with no service or a broken one and checks the
 * message that every call then gives.
 */
#include "ColorLibBusNames.h"
#include "ColorLibConnection.h"
#include "PrivateBus.h"
#include "ServiceConnectionFixture.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>

#include <functional>

#include <signal.h>

namespace {

using namespace tw;

class ColorLibConnectionTest : public test::ServiceConnectionTest
{
protected:
    // Pumps the event loop in 50 ms slices until the bus reports expected active connections,
    // returning false if 10 seconds pass first; after a scope closes the connection,
    // waitForCount(0) keeps processing events until the count falls to 0.
    bool waitForCount(int expected)
    {
        const QDeadlineTimer deadline(10000);
        while (bus->activeConnections() != expected) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }
};

TEST_F(ColorLibConnectionTest, ConnectionStateRestoresTheConnectionOnEveryPath)
{
    EXPECT_FALSE(connection->Connected());
    {
        // While a TConnectionState lives the connection is open; when it was closed before,
        // leaving the scope closes it again.
        TConnectionState state(*connection);
        EXPECT_TRUE(connection->Connected());
        EXPECT_EQ(bus->activeConnections(), 1);
    }
    EXPECT_FALSE(connection->Connected());
    EXPECT_TRUE(waitForCount(0));
    // The same restore happens when an exception leaves the scope: GetRecords on an unknown
    // provider throws, and afterwards the connection is closed and the bus count falls back to 0.
    try {
        TConnectionState state(*connection);
        bool eof = false;
        connection->GetRecords(QStringLiteral("pvNope"), {}, -1, eof);
        FAIL();
    } catch (const EColorLibError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("There is no provider pvNope."));
        // The service's error name reaches the caller with the bus prefix, next to its message.
        EXPECT_EQ(e.errorName(), dbus::errorPrefix + QStringLiteral("InvalidArgs"));
    }
    EXPECT_FALSE(connection->Connected());
    EXPECT_TRUE(waitForCount(0));

    // A connection opened before the state is created stays open after the scope ends, so the
    // state only undoes what it did itself.
    connection->Connect();
    {
        TConnectionState state(*connection);
        EXPECT_EQ(connection->NeedCleanup(), 1);
    }
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(bus->activeConnections(), 1);
    connection->Disconnect();
    EXPECT_TRUE(waitForCount(0));
}

TEST_F(ColorLibConnectionTest, ACallAfterTheServiceWasKilledOpensANewSession)
{
    EXPECT_EQ(connection->GetNextUserID(), 1); // connects when needed
    EXPECT_TRUE(connection->Connected());
    QDBusConnection watch = bus->client(QStringLiteral("watch"));
    // The bus daemon's own interface gives the service's process ID, so the test can kill it
    // without going through the connection.
    const QDBusReply<uint> pid = watch.interface()->servicePid(dbus::serviceName);
    ASSERT_TRUE(pid.isValid());
    ::kill(pid_t(pid.value()), SIGKILL);
    // Waits up to 10 seconds for the service name to leave the bus; the connection then reports
    // itself disconnected without any call.
    ASSERT_TRUE(bus->waitForService(false, 10000));
    EXPECT_FALSE(connection->Connected());
    // The next call opens a new session and the ID continues at 2 rather than starting again at 1,
    // with one bus connection active afterwards.
    EXPECT_EQ(connection->GetNextUserID(), 2);
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(bus->activeConnections(), 1);
}

TEST_F(ColorLibConnectionTest, ADatasetOnAProviderReadsAndWritesThroughTheService)
{
    // The provider sends its calls through the shared connection; users and paged both use it.
    const auto provider = std::make_shared<TRemoteProvider>(*connection, QStringLiteral("pvUsers"));
    TClientDataSet users;
    // An empty packet carries no definitions of its nested rows: the program's own do.
    users.addField({QStringLiteral("UserID"), TFieldType::Integer, 0, true});
    users.addField({QStringLiteral("Name"), TFieldType::Text, 50});
    users.addField({QStringLiteral("Deleted"), TFieldType::Integer});
    users.addField({QStringLiteral("qryProjects"), TFieldType::Dataset, 0, false, false, false,
                    {{QStringLiteral("ProjectID"), TFieldType::Integer, 0, true},
                     {QStringLiteral("UserID"), TFieldType::Integer},
                     {QStringLiteral("Name"), TFieldType::Text, 50},
                     {QStringLiteral("Deleted"), TFieldType::Integer}}});
    users.setProvider(provider);
    TClientDataSet projects;
    // projects shows the nested qryProjects rows of the current users row, so Locate on users
    // decides which row projects appends under.
    projects.setDataSetField(&users, QStringLiteral("qryProjects"));
    users.Open();
    EXPECT_TRUE(connection->Connected());
    // Opening adds no PwdHash column to users.
    EXPECT_EQ(users.fieldIndex(QStringLiteral("PwdHash")), -1);
    for (const char *name : {"ann", "bob", "cy"}) {
        users.Append();
        users.setValue(QStringLiteral("UserID"), connection->GetNextUserID());
        users.setValue(QStringLiteral("Name"), QLatin1String(name));
        users.setValue(QStringLiteral("Deleted"), 0);
        users.Post();
    }
    // ApplyUpdates returns the number of failed changes: the three new users go through with none.
    EXPECT_EQ(users.ApplyUpdates(25), 0);

    // A failure names its level: an over-long project name under bob.
    ASSERT_TRUE(users.Locate(QStringLiteral("Name"), QStringLiteral("bob")));
    projects.Append();
    projects.setValue(QStringLiteral("ProjectID"), connection->GetNextProjectID());
    // Sixty characters against the 50 declared for Name, so the service refuses this row.
    projects.setValue(QStringLiteral("Name"), QString(60, QLatin1Char('x')));
    projects.setValue(QStringLiteral("Deleted"), 0);
    projects.Post();
    QList<TReconcileError> seen;
    // The handler records each error and answers Cancel, which drops the failed change: afterwards
    // no change is pending and projects holds no row.
    users.setOnReconcileError([&](TClientDataSet &, const TReconcileError &e) {
        seen << e;
        return TReconcileAction::Cancel;
    });
    EXPECT_EQ(users.ApplyUpdates(25), 1);
    ASSERT_EQ(seen.size(), 1);
    // The error names the nested dataset, not users.
    EXPECT_EQ(seen[0].dataset, QStringLiteral("qryProjects"));
    EXPECT_EQ(seen[0].message, QStringLiteral("The value of Name is longer than 50 characters."));
    EXPECT_EQ(users.ChangeCount(), 0);
    EXPECT_EQ(projects.RecordCount(), 0);

    // Pages: a reopened dataset starts at the first row again.
    TClientDataSet paged;
    paged.setProvider(provider); // definitions from the packet
    // One row per packet: opening fetches only ann, and Last fetches the rest to reach all 3 rows.
    paged.setPacketRecords(1);
    paged.Open();
    EXPECT_EQ(paged.RecordCount(), 1);
    // Close and Open start from the first packet again, so the current row is ann.
    paged.Close();
    paged.Open();
    EXPECT_EQ(paged.value(QStringLiteral("Name")).toString(), QStringLiteral("ann"));
    paged.Last();
    EXPECT_EQ(paged.RecordCount(), 3);
}

// A started download returns at once; its answer arrives through the event loop,
// and a service error keeps the session.
TEST_F(ColorLibConnectionTest, AStartedDownloadAnswersThroughTheEventLoop)
{
    for (const bool charts : {true, false}) {
        SCOPED_TRACE(charts);
        std::unique_ptr<TPendingCall> call = charts
            ? connection->StartDownloadColorCharts(77, QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100"))
            : connection->StartDownloadHarmonies(77, QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("500"));
        EXPECT_TRUE(connection->Connected());
        // The start call returns before the answer, with the call still unfinished.
        EXPECT_FALSE(call->isFinished());
        int finished = 0;
        QObject::connect(call.get(), &TPendingCall::finished, [&] { ++finished; });
        // Pumps events for up to 20 seconds; finished must then have fired exactly once.
        const QDeadlineTimer deadline(20000);
        while (!call->isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(call->isFinished());
        EXPECT_EQ(finished, 1);
        // No remote database is set up here.
        EXPECT_TRUE(call->failed());
        EXPECT_FALSE(call->errorMessage().isEmpty());
        EXPECT_TRUE(call->errorName().startsWith(dbus::errorPrefix)) << call->errorName().toStdString();
        try {
            // check rethrows the stored failure as EColorLibError with the same message.
            call->check();
            ADD_FAILURE() << "no error";
        } catch (const EColorLibError &e) {
            EXPECT_EQ(e.message(), call->errorMessage());
        }
        // The service's error leaves the session open.
        EXPECT_TRUE(connection->Connected());
    }
}


// A service that was never registered, or whose program is gone: the user reads what to
// do, not the bus's words; the bus's error name stays for the program.
class MissingServiceTest : public test::TempHomeTest, public ::testing::WithParamInterface<test::PrivateBus::Service>
{
};

TEST_P(MissingServiceTest, EveryCallSaysTheServiceIsNotInstalledOrCannotStart)
{
    // Each parameter gives a bus with no service or a broken one; each of the three calls must
    // throw the same message, keep a bus error name and leave the connection closed.
    test::PrivateBus bus(GetParam());
    ASSERT_TRUE(bus.isRunning());
    TColorLibConnection connection(bus.client(QStringLiteral("client")));
    const std::function<void()> calls[] = {[&] { connection.Connect(); }, [&] { connection.GetNextUserID(); },
                                           [&] { connection.StartDownloadHarmonies(1, {}, {}, {}); }};
    for (const auto &call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const EColorLibError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("The colour-library service is not installed or cannot start. "
                                                  "Run the program's set-up again, or run \"qoruclsrvr -regserver\"."));
            EXPECT_TRUE(e.errorName().startsWith(QStringLiteral("org.freedesktop.DBus.Error."))) << e.errorName().toStdString();
        }
        EXPECT_FALSE(connection.Connected());
    }
}

// Runs the suite once for each kind of missing service.
INSTANTIATE_TEST_SUITE_P(NoneAndBroken, MissingServiceTest,
                         ::testing::Values(test::PrivateBus::Service::None, test::PrivateBus::Service::Broken));

} // namespace
