/*
 * Runs the colour-library service on a private D-Bus per test, with paths from TempHomeTest, and
 * talks to it the way clients do. A factory object answers Connect with a session object path, and
 * every other call goes to that path through the session interface. Helpers send blocking calls
 * with a long timeout, read the factory's ActiveConnections property and poll it until a count is
 * reached, and write an old-layout database with clear passwords through the sqlite3 tool. The
 * tests cover activation and shutdown, session ownership, method signatures, error names, argument
 * and reply bounds, long calls beside short ones, the password upgrade, leftover work files and
 * service-file registration.
 */
#include "DBusNames.h"
#include "DataPacket.h"
#include "PersistantDetails.h"
#include "PrivateBus.h"
#include "TempHomeTest.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QXmlStreamReader>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace {

using namespace tw;

// Long calls (maintenance) get a long timeout, as the clients use.
constexpr int callTimeoutMs = 60000;

class DBus : public test::TempHomeTest
{
protected:
    // The bus starts after the base set-up and is reset before the base tear-down, so it never
    // outlives the temporary paths.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        bus = std::make_unique<test::PrivateBus>();
        ASSERT_TRUE(bus->isRunning());
    }
    void TearDown() override
    {
        bus.reset();
        TempHomeTest::TearDown();
    }

    // Sends a blocking method call to the service at the given path and returns whatever comes
    // back, reply or error, so each caller can inspect either.
    static QDBusMessage call(QDBusConnection &c, const QString &path, const QString &interface, const QString &method,
                             const QVariantList &args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(dbus::serviceName, path, interface, method);
        m.setArguments(args);
        return c.call(m, QDBus::Block, callTimeoutMs);
    }
    // Connect's first reply argument is a D-Bus object path, and its string is the session path
    // used by every later call. An error reply records a failure and still returns, with an empty
    // path.
    static QString connectSession(QDBusConnection &c)
    {
        const QDBusMessage reply = call(c, dbus::factoryPath, dbus::factoryInterface, QStringLiteral("Connect"));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusObjectPath>().path();
    }
    static QDBusMessage session(QDBusConnection &c, const QString &path, const char *method, const QVariantList &args = {})
    {
        return call(c, path, dbus::sessionInterface, QLatin1String(method), args);
    }
    // Reads ActiveConnections through org.freedesktop.DBus.Properties.Get. The value arrives
    // wrapped in a D-Bus variant, so it is unwrapped twice; an error reply yields 0.
    static int activeConnections(QDBusConnection &c)
    {
        const QDBusMessage reply = call(c, dbus::factoryPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {dbus::factoryInterface, QStringLiteral("ActiveConnections")});
        return reply.arguments().value(0).value<QDBusVariant>().variant().toInt();
    }
    // Re-reads the count until it equals expected, handling events for up to 50 ms between reads
    // so that signals and replies are processed. Returns false once timeoutMs has passed.
    static bool waitForCount(QDBusConnection &c, int expected, int timeoutMs = 10000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (activeConnections(c) != expected) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }

    // A database file of an old version at `file`: only its Users table, of `users` users
    // with clear passwords "clear-pw-0001" and on.
    static bool writeOldUsersDatabase(const QString &file, int users)
    {
        // Creates the folder so sqlite3 can create the file in it. The recursive CTE counts i from
        // 1 to users, and printf pads each number to four digits, so user 7's password is
        // clear-pw-0007.
        QDir().mkpath(QFileInfo(file).absolutePath());
        // True only when sqlite3 exits with 0.
        return QProcess::execute(
                   QStringLiteral("sqlite3"),
                   {file, QStringLiteral("CREATE TABLE Users (UserID INTEGER PRIMARY KEY, Name TEXT, Pwd TEXT, Email TEXT,"
                                         " Deleted INTEGER);"
                                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                         " INSERT INTO Users SELECT i, 'user' || i, printf('clear-pw-%04d', i), NULL, 0"
                                         " FROM n;")
                              .arg(users)})
            == 0;
    }

    // Held by pointer so a test can drop the bus and start another in a different environment.
    std::unique_ptr<test::PrivateBus> bus;
};

// Keeps the ActiveConnections value of each PropertiesChanged signal in arrival order. A signal
// that does not carry that property adds 0.
class CountRecorder : public QObject
{
    Q_OBJECT
public:
    QList<int> counts;
public slots:
    void changed(const QString &, const QVariantMap &properties, const QStringList &)
    {
        counts << properties.value(QStringLiteral("ActiveConnections")).toInt();
    }
};

