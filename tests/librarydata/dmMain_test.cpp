#include "DataModuleFixture.h"
#include "PostgresEnvironment.h"
#include "UserInterfaceRecorder.h"
#include "UpdateDatabase.h"
#include "dmMain.h"

#include "ColorLibBusNames.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

using namespace tw;

// The remote fixture, loaded into a cluster of this test process.
::testing::Environment *const g_linkvault = ::testing::AddGlobalTestEnvironment(new test::PostgresEnvironment(
    {QStringLiteral("linkvault"),
     {QStringLiteral(TW_SOURCE_DIR "/tests/server/fixtures/linkvault_schema.sql"),
      QStringLiteral(TW_SOURCE_DIR "/tests/server/fixtures/linkvault_data.sql")},
     QStringLiteral("linkvault_reader")}));

using dmMainTest = test::DataModuleTest;

// NeedsCleanup connects when it needs to and then puts the connection back as it found it, also
// when it throws.
TEST_F(dmMainTest, NeedsCleanupLeavesTheConnectionAsItWasAlsoWhenItRaises)
{
    EXPECT_TRUE(module->NeedsCleanup()); // a new database was never cleaned
    EXPECT_FALSE(module->connUCL.Connected());
    // The bus shows no connection left open after the call made from the disconnected state.
    EXPECT_EQ(bus->activeConnections(), 0);
    module->connUCL.Connect();
    EXPECT_TRUE(module->NeedsCleanup());
    EXPECT_TRUE(module->connUCL.Connected());
    EXPECT_EQ(bus->activeConnections(), 1);

    // With the history table gone, the check fails with EColorLibError.
    serviceSql(QStringLiteral("DROP TABLE CleanupHistory;"));
    EXPECT_THROW(module->NeedsCleanup(), EColorLibError);
    // A connection that was open before the failure stays open.
    EXPECT_TRUE(module->connUCL.Connected());
    module->connUCL.Disconnect();
    EXPECT_THROW(module->NeedsCleanup(), EColorLibError);
    EXPECT_FALSE(module->connUCL.Connected());
}

TEST_F(dmMainTest, CleanupReportsItsOutcome)
{
    test::ScopedUserInterfaceRecorder recorder;
    // The first cleanup succeeds and records itself, so no cleanup is needed afterwards.
    module->CleanupUtilityDatabase();
    EXPECT_FALSE(module->NeedsCleanup());
    // The trigger aborts every insert into CleanupHistory, so the second cleanup fails.
    serviceSql(QStringLiteral("CREATE TRIGGER KeepHistory BEFORE INSERT ON CleanupHistory "
                          "BEGIN SELECT RAISE(ABORT, 'kept'); END;"));
    module->CleanupUtilityDatabase();
    // Each cleanup reports once: an information message on success and a warning with an OK button
    // on failure.
    ASSERT_EQ(recorder->messages.size(), 2u);
    EXPECT_EQ(recorder->messages[0].text, QStringLiteral("Utility database cleanup operation was succesful."));
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtInformation);
    EXPECT_EQ(recorder->messages[1].text,
              QStringLiteral("An error occured while performing cleanup operation of utility database. Error code: 80020009"));
    EXPECT_EQ(recorder->messages[1].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(recorder->messages[1].buttons, TMsgDlgButtons(TMsgDlgBtn::mbOK));
}

TEST_F(dmMainTest, AMissingOrDamagedCacheAsksForTheDownload)
{
    test::ScopedUserInterfaceRecorder recorder;
    module->OpenIndustries(); // unset: nothing happens
    int missing = 0;
    module->OnIndustriesMissing = [&](TdmMain &m) {
        EXPECT_EQ(&m, module.get());
        ++missing;
    };
    // Without a cache file the handler is called with the module itself, and the industries stay
    // closed.
    module->OpenIndustries();
    EXPECT_EQ(missing, 1);
    EXPECT_FALSE(module->cdsIndustries.Active());

    const QString cache = dataPath + QStringLiteral("Industries.cds");
    QFile file(cache);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes bytes that are not a valid data packet.
    file.write("\xa2garbage");
    file.close();
    // A damaged cache both calls the handler and shows a message naming the file.
    module->OpenIndustries();
    EXPECT_EQ(missing, 2);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_TRUE(recorder->messages[0].text.contains(QDir::toNativeSeparators(cache)));
    // The damaged file is left as it was.
    QFile again(cache);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("\xa2garbage"));

    // A closed dataset is never saved over it.
    module->SetIndustriesCacheFile();
    // Saving a closed dataset throws, so the damaged file is not replaced with nothing.
    EXPECT_THROW(module->cdsIndustries.SaveToFile(), EClientDataSetError);
}

