/*
 * Checks how the server session answers when SQLite's file layer fails. A TFaultyVfs is installed
 * before the session connects. Each table row arms a read or write fault, makes one session call
 * and compares the kind and message of the thrown EServerError. The fault is then cleared and the
 * same session must read normally again. newUser builds the packet that the saving cases send.
 */
#include "FaultyVfs.h"
#include "ServerFixture.h"

#include "ServerError.h"

#include <functional>

namespace {

using namespace tw;

using Fault = test::TFaultyVfs::Fault;

class DatabaseFaults : public test::SampleServerTest
{
protected:
    // Made before the session connects, so that its connection reads and writes through it.
    void SetUp() override
    {
        vfs = std::make_unique<test::TFaultyVfs>();
        SampleServerTest::SetUp();
    }
    void TearDown() override
    {
        SampleServerTest::TearDown();
        // Reset only after the base TearDown has closed the session; the destructor clears any
        // fault and makes the saved default layer the default again.
        vfs.reset();
    }

    std::unique_ptr<test::TFaultyVfs> vfs;
};

// Builds the CBOR packet that ApplyUpdates takes: one row with status Inserted carrying the given
// UserID and a short name.
QByteArray newUser(qint64 id)
{
    TDataPacket p;
    p.fields = {{QStringLiteral("UserID"), TFieldType::Integer, 0, true}, {QStringLiteral("Name"), TFieldType::Text, 50, false}};
    p.rows = {{TRowStatus::Inserted, {id, QStringLiteral("Bo")}}};
    return p.toCbor();
}

// A disk that fails the service's writes or reads: each answer says what could not be
// done, in the program's words, with SQLite's text after them; and once the disk is
// sound again the same session answers as before.
TEST_F(DatabaseFaults, EachFailureSaysWhatFailedBeforeSQLitesWords)
{
    const QString full = QStringLiteral("database or disk is full");
    const QString unreadable = QStringLiteral("disk I/O error");
    const QString notRead = QStringLiteral("The colour database could not be read: ") + unreadable;
    // One row per call: a label for SCOPED_TRACE, the fault to arm, the call, and the exact kind
    // and message it must throw. Most cases expect Failed and the two cleanup calls Exception. A
    // paged read and connecting report an open failure with the database path.
    const struct
    {
        const char *what;
        Fault fault;
        std::function<void()> call;
        TServerErrorKind kind;
        QString message;
    } cases[] = {
        {"saving changes", Fault::Writes, [&] { session->ApplyUpdates(QStringLiteral("pvUsers"), newUser(2), 25); },
         TServerErrorKind::Failed, QStringLiteral("The changes could not be saved in the colour database: ") + full},
        {"a new id", Fault::Writes, [&] { session->GetNextUserID(); }, TServerErrorKind::Failed,
         QStringLiteral("No new ID could be taken from the colour database: ") + full},
        {"a password", Fault::Writes, [&] { session->SetUserPassword(1, QStringLiteral("pw")); },
         TServerErrorKind::Failed, QStringLiteral("The password could not be saved in the colour database: ") + full},
        {"the cleanup", Fault::Writes, [&] { session->PerformCleanup(); }, TServerErrorKind::Exception,
         QStringLiteral("The colour database could not be cleaned up: ") + full},
        {"reading rows", Fault::Reads, [&] { session->GetRecords(QStringLiteral("pvCategories"), {}, -1); },
         TServerErrorKind::Failed, notRead},
        {"a page of rows", Fault::Reads, [&] { session->GetRecords(QStringLiteral("pvCategories"), {}, 1); },
         TServerErrorKind::Failed,
         QStringLiteral("Cannot open the database %1: %2").arg(config().databasePath, unreadable)},
        {"checking a password", Fault::Reads, [&] { session->VerifyUserPassword(1, QString()); },
         TServerErrorKind::Failed, notRead},
        {"asking for the cleanup", Fault::Reads, [&] { session->NeedCleanup(); }, TServerErrorKind::Exception, notRead},
        {"connecting", Fault::Reads, [&] { connect(); }, TServerErrorKind::Failed,
         QStringLiteral("Cannot open the database %1: %2").arg(config().databasePath, unreadable)},
    };
    // Bumped per case so that each UPDATE writes a new category name and the file really changes.
    qint64 stamp = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A write of another connection, so that the session reads the file again.
        run(QStringLiteral("UPDATE CoreCats SET Category = 'Paint %1' WHERE CategoryID = 1").arg(++stamp));
        vfs->setFault(c.fault);
        try {
            c.call();
            // Reached only when the call returned instead of throwing.
            ADD_FAILURE() << "answered";
        } catch (const EServerError &e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.message().toStdString(), c.message.toStdString());
        }
        // Cleared before the read below, which goes through the same session to show it recovered;
        // there are still two category rows, since the UPDATEs only rename row 1.
        vfs->setFault(Fault::None);
        EXPECT_EQ(records(*session, QStringLiteral("pvCategories")).rows.size(), 2);
    }
    // The failed writes left nothing behind: the failed id request used up nothing, so 2 is still
    // next, and the failed save of user 2 inserted nothing, so saving it now reports no errors.
    EXPECT_EQ(session->GetNextUserID(), 2);
    EXPECT_EQ(session->ApplyUpdates(QStringLiteral("pvUsers"), newUser(2), 25).errorCount, 0);
}

} // namespace