TEST_F(DBus, ActivatesOnFirstConnectAndRefusesMaintenanceWithTwoClients)
{
    // A zero wait returning false shows that nothing runs before the first Connect starts the
    // service.
    EXPECT_FALSE(bus->waitForService(true, 0));
    QDBusConnection a = bus->client(QStringLiteral("a"));
    QDBusConnection b = bus->client(QStringLiteral("b"));
    CountRecorder recorder;
    // Only b listens, but it sees the count changes caused by both clients.
    ASSERT_TRUE(b.connect(dbus::serviceName, dbus::factoryPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                          QStringLiteral("PropertiesChanged"), &recorder,
                          SLOT(changed(QString, QVariantMap, QStringList))));

    const QString pathA = connectSession(a);
    EXPECT_TRUE(pathA.startsWith(dbus::sessionPathPrefix));
    EXPECT_EQ(activeConnections(a), 1);
    const QString pathB = connectSession(b);
    EXPECT_NE(pathA, pathB);
    EXPECT_EQ(activeConnections(a), 2);

    // With two sessions open, backup and compaction both end with the code 505, and compaction
    // reports zero for both sizes.
    const QDBusMessage backup = session(a, pathA, "BackUpDataBase", {tempPath(QStringLiteral("b.db"))});
    EXPECT_EQ(backup.arguments(), (QVariantList{505}));
    const QDBusMessage compact = session(a, pathA, "CompactDataBase");
    EXPECT_EQ(compact.arguments(), (QVariantList{qlonglong(0), qlonglong(0), 505}));

    // The count is awaited rather than read once, so compaction below runs only after the server
    // has dropped b's session.
    EXPECT_EQ(session(b, pathB, "Disconnect").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitForCount(a, 1));
    // With one session left, compaction runs: its first size is positive and its code is 102.
    const QDBusMessage compacted = session(a, pathA, "CompactDataBase");
    ASSERT_EQ(compacted.arguments().size(), 3);
    EXPECT_GT(compacted.arguments().at(0).toLongLong(), 0);
    EXPECT_EQ(compacted.arguments().at(2).toInt(), 102);

    // The signals may arrive after the calls have returned, so events are handled for up to 5 s.
    // Expected: 1 after a's Connect, 2 after b's, and 1 after b's Disconnect.
    const QDeadlineTimer deadline(5000);
    while (recorder.counts.size() < 3 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(recorder.counts, (QList<int>{1, 2, 1}));
}

// The bus signatures that clients are written against.
TEST_F(DBus, SessionMethodsHaveTheirSignatures)
{
    QDBusConnection a = bus->client(QStringLiteral("a"));
    const QString path = connectSession(a);
    // Introspecting the session path returns XML that describes every interface on that object.
    const QDBusMessage reply =
        call(a, path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    QMap<QString, QString> signatures;
    QXmlStreamReader xml(reply.arguments().value(0).toString());
    // Only elements inside the session interface count. Each method's argument types are collected
    // by direction and recorded at its closing tag as in->out, for example "sayi->iay" for
    // ApplyUpdates.
    bool inSession = false;
    QString method, in, out;
    while (!xml.atEnd()) {
        xml.readNext();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface"))
            inSession = attributes.value(QLatin1String("name")) == dbus::sessionInterface;
        else if (inSession && xml.isStartElement() && xml.name() == QLatin1String("method"))
            method = attributes.value(QLatin1String("name")).toString(), in.clear(), out.clear();
        else if (inSession && xml.isStartElement() && xml.name() == QLatin1String("arg"))
            (attributes.value(QLatin1String("direction")) == QLatin1String("out") ? out : in) +=
                attributes.value(QLatin1String("type"));
        else if (inSession && xml.isEndElement() && xml.name() == QLatin1String("method"))
            signatures.insert(method, in + QStringLiteral("->") + out);
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Signature letters follow D-Bus: s string, i 32-bit int, x 64-bit int, b boolean, ay byte
    // array, as string array, and a{sv} and a{ss} dictionaries.
    const QMap<QString, QString> expected{
        {"GetNextProjectID", "->i"},
        {"GetNextUserColorID", "->i"},
        {"GetNextUserID", "->i"},
        {"GetNextJobID", "->i"},
        {"GetNextJobColorID", "->i"},
        {"SetupColorCharts", "s->"},
        {"SetupColorSchemes", "ss->"},
        {"SetupColorChartsSearch", "ss->"},
        {"SetupHarmoniesSearch", "ss->"},
        {"BackUpDataBase", "s->i"},
        {"RestoreDataBase", "s->i"},
        {"CompactDataBase", "->xxi"},
        {"GetLastKnownBackUpLocation", "->si"},
        {"GetDatabaseSizeBytes", "->xi"},
        {"GetLastKnownBackUpDateTime", "->iiiiii"},
        {"NeedCleanup", "->i"},
        {"PerformCleanup", "->"},
        {"GetProviderNames", "->as"},
        {"GetRecords", "sa{sv}i->ayb"},
        {"ApplyUpdates", "sayi->iay"},
        {"VerifyUserPassword", "is->b"},
        {"SetUserPassword", "is->"},
        {"GetVexoConnectionString", "->a{ss}"},
        {"GetBrandingAction", "ii->s"},
        {"GetBrandingActions", "iai->as"},
        {"DownloadColorCharts", "isss->ias"},
        {"DownloadHarmonies", "isss->ias"},
        {"CancelDownload", "->"},
        {"Disconnect", "->"},
    };
    EXPECT_EQ(signatures, expected);
}

TEST_F(DBus, ASessionServesOnlyItsOwnClient)
{
    QDBusConnection a = bus->client(QStringLiteral("a"));
    QDBusConnection b = bus->client(QStringLiteral("b"));
    const QString pathA = connectSession(a);
    connectSession(b);
    // b has a session of its own, yet it may neither read through a's path nor disconnect it.
    for (const char *method : {"GetNextUserID", "Disconnect"}) {
        const QDBusMessage reply = session(b, pathA, method);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << method;
        EXPECT_EQ(reply.errorName(), dbus::errorPrefix + QStringLiteral("AccessDenied"));
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("This session belongs to another client."));
    }
    // a's session still answers and both sessions remain counted, so b's Disconnect attempt
    // changed nothing.
    EXPECT_EQ(session(a, pathA, "GetNextUserID").arguments(), (QVariantList{1}));
    EXPECT_EQ(activeConnections(a), 2);
}

TEST_F(DBus, FailuresArriveAsNamedErrorsAndPacketsAsCbor)
{
    QDBusConnection a = bus->client(QStringLiteral("a"));
    const QString path = connectSession(a);
    // Each failing call is checked by its error name, the service prefix plus the kind, and by its
    // exact text.
    const struct
    {
        const char *method;
        QVariantList args;
        const char *error;
        const char *message;
    } cases[] = {
        {"SetupColorCharts", {QStringLiteral("select 1")}, "NotSupported",
         "SetupColorCharts is not supported: the server runs no SQL text from a client."},
        {"SetupColorChartsSearch", {QStringLiteral("Pwd"), QString()}, "InvalidArgs",
         "Cannot search by \"Pwd\": the search field is ColorName or QOR."},
        {"GetRecords", {QStringLiteral("pvColors"), QVariantMap(), -1}, "InvalidArgs", "pvColors needs the parameter LineID."},
        {"ApplyUpdates", {QStringLiteral("pvColors"), QByteArray(), 25}, "NotSupported", "The provider pvColors is read-only."},
        {"VerifyUserPassword", {5, QStringLiteral("x")}, "InvalidArgs", "There is no user with the ID 5."},
    };
    for (const auto &c : cases) {
        const QDBusMessage reply = session(a, path, c.method, c.args);
        EXPECT_EQ(reply.errorName(), dbus::errorPrefix + QLatin1String(c.error)) << c.method;
        EXPECT_EQ(reply.errorMessage().toStdString(), c.message);
    }

    // With LineID given and at most 10 rows asked for, the reply holds the CBOR packet and a
    // boolean. Paging below ends when that boolean is true.
    const QDBusMessage records = session(a, path, "GetRecords",
                                         {QStringLiteral("pvColors"), QVariantMap{{QStringLiteral("LineID"), 3}}, 10});
    ASSERT_EQ(records.arguments().size(), 2) << records.errorMessage().toStdString();
    const TDataPacket packet = TDataPacket::fromCbor(records.arguments().at(0).toByteArray());
    // ColorName is the fifth field of the packet, index 4.
    EXPECT_EQ(packet.fieldIndex(QStringLiteral("ColorName")), 4);
    EXPECT_TRUE(records.arguments().at(1).toBool());
    // NeedCleanup changes from 1 to 0 once PerformCleanup has run.
    EXPECT_EQ(session(a, path, "NeedCleanup").arguments(), (QVariantList{1}));
    EXPECT_EQ(session(a, path, "PerformCleanup").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(session(a, path, "NeedCleanup").arguments(), (QVariantList{0}));
    // With no backup ever made, the date parts are all zero and both calls end with the code 507.
    EXPECT_EQ(session(a, path, "GetLastKnownBackUpDateTime").arguments(), (QVariantList{0, 0, 0, 0, 0, 507}));
    EXPECT_EQ(session(a, path, "GetLastKnownBackUpLocation").arguments(), (QVariantList{QString(), 507}));
}

// The database file the service opens, under the writable generic data location. Tests change it
// directly with sqlite3 and the service sees the changes.
QString serviceDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Tintwise/QORUCLSrvr/QORUCL.db");
}

// One client sends the largest deltas the bus takes while another asks what the program
// asks at start, with the program's own budget for it (5 s): too many rows, or fields
// the provider does not have, are refused before they are applied or even kept, and a
// delta at the row bound holds the other client for less than that budget.
TEST_F(DBus, AHugeDeltaIsRefusedWhileAnotherClientIsAnsweredWithinItsBudget)
{
    constexpr int startCheckBudgetMs = 5000;
    QDBusConnection a = bus->client(QStringLiteral("a"));
    QDBusConnection b = bus->client(QStringLiteral("b"));
    const QString pathA = connectSession(a);
    const QString pathB = connectSession(b);
    // Struct order here is name, type, size, key. Email is an unsized text column and is sent as
    // null in each row.
    const QList<TPacketField> userFields{{QStringLiteral("UserID"), TFieldType::Integer, 0, true},
                                         {QStringLiteral("Name"), TFieldType::Text, 50, false},
                                         {QStringLiteral("Email"), TFieldType::Text, 0, false},
                                         {QStringLiteral("Deleted"), TFieldType::Integer, 0, false}};
    const auto users = [&](int count) {
        TDataPacket p;
        p.fields = userFields;
        p.rows.reserve(count);
        for (int i = 1; i <= count; ++i)
            p.rows.append({TRowStatus::Inserted, {qint64(i), QStringLiteral("user %1").arg(i), QVariant(), qint64(0)}});
        return p.toCbor();
    };
    TDataPacket foreign;
    for (int i = 0; i < 1024; ++i)
        foreign.fields.append({QStringLiteral("F%1").arg(i, 4, 10, QLatin1Char('0')), TFieldType::Integer, 0, false});
    // 15000 rows of 1024 null cells: enough work to hold the service if fields were checked only
    // after the rows were read.
    foreign.rows.fill({TRowStatus::Inserted, QVariantList(1024)}, 15000);
    const struct
    {
        const char *what;
        QByteArray delta;
        const char *error;
    } cases[] = {
        {"700,000 new users", users(700000),
         "The changes hold more than 10000 rows, at most 10000 at a time. Send them in parts."},
        {"rows of 1,024 fields pvUsers does not have", foreign.toCbor(),
         "The field \"F0000\" cannot be updated through pvUsers."},
        {"10,000 new users", users(10000), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each delta stays under the 16 MiB size bound, so the refusal tested is the row or field
        // one, not the size one.
        ASSERT_LE(c.delta.size(), 16 << 20);
        QDBusMessage apply = QDBusMessage::createMethodCall(dbus::serviceName, pathA, dbus::sessionInterface,
                                                            QStringLiteral("ApplyUpdates"));
        apply.setArguments({QStringLiteral("pvUsers"), c.delta, -1});
        // The apply is sent without waiting, and b's NeedCleanup must then be answered within the
        // 5 s budget while a's call is still being served.
        QDBusPendingCall applied = a.asyncCall(apply, callTimeoutMs);
        QDBusMessage check = QDBusMessage::createMethodCall(dbus::serviceName, pathB, dbus::sessionInterface,
                                                            QStringLiteral("NeedCleanup"));
        const QDBusMessage answer = b.call(check, QDBus::Block, startCheckBudgetMs);
        EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
        applied.waitForFinished();
        // A null error means the 10000-user delta must be applied with an error count of 0.
        if (c.error) {
            EXPECT_EQ(applied.reply().errorName(), dbus::errorPrefix + QStringLiteral("InvalidArgs"));
            EXPECT_EQ(applied.reply().errorMessage().toStdString(), c.error);
        } else {
            EXPECT_EQ(applied.reply().arguments().value(0), QVariant(0)) << applied.reply().errorMessage().toStdString();
        }
    }
}

// Each argument whose work grows with its size is refused just past its bound, before
// anything is made of it, and taken just within (it then meets the next check).
TEST_F(DBus, ArgumentsPastTheirBoundAreRefusedAndThoseWithinAreTaken)
{
    QDBusConnection a = bus->client(QStringLiteral("a"));
    const QString path = connectSession(a);
    // ids(n) is n ones joined by commas, 2n − 1 characters long. longId(n) is one id of n
    // characters, zeros then 1, so its value stays 1 however long it is.
    const auto ids = [](int count) {
        QString list;
        list.reserve(2 * count);
        for (int i = 0; i < count; ++i)
            list += i == 0 ? QStringLiteral("1") : QStringLiteral(",1");
        return list;
    };
    // One id of the given length: leading zeros, then 1.
    const auto longId = [](int length) { return QString(length - 1, QLatin1Char('0')) + QLatin1Char('1'); };
    // params(n) makes the keys P00, P01 and so on, each set to 1; none is a parameter pvColors
    // takes.
    const auto params = [](int count) {
        QVariantMap map;
        for (int i = 0; i < count; ++i)
            map.insert(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), 1);
        return map;
    };
    const QString products = QStringLiteral("ProductsStr must be decimal ids separated by commas, each at most 2147483647.");
    const QString harmonies = QStringLiteral("HarmoniesStr must be decimal ids separated by commas, each at most 2147483647.");
    const QString noUser = QStringLiteral("There is no user with the ID 5.");
    const QString tooLong = QStringLiteral("The password is too long: it may take at most 511 bytes in UTF-8.");
    // The bounds tried are: 100000 ids per list; 1099999 characters per list, that is 100000 ids
    // of ten digits plus 99999 commas; 511 UTF-8 bytes per password; 64 parameters; and 1024
    // characters of search value. Each é takes two bytes, so 256 of them make 512 bytes and 255
    // plus one p make 511. A case just within its bound either fails at the next check, such as an
    // empty ProductsStr, or succeeds.
    const struct
    {
        const char *what;
        const char *method;
        QVariantList args;
        QString message; // empty: answered without an error
    } cases[] = {
        {"100,001 categories", "DownloadColorCharts", {1, ids(100001), QStringLiteral("1"), QStringLiteral("1")},
         QStringLiteral("CategoriesStr holds 100001 ids, at most 100000 at a time. Send them in parts.")},
        {"100,000 categories", "DownloadColorCharts", {1, ids(100000), QStringLiteral("1"), QString()}, products},
        {"categories of 1,100,000 characters", "DownloadColorCharts",
         {1, longId(1100000), QStringLiteral("1"), QStringLiteral("1")},
         QStringLiteral("CategoriesStr is too long: 1100000 characters, at most 1099999 (100000 ids) at a time. "
                        "Send them in parts.")},
        {"categories of 1,099,999 characters", "DownloadColorCharts",
         {1, longId(1099999), QStringLiteral("1"), QString()}, products},
        {"100,001 companies", "DownloadHarmonies", {1, QStringLiteral("1"), ids(100001), QStringLiteral("1")},
         QStringLiteral("CompaniesStr holds 100001 ids, at most 100000 at a time. Send them in parts.")},
        {"100,000 companies", "DownloadHarmonies", {1, QStringLiteral("1"), ids(100000), QString()}, harmonies},
        {"100,001 harmonies", "DownloadHarmonies", {1, QStringLiteral("1"), QStringLiteral("1"), ids(100001)},
         QStringLiteral("HarmoniesStr holds 100001 ids, at most 100000 at a time. Send them in parts.")},
        {"password to verify of 512 bytes", "VerifyUserPassword", {5, QString(512, QLatin1Char('p'))}, tooLong},
        {"password to verify of 511 bytes", "VerifyUserPassword", {5, QString(511, QLatin1Char('p'))}, noUser},
        {"password to set of 512 bytes", "SetUserPassword", {5, QString(512, QLatin1Char('p'))}, tooLong},
        {"password to set of 256 characters in 512 bytes", "SetUserPassword", {5, QString(256, QChar(0xe9))}, tooLong},
        {"password to set of 511 bytes", "SetUserPassword", {5, QString(255, QChar(0xe9)) + QLatin1Char('p')}, noUser},
        {"65 parameters", "GetRecords", {QStringLiteral("pvColors"), params(65), -1},
         QStringLiteral("Too many parameters: 65, at most 64.")},
        {"64 parameters", "GetRecords", {QStringLiteral("pvColors"), params(64), -1},
         QStringLiteral("pvColors takes no parameter P00.")},
        {"colour search of 1,025", "SetupColorChartsSearch", {QStringLiteral("ColorName"), QString(1025, QLatin1Char('s'))},
         QStringLiteral("The search value is too long: 1025 characters, at most 1024.")},
        {"colour search of 1,024", "SetupColorChartsSearch", {QStringLiteral("ColorName"), QString(1024, QLatin1Char('s'))},
         QString()},
        {"harmony search of 1,025", "SetupHarmoniesSearch", {QStringLiteral("QOR"), QString(1025, QLatin1Char('s'))},
         QStringLiteral("The search value is too long: 1025 characters, at most 1024.")},
        {"harmony search of 1,024", "SetupHarmoniesSearch", {QStringLiteral("QOR"), QString(1024, QLatin1Char('s'))},
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QDBusMessage reply = session(a, path, c.method, c.args);
        if (c.message.isEmpty()) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        } else {
            EXPECT_EQ(reply.errorName(), dbus::errorPrefix + QStringLiteral("InvalidArgs"));
            EXPECT_EQ(reply.errorMessage().toStdString(), c.message.toStdString());
        }
    }
    // The session still answers after the refusals.
    const QDBusMessage records = session(a, path, "GetRecords",
                                         {QStringLiteral("pvColors"), QVariantMap{{QStringLiteral("LineID"), 3}}, 10});
    EXPECT_EQ(records.arguments().size(), 2) << records.errorMessage().toStdString();
}

// A user whose two projects carry 35 MB of comments each: more than the bus carries
// in one reply (libdbus would end the whole service on it).
TEST_F(DBus, AReplyTooLargeForTheBusIsAnErrorAndTheServiceGoesOn)
{
    QDBusConnection a = bus->client(QStringLiteral("a"));
    const QString path = connectSession(a);
    // Each project's comment gets hex(zeroblob(17500000)), 35,000,000 hex characters, so the two
    // rows together exceed 70,000,000 bytes.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {serviceDatabase(),
                                 QStringLiteral("INSERT INTO Users (UserID, Name, Deleted) VALUES (1, 'Ann', 0);"
                                                "INSERT INTO UserProjects VALUES (1, 0, 1, 'Hall', 0, hex(zeroblob(17500000)), 0);"
                                                "INSERT INTO UserProjects VALUES (2, 0, 1, 'Roof', 0, hex(zeroblob(17500000)), 0);")}),
              0);
    // Asking for one row is still too much, because user 1 carries both projects in its nested
    // data.
    const QDBusMessage reply = session(a, path, "GetRecords", {QStringLiteral("pvUsers"), QVariantMap(), 1});
    EXPECT_EQ(reply.errorName(), dbus::errorPrefix + QStringLiteral("Failed"));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^The result is too large to send: (\\d+) bytes, at most 67043328 fit in one "
                                          "reply. Ask for fewer rows at a time.$"))
            .match(reply.errorMessage());
    ASSERT_TRUE(m.hasMatch()) << reply.errorMessage().toStdString();
    // The reported size is the real one, above the 70,000,000 bytes of the two comments.
    EXPECT_GT(m.captured(1).toLongLong(), 70000000);
    // The same service, the same session, answers on.
    EXPECT_EQ(session(a, path, "GetNextUserID").arguments(), (QVariantList{2}));
    EXPECT_EQ(activeConnections(a), 1);
}