// A cache that cannot be read (a FIFO stands for a disk that fails the read) may hold
// every library the user fetched: it is reported, no download is offered to replace it,
// and nothing is saved over it while it cannot be read.
TEST_F(dmMainTest, ACacheThatCannotBeReadIsNeitherOfferedNorSavedOver)
{
    test::ScopedUserInterfaceRecorder recorder;
    int missing = 0;
    module->OnIndustriesMissing = [&](TdmMain &) { ++missing; };
    const QString cache = dataPath + QStringLiteral("Industries.cds");
    // Creates a FIFO at the cache path in place of a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(cache).constData(), 0600), 0);
    module->OpenIndustries();
    // Unlike a damaged cache, an unreadable one does not offer the download.
    EXPECT_EQ(missing, 0);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_TRUE(recorder->messages[0].text.contains(QDir::toNativeSeparators(cache)));

    // Even an open, empty dataset is refused when it would be saved over the unreadable cache.
    module->cdsIndustries.CreateDataSet();
    module->SetIndustriesCacheFile();
    EXPECT_THROW(module->cdsIndustries.SaveToFile(), EClientDataSetError);
    // The path is still the FIFO, not a newly written regular file.
    EXPECT_FALSE(QFileInfo(cache).isFile());
}

TEST_F(dmMainTest, MaterialsComeFromTheRemoteDatabaseAndTheCache)
{
    TW_REQUIRE_POSTGRES();
    // Points the remote settings at the database loaded by the global environment.
    writeRemoteSettings(test::PostgresEnvironment::instance()->database());
    module->cdsIndustries.Open();
    EXPECT_FALSE(module->connUCL.Connected()); // asked for the settings, then put back
    ASSERT_TRUE(module->cdsIndustries.Locate(QStringLiteral("Category"), QStringLiteral("Interior paints")));
    QStringList pictures;
    // Walks the bitmaps shown for the located industry, in the order the dataset gives.
    for (module->cdsBitmaps.First(); !module->cdsBitmaps.Eof(); module->cdsBitmaps.Next())
        pictures << module->cdsBitmaps.value(QStringLiteral("Description")).toString();
    EXPECT_EQ(pictures, QStringList({"Plaster", "Brick wall"}));
    // The Default column arrives typed as Boolean.
    EXPECT_EQ(module->cdsBitmaps.fieldDef(module->cdsBitmaps.fieldIndex(QStringLiteral("Default"))).type,
              TFieldType::Boolean);
    ASSERT_TRUE(module->cdsBitmaps.Locate(QStringLiteral("BitmapID"), 1));
    EXPECT_TRUE(module->cdsBitmaps.value(QStringLiteral("Default")).toBool());
    // The Bitmap blob comes back with its bytes unchanged.
    EXPECT_EQ(module->cdsBitmaps.value(QStringLiteral("Bitmap")).toByteArray(),
              QByteArray::fromHex("89504e470d0a1a0a"));

    module->SetIndustriesCacheFile();
    module->cdsIndustries.SaveToFile();
    const TDataPacket saved = module->cdsIndustries.data();
    // A second module on the same data directory, with its own bus client, reads the cache the
    // first one saved.
    TdmMain second(dataPath, nullptr, bus->client(QStringLiteral("second")));
    second.OpenIndustries();
    ASSERT_TRUE(second.cdsIndustries.Active());
    // The packet read from the cache equals the one that was saved.
    EXPECT_TRUE(second.cdsIndustries.data() == saved);
}

TEST_F(dmMainTest, EveryConnectAsksTheServiceForTheSettings)
{
    TW_REQUIRE_POSTGRES();
    writeRemoteSettings(QStringLiteral("no_such_database"));
    // A failed open throws EDbMainOpen and keeps no update connection.
    EXPECT_THROW(module->openUpdateConnection(), EDbMainOpen);
    EXPECT_EQ(module->updateConnection(), nullptr);
    // The service reads its settings once per session: the next connect opens a new one.
    writeRemoteSettings(test::PostgresEnvironment::instance()->database());
    module->openUpdateConnection();
    ASSERT_NE(module->updateConnection(), nullptr);
    // The update connection runs the industries query and gets rows.
    EXPECT_FALSE(RunUpdateQuery(*module, TdmMain::qryIndustriesSQL).rows.empty());
    EXPECT_FALSE(module->connUCL.Connected()); // asked for the settings, then put back
    module->closeUpdateConnection();
}

} // namespace