// A database of the old layout, its passwords in the clear, as the previous version
// left it: the clients that start the service with their first Connect are answered
// within their own call limit, and by then no clear password is left in the file or
// its log.
// 400 users with clear passwords take the cores for many seconds to hash: the clients
// that start the service are answered within the program's own start-up budget
// meanwhile, their users can log in at once, and no clear password is left at the end.
TEST_F(DBus, AnOldDatabaseOfManyUsersIsUpgradedWithoutLeavingAClearPassword)
{
    constexpr int users = 400;
    const QString file = serviceDatabase();
    ASSERT_TRUE(writeOldUsersDatabase(file, users));

    // Two clients call at once, the way the program's own connection does, with the
    // time the program allows its check at start.
    constexpr int clientLimitMs = 5000;
    QDBusConnection a = bus->client(QStringLiteral("a"));
    QDBusConnection b = bus->client(QStringLiteral("b"));
    // Both Connects go out without waiting, and each must be answered within 5 s while the old
    // passwords are still being hashed.
    const auto connectCall = [](QDBusConnection &c) {
        return c.asyncCall(QDBusMessage::createMethodCall(dbus::serviceName, dbus::factoryPath, dbus::factoryInterface,
                                                          QStringLiteral("Connect")),
                           clientLimitMs);
    };
    QDBusPendingCall first = connectCall(a);
    QDBusPendingCall second = connectCall(b);
    first.waitForFinished();
    second.waitForFinished();
    ASSERT_FALSE(first.isError()) << first.error().message().toStdString();
    ASSERT_FALSE(second.isError()) << second.error().message().toStdString();
    const QString path = first.reply().arguments().value(0).value<QDBusObjectPath>().path();
    // Checks users 1, 200 and 400, each with their own password and with a wrong one.
    const auto checkPasswords = [&] {
        for (const int user : {1, users / 2, users}) {
            const QString password = QStringLiteral("clear-pw-%1").arg(user, 4, 10, QLatin1Char('0'));
            EXPECT_EQ(session(a, path, "VerifyUserPassword", {user, password}).arguments(), (QVariantList{true})) << user;
            EXPECT_EQ(session(a, path, "VerifyUserPassword", {user, QStringLiteral("clear-pw")}).arguments(),
                      (QVariantList{false}))
                << user;
        }
    };
    // Passwords verify right after Connect, before the hashing has finished.
    checkPasswords();

    // The hashes are written once all are made; the bound only turns a hang into a failure.
    const auto clearLeft = [&] {
        // Searches both the database and its write-ahead log for the clear-text prefix.
        for (const QString &name : {file, file + QStringLiteral("-wal")}) {
            QFile f(name);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("clear-pw-"))
                return true;
        }
        return false;
    };
    // Checks every 200 ms for up to ten minutes.
    const QDeadlineTimer deadline(600000);
    while (clearLeft() && !deadline.hasExpired())
        QThread::msleep(200);
    EXPECT_FALSE(clearLeft());
    // Every user's password still lets that user in.
    checkPasswords();
}

// A backup asked for while an old file's passwords are hashed waits for their hashes
// without holding the service: the same client's next call is answered first, and the
// copy holds no clear password.
TEST_F(DBus, ABackupWaitsForTheOldPasswordsHashesWhileTheServiceAnswers)
{
    // Two rounds of hashing on every core, however many the machine has.
    const int users = 2 * std::max(2, QThread::idealThreadCount());
    const QString file = serviceDatabase();
    ASSERT_TRUE(writeOldUsersDatabase(file, users));
    QDBusConnection a = bus->client(QStringLiteral("a"));
    const QString path = connectSession(a);
    const QString target = tempPath(QStringLiteral("backup.db"));
    QDBusMessage backup =
        QDBusMessage::createMethodCall(dbus::serviceName, path, dbus::sessionInterface, QStringLiteral("BackUpDataBase"));
    backup.setArguments({target});
    // The backup goes out without waiting, then a blocking VerifyUserPassword for the last user
    // follows on the same connection.
    QDBusPendingCall backedUp = a.asyncCall(backup, callTimeoutMs);
    const QDBusMessage verified = session(a, path, "VerifyUserPassword", {users, QStringLiteral("clear-pw-%1").arg(users, 4, 10, QLatin1Char('0'))});
    // Answered while the backup still waits (the service answers in the order it serves).
    EXPECT_FALSE(backedUp.isFinished());
    EXPECT_EQ(verified.arguments(), (QVariantList{true})) << verified.errorMessage().toStdString();
    backedUp.waitForFinished();
    // The backup ends with the code 100, the same code a completed backup returns in the work-file
    // test.
    EXPECT_EQ(backedUp.reply().arguments(), (QVariantList{100})) << backedUp.reply().errorMessage().toStdString();
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_FALSE(copy.readAll().contains("clear-pw-"));
}

// The limit lowered for the test: a page that fits is answered, the whole table is not.
TEST_F(DBus, AResultOverTheLimitCanBeReadInPages)
{
    // The bus is restarted so that the service it starts inherits the lowered reply limit.
    bus.reset();
    qputenv("QORUCLSRVR_MAX_REPLY_BYTES", "2000");
    bus = std::make_unique<test::PrivateBus>();
    qunsetenv("QORUCLSRVR_MAX_REPLY_BYTES"); // the bus passes its own environment on
    ASSERT_TRUE(bus->isRunning());
    QDBusConnection a = bus->client(QStringLiteral("a"));
    const QString path = connectSession(a);
    QString inserts;
    for (int id = 1; id <= 60; ++id)
        inserts += QStringLiteral("INSERT INTO Colors VALUES (%1, 3, '#a0522d', 'AAAA-BBBB-CCCC', 'Sienna %1', 'S', 1, 0);")
                       .arg(id);
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {serviceDatabase(), inserts}), 0);
    const QVariantMap line{{QStringLiteral("LineID"), 3}};
    const QDBusMessage all = session(a, path, "GetRecords", {QStringLiteral("pvColors"), line, -1});
    EXPECT_EQ(all.errorName(), dbus::errorPrefix + QStringLiteral("Failed"));
    EXPECT_TRUE(all.errorMessage().endsWith(QStringLiteral(" bytes, at most 2000 fit in one reply. Ask for fewer rows at a time.")))
        << all.errorMessage().toStdString();
    int rows = 0;
    // Repeating the same call returns the next 10 rows each time until the flag marks the end. Six
    // pages must account for all 60 rows.
    for (bool eof = false; !eof;) {
        const QDBusMessage page = session(a, path, "GetRecords", {QStringLiteral("pvColors"), line, 10});
        ASSERT_EQ(page.arguments().size(), 2) << page.errorMessage().toStdString();
        rows += int(TDataPacket::fromCbor(page.arguments().at(0).toByteArray()).rows.size());
        eof = page.arguments().at(1).toBool();
    }
    EXPECT_EQ(rows, 60);
}

// The work files of a restore and of a backup killed half-way: the next start
// removes them, and nothing else.
TEST_F(DBus, AStartRemovesTheWorkFilesOfAKilledRestoreOrBackup)
{
    const QString data = QFileInfo(serviceDatabase()).absolutePath();
    const QString backups = tempPath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(backups));
    // Leftovers use the service's work-file names. These are restore copies with a six-character
    // suffix and their -wal or -shm companions, and the partial backup recorded in the settings
    // together with its journal.
    const QStringList leftovers{data + QStringLiteral("/QORUCL.db.restore-Ab12Cd"),
                                data + QStringLiteral("/QORUCL.db.restore-Ab12Cd-wal"),
                                data + QStringLiteral("/QORUCL.db.restore-x9Y8z7-shm"),
                                backups + QStringLiteral("/mine.db.partial-Qw3Er5"),
                                backups + QStringLiteral("/mine.db.partial-Qw3Er5-journal")};
    // Look-alikes that must survive: a restore name of another form, a plain .backup file, a
    // finished backup, and a partial file that is not the recorded one.
    const QStringList kept{data + QStringLiteral("/QORUCL.db.restore-notes.txt"),
                           data + QStringLiteral("/QORUCL.db.backup"), backups + QStringLiteral("/mine.db"),
                           backups + QStringLiteral("/other.db.partial-Zz9Yy8")};
    for (const QString &name : leftovers + kept) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write("SQLite format 3");
    }
    const QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tintwise/QORUCLSrvr.ini");
    // Records the partial backup the way a killed backup leaves it. The next start must remove
    // that file and clear the record.
    TPersistantDetails(settings).SetPartialBackUp(backups + QStringLiteral("/mine.db.partial-Qw3Er5"));

    QDBusConnection a = bus->client(QStringLiteral("a"));
    // Connect starts the service, and its clean-up is already done by the time Connect is
    // answered.
    const QString path = connectSession(a);
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFile::exists(name)) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFile::exists(name)) << name.toStdString();
    EXPECT_EQ(TPersistantDetails(settings).GetPartialBackUp(), QString());

    // A backup that ends leaves only its file and no record of a partial one.
    EXPECT_EQ(session(a, path, "BackUpDataBase", {backups + QStringLiteral("/new.db")}).arguments(), (QVariantList{100}));
    // Only the new backup is added; no partial file of its own remains beside it.
    EXPECT_EQ(QDir(backups).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("mine.db"), QStringLiteral("new.db"), QStringLiteral("other.db.partial-Zz9Yy8")}));
    EXPECT_EQ(TPersistantDetails(settings).GetPartialBackUp(), QString());
}

TEST_F(DBus, AnUnreadableCleanupHistoryIsAnException)
{
    QDBusConnection a = bus->client(QStringLiteral("a"));
    const QString path = connectSession(a);
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Tintwise/QORUCLSrvr/QORUCL.db");
    // Dropping the table makes NeedCleanup's read fail, and the SQLite message reaches the client
    // inside the service's own text.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {file, QStringLiteral("DROP TABLE CleanupHistory;")}), 0);
    const QDBusMessage reply = session(a, path, "NeedCleanup");
    EXPECT_EQ(reply.errorName(), dbus::errorPrefix + QStringLiteral("Exception"));
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("The colour database could not be read: no such table: CleanupHistory"));
}

TEST_F(DBus, AKilledClientDropsTheCountAtOnce)
{
    QProcess client;
    // Runs the helper client against this bus; it prints "connected" once its session exists.
    client.start(QStringLiteral(TW_BIN_DIR "/test_server_dbus_client"), {bus->address()});
    ASSERT_TRUE(client.waitForReadyRead(20000));
    EXPECT_EQ(client.readLine().trimmed(), QByteArray("connected"));
    QDBusConnection a = bus->client(QStringLiteral("a"));
    connectSession(a);
    EXPECT_EQ(activeConnections(a), 2);
    // Killing the client sends no Disconnect, so the count can only fall because the server sees
    // the client leave the bus.
    client.kill();
    client.waitForFinished(5000);
    EXPECT_TRUE(waitForCount(a, 1));
}

TEST_F(DBus, ABusStartedServerEndsAfterTheLastSession)
{
    QDBusConnection a = bus->client(QStringLiteral("a"));
    const QString path = connectSession(a);
    // The bus started the service on the first Connect.
    ASSERT_TRUE(bus->waitForService(true, 1000));
    EXPECT_EQ(session(a, path, "Disconnect").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(session(a, path, "GetNextUserID").type(), QDBusMessage::ErrorMessage); // the object is gone
    // With no session left, the service exits within 20 s.
    EXPECT_TRUE(bus->waitForService(false, 20000));
}

TEST_F(DBus, ConnectReportsADatabaseItCannotOpen)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(data + QStringLiteral("/Tintwise/QORUCLSrvr"));
    // user_version 99 is above what this server writes, so it refuses to open the file.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {data + QStringLiteral("/Tintwise/QORUCLSrvr/QORUCL.db"),
                                                            QStringLiteral("PRAGMA user_version = 99;")}),
              0);
    QDBusConnection a = bus->client(QStringLiteral("a"));
    const QDBusMessage reply = call(a, dbus::factoryPath, dbus::factoryInterface, QStringLiteral("Connect"));
    EXPECT_EQ(reply.errorName(), dbus::errorPrefix + QStringLiteral("Failed"));
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("The colour database was written by a newer version of this server."));
    // A failed Connect leaves no session counted.
    EXPECT_EQ(activeConnections(a), 0);
}

TEST_F(DBus, RegServerQuotesAnExecutablePathWithSpaces)
{
    // A folder name with a space and double quotes, so the Exec line needs both quoting and
    // escaping.
    const QString folder = tempPath(QStringLiteral("Program \"Files\""));
    QDir().mkpath(folder);
    const QString exe = folder + QStringLiteral("/qoruclsrvr");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TW_BIN_DIR "/qoruclsrvr"), exe));
    // Registration writes the service file under the user's data location and must exit with 0.
    EXPECT_EQ(QProcess::execute(exe, {QStringLiteral("/REGSERVER")}), 0);
    QFile f(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/dbus-1/services/com.tintwise.QORUnivColorLib.service"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString quoted = exe;
    // Expected Exec: the path in double quotes, with each inner quote escaped by a backslash.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Exec=\"%1\" -automation\n").arg(quoted)));
}

TEST_F(DBus, RegServerWritesTheServiceFileInAnyCase)
{
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/dbus-1/services/com.tintwise.QORUnivColorLib.service");
    const QString exe = QStringLiteral(TW_BIN_DIR "/qoruclsrvr");
    // The lower-case dash form is accepted like /REGSERVER.
    EXPECT_EQ(QProcess::execute(exe, {QStringLiteral("-regserver")}), 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A path without spaces is written unquoted, followed by -automation.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("[D-BUS Service]\nName=com.tintwise.QORUnivColorLib\nExec=%1 -automation\n").arg(exe));
    f.close();
    // /UnRegServer removes the service file again.
    EXPECT_EQ(QProcess::execute(exe, {QStringLiteral("/UnRegServer")}), 0);
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace

#include "DBus_test.moc"
