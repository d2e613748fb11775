/*
 * Drives the materials and textures update wizards from end to end against the PostgreSQL fixture,
 * and tests the TPictureUpdates helpers they use. SetUp sets a US English locale, puts an owned
 * TBranding behind the global Branding pointer, writes the remote settings and makes every remote
 * picture a small one that decodes; TearDown clears these in reverse order. Each wizard test shows
 * a dialog, waits in load() until Next is enabled or the dialog is gone, then reads the list rows,
 * their status icons and the local datasets. Tests that start a wizard from a tool window's action
 * arm finishNextWizard first, so a timer clicks through the modal dialog. The last three tests
 * call the helpers directly, without a database.
 */
#include "DataModuleFixture.h"
#include "FakePictureHost.h"
#include "UpdateMaterialsDlg.h"
#include "UpdateTexturesDlg.h"

#include "Branding.h"
#include "PictureUpdates.h"
#include "PostgresEnvironment.h"
#include "QORComboBoxEx.h"
#include "StringTable.h"
#include "UserInterfaceRecorder.h"
#include "WallClock.h"
#include "toolWndColor.h"
#include "toolWndColorPreview.h"
#include "toolWndZonepic.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

using namespace tw;
using tw::test::PostgresEnvironment;

// A real picture padded to exactly `bytes` (decoders stop at the picture's end).
QByteArray paddedPicture(int bytes, QRgb colour = 0xff336699)
{
    // Zero bytes follow the encoded picture, so it still decodes; a picture already as long as
    // `bytes` is returned unchanged. For example, paddedPicture(2560) is exactly 2560 bytes, which
    // the textures test expects to be listed as 2.5 KB.
    QByteArray picture = test::DataModuleTest::picture(8, 8, colour);
    if (picture.size() < bytes)
        picture.append(QByteArray(bytes - picture.size(), '\0'));
    return picture;
}

// Copies and finishes the next wizard once its list is loaded, as the user would;
// gives up (closing it) after 20 s so that a wizard that never loads fails the test
// instead of hanging. `rows` receives the number of listed rows.
void finishNextWizard(QObject &owner, int &rows)
{
    // Parented to `owner`, so the timer is deleted with it; it polls for the active modal dialog
    // every 20 ms from the event loop while the wizard is up.
    auto *timer = new QTimer(&owner);
    timer->setInterval(20);
    // `ticks` counts timeouts that found no ready wizard: 1000 ticks of 20 ms give the 20 s limit.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &rows, ticks = 0]() mutable {
        auto *dlg = qobject_cast<TUpdatePicturesDlg *>(QApplication::activeModalWidget());
        // An enabled Next button is the sign that the list has been loaded.
        if (dlg && dlg->btnNext->isEnabled()) {
            timer->stop();
            QTest::mouseClick(dlg->btnNext, Qt::LeftButton);
            // Read after Next has run the copy and before Finish closes the dialog, while the
            // progress bar still holds the number of rows.
            rows = dlg->ProgressBar1->maximum();
            QTest::mouseClick(dlg->btnFinish, Qt::LeftButton);
        } else if (++ticks > 1000) {
            timer->stop();
            // Closing the modal dialog ends it, so the caller's trigger() returns and the test can
            // fail instead of waiting.
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start();
}

// The three text columns of one list row, in column order.
struct Row
{
    QString caption;
    QString industry;
    QString size;
};

class UpdateWizardsTest : public test::DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        TW_REQUIRE_POSTGRES();
        // Sizes are formatted with the default locale, so the expected texts such as "1,026.5 KB"
        // depend on this; TearDown sets the C locale back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The global Branding pointer borrows the test-owned object for the duration of the test.
        brand = std::make_unique<TBranding>(QStringLiteral(TW_BIN_DIR));
        Branding = brand.get();
        writeRemoteSettings(PostgresEnvironment::instance()->database());
        // Every fixture picture as a real one.
        remoteSql("UPDATE MaterialBitmaps2 SET Bitmap = " + byteaLiteral(picture(4, 4, 0xff804020)) + ";"
                  "UPDATE Textures SET Bitmap = " + byteaLiteral(picture(4, 4, 0xff208040)) + ";");
    }
    void TearDown() override
    {
        // The pointer is cleared before the object is destroyed, so it never points at a freed
        // TBranding.
        Branding = nullptr;
        brand.reset();
        QLocale::setDefault(QLocale::c());
        DataModuleTest::TearDown();
    }

    // Shows the wizard and waits until loading ended (or closed it).
    static void load(TUpdatePicturesDlg &dlg)
    {
        dlg.show();
        // Either outcome ends the wait: a wizard that cannot connect closes itself, and a closed
        // dialog also returns from here. The wait lasts at most 20000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.btnNext->isEnabled() || !dlg.isVisible(), 20000);
    }
    static std::vector<Row> rows(const QTreeWidget *list)
    {
        std::vector<Row> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            out.push_back({item->text(0), item->text(1), item->text(2)});
        }
        return out;
    }
    // The captions sorted: the stored queries give no order.
    static QStringList captions(const QTreeWidget *list)
    {
        QStringList out;
        for (const Row &r : rows(list))
            out << r.caption;
        // Sorted so that the comparisons don't depend on the order the rows came in.
        out.sort();
        return out;
    }
    static int statusOf(const TUpdatePicturesDlg &dlg, const QTreeWidget *list, const QString &caption)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == caption)
                return status(dlg, list, i);
        // A missing caption records a test failure and returns -1, the value that stands for no
        // status picture.
        ADD_FAILURE() << "no row " << caption.toStdString();
        return -1;
    }
    // Which of the three status pictures a row shows: -1 for none.
    static int status(const TUpdatePicturesDlg &dlg, const QTreeWidget *list, int row)
    {
        // A row's icon counts as a status picture when its cache key equals that of one of the
        // three imlStatus entries.
        const qint64 key = list->topLevelItem(row)->icon(0).cacheKey();
        for (int i = 0; i < 3; ++i)
            if (dlg.imlStatus[i].cacheKey() == key)
                return i;
        return -1;
    }
    // The local materials as they are now, the current industry's pictures included.
    TDataPacket localMaterials() const { return module->cdsIndustries.data(); }

    std::unique_ptr<TBranding> brand;
};

TEST_F(UpdateWizardsTest, TheSameSecondIsNotListedOneSecondLaterIs)
{
    // With the local libraries loaded and equal to the remote ones, the first wizard lists nothing
    // and goes straight to the done page.
    module->cdsIndustries.Open(); // the local libraries equal the remote ones
    {
        TUpdateMaterialsDlg dlg;
        EXPECT_EQ(dlg.windowTitle(), "Update materials");
        EXPECT_EQ(dlg.helpContext(), 1144);
        EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
        load(dlg);
        EXPECT_EQ(dlg.lvUpdates->topLevelItemCount(), 0);
        EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsDone);
        EXPECT_TRUE(dlg.btnFinish->isVisible());
        EXPECT_FALSE(dlg.btnNext->isVisible());
        QTest::mouseClick(dlg.btnFinish, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected); // nothing to save
    }
    // Moving one remote date by a single second is enough to make that picture newer than the
    // local one.
    remoteSql("UPDATE MaterialBitmaps2 SET ModifiedDate = ModifiedDate + interval '1 second' WHERE BitmapID = 2;");
    TUpdateMaterialsDlg dlg;
    load(dlg);
    EXPECT_EQ(captions(dlg.lvUpdates), QStringList({"Brick wall"}));
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsUpdates);
    EXPECT_FALSE(dlg.pnlLoading->isVisible());
    EXPECT_EQ(dlg.lvUpdates->topLevelItem(0)->checkState(0), Qt::Checked);
}

TEST_F(UpdateWizardsTest, SizesAreKilobytesWithOneDecimal)
{
    TClientDataSet textures;
    // Two textures of 2560 and 1048576 bytes: 2560 / 1024 = 2.5 KB and 1048576 / 1024 = 1024.0 KB,
    // so the total is 1026.5 KB. Deleting the fixture texture leaves only these two listed.
    remoteSql("INSERT INTO Textures (MaterialID, Name, LastUpdate, Bitmap) VALUES "
              "(1, 'Small', '2024-03-01 00:00:00', " + byteaLiteral(paddedPicture(2560)) + "),"
              "(2, 'Large', '2024-03-01 00:00:00', " + byteaLiteral(paddedPicture(1024 * 1024)) + ");"
              "DELETE FROM Textures WHERE Name = 'Rough plaster';");
    TUpdateTexturesDlg dlg(nullptr, textures);
    EXPECT_EQ(dlg.windowTitle(), "Update textures");
    EXPECT_EQ(dlg.helpContext(), 1196);
    EXPECT_EQ(dlg.lblDownloadSize->text(), "0 KB");
    load(dlg);
    ASSERT_EQ(dlg.lvUpdates->topLevelItemCount(), 2);
    std::vector<Row> listed = rows(dlg.lvUpdates);
    // The list has no fixed order, so the pair is swapped until "Small" comes first.
    if (listed[0].caption != "Small")
        std::swap(listed[0], listed[1]);
    EXPECT_EQ(listed[0].caption, "Small");
    EXPECT_EQ(listed[0].industry, "Interior paints");
    EXPECT_EQ(listed[0].size, "2.5 KB");
    EXPECT_EQ(listed[1].size, "1,024.0 KB");
    EXPECT_EQ(dlg.lblDownloadSize->text(), "1,026.5 KB");
    EXPECT_FLOAT_EQ(dlg.FTotalKB, 1026.5f);
    EXPECT_TRUE(textures.Active()); // created empty for the comparison

    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    EXPECT_EQ(dlg.lblDownloadSize->text(), "0.0 KB"); // the textures count down as they arrive
    // The empty local dataset received both textures.
    EXPECT_EQ(textures.RecordCount(), 2);
}

TEST_F(UpdateWizardsTest, AMaterialOfAMissingIndustryAddsTheIndustryAndThePicture)
{
    module->cdsIndustries.Open();
    const QByteArray floor = picture(6, 6, 0xff123456);
    // Industry 16 does not exist locally, so copying "Oak" must add the industry as well as the
    // picture.
    remoteSql("INSERT INTO CoreCats (CategoryID, Category, HasSphere, Downloadable) VALUES (16, 'Floors', 1, 0);"
              "INSERT INTO MaterialBitmaps2 (BitmapID, IndustryID, Description, IsFull, CreationDate, ModifiedDate, "
              "SortOrder, Bitmap) VALUES (7, 16, 'Oak', 1, '2024-05-01 10:00:00', '2024-05-02 11:12:13', 4, "
              + byteaLiteral(floor) + ");");
    TUpdateMaterialsDlg dlg;
    load(dlg);
    ASSERT_EQ(captions(dlg.lvUpdates), QStringList({"Oak"}));
    EXPECT_EQ(rows(dlg.lvUpdates)[0].industry, "Floors");
    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    EXPECT_EQ(status(dlg, dlg.lvUpdates, 0), TUpdatePicturesDlg::stCopied);
    // One copied row advances the progress bar to 1.
    EXPECT_EQ(dlg.ProgressBar1->value(), 1);
    EXPECT_EQ(captions(dlg.lvDone), QStringList({"Oak"}));
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsDone);
    ASSERT_TRUE(dlg.btnFinish->isVisible());
    QTest::mouseClick(dlg.btnFinish, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    TClientDataSet &industries = module->cdsIndustries;
    ASSERT_TRUE(industries.Locate(QStringLiteral("CategoryID"), 16));
    EXPECT_EQ(industries.value(QStringLiteral("Category")).toString(), "Floors");
    TClientDataSet &bitmaps = module->cdsBitmaps;
    ASSERT_EQ(bitmaps.RecordCount(), 1);
    EXPECT_EQ(bitmaps.value(QStringLiteral("BitmapID")).toInt(), 7);
    EXPECT_EQ(bitmaps.value(QStringLiteral("Description")).toString(), "Oak");
    EXPECT_EQ(bitmaps.value(QStringLiteral("SortOrder")).toInt(), 4);
    EXPECT_EQ(bitmaps.value(QStringLiteral("Bitmap")).toByteArray(), floor);
    // The stored dates are the remote wall-clock values, with no conversion between time zones.
    EXPECT_EQ(bitmaps.value(QStringLiteral("ModifiedDate")).toDateTime(),
              wallClock(QDate(2024, 5, 2), QTime(11, 12, 13)));
    EXPECT_EQ(bitmaps.value(QStringLiteral("CreationDate")).toDateTime(),
              wallClock(QDate(2024, 5, 1), QTime(10, 0)));

    // Copied rows are current: the next run offers nothing.
    TUpdateMaterialsDlg again;
    load(again);
    EXPECT_EQ(again.lvUpdates->topLevelItemCount(), 0);
}

TEST_F(UpdateWizardsTest, WithEveryRowUntickedNextStillEndsWithOK)
{
    module->cdsIndustries.Open();
    // Every remote picture becomes one day newer, so both fixture pictures are listed.
    remoteSql("UPDATE MaterialBitmaps2 SET ModifiedDate = ModifiedDate + interval '1 day';");
    const TDataPacket before = localMaterials();
    TUpdateMaterialsDlg dlg;
    load(dlg);
    ASSERT_EQ(dlg.lvUpdates->topLevelItemCount(), 2);
    // Clear all, Select all and Clear all again leave every row unticked before Next.
    QTest::mouseClick(dlg.btnClearAll, Qt::LeftButton);
    EXPECT_EQ(dlg.lvUpdates->topLevelItem(1)->checkState(0), Qt::Unchecked);
    QTest::mouseClick(dlg.btnSelectAll, Qt::LeftButton);
    EXPECT_EQ(dlg.lvUpdates->topLevelItem(1)->checkState(0), Qt::Checked);
    QTest::mouseClick(dlg.btnClearAll, Qt::LeftButton);
    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsDone);
    // An unticked row is not copied and gets no status picture, and the progress bar stays at 0.
    EXPECT_EQ(status(dlg, dlg.lvUpdates, 0), -1);
    EXPECT_EQ(dlg.ProgressBar1->value(), 0);
    ASSERT_TRUE(dlg.btnFinish->isVisible());
    QTest::mouseClick(dlg.btnFinish, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Finish still accepts the dialog, yet the local materials are exactly as they were.
    EXPECT_TRUE(localMaterials() == before);
}

// A picture is fetched and checked before any local row is written.
TEST_F(UpdateWizardsTest, ANullOrUndecodablePictureFailsItsRowOnly)
{
    module->cdsIndustries.Open();
    // All remote pictures become one second newer; picture 1 gets a null picture and a new
    // description, picture 8 holds bytes that do not decode, and picture 9 is valid. Industry 2 is
    // renamed at the same time.
    remoteSql("UPDATE MaterialBitmaps2 SET ModifiedDate = ModifiedDate + interval '1 second';"
              "UPDATE MaterialBitmaps2 SET Bitmap = NULL, Description = 'Plaster 2' WHERE BitmapID = 1;"
              "INSERT INTO MaterialBitmaps2 (BitmapID, IndustryID, Description, IsFull, CreationDate, ModifiedDate, "
              "SortOrder, Bitmap) VALUES (8, 1, 'Broken', 0, '2024-05-01', '2024-05-01', 9, '\\x89504e470d0a1a0a'::bytea),"
              "(9, 2, 'Tile', 0, '2024-05-01', '2024-05-01', 1, " + byteaLiteral(picture(3, 3, 0xffffffff)) + ");"
              "UPDATE CoreCats SET HasSphere = 1, Category = 'Wall tiles' WHERE CategoryID = 2;");
    const TDataPacket before = localMaterials();
    TUpdateMaterialsDlg dlg;
    load(dlg);
    ASSERT_EQ(captions(dlg.lvUpdates), QStringList({"Brick wall", "Broken", "Plaster 2", "Tile"}));
    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    EXPECT_EQ(statusOf(dlg, dlg.lvUpdates, "Plaster 2"), TUpdatePicturesDlg::stFailed);
    EXPECT_EQ(statusOf(dlg, dlg.lvUpdates, "Brick wall"), TUpdatePicturesDlg::stCopied);
    EXPECT_EQ(statusOf(dlg, dlg.lvUpdates, "Broken"), TUpdatePicturesDlg::stFailed);
    EXPECT_EQ(statusOf(dlg, dlg.lvUpdates, "Tile"), TUpdatePicturesDlg::stCopied);
    EXPECT_EQ(statusOf(dlg, dlg.lvDone, "Broken"), TUpdatePicturesDlg::stFailed);
    // Only the two rows that were copied advance the progress bar.
    EXPECT_EQ(dlg.ProgressBar1->value(), 2);
    QTest::mouseClick(dlg.btnFinish, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    TClientDataSet &industries = module->cdsIndustries;
    TClientDataSet &bitmaps = module->cdsBitmaps;
    ASSERT_TRUE(industries.Locate(QStringLiteral("CategoryID"), 1));
    ASSERT_TRUE(bitmaps.Locate(QStringLiteral("BitmapID"), 1));
    // The failed row leaves its local record as it was, description included.
    EXPECT_EQ(bitmaps.value(QStringLiteral("Description")).toString(), "Plaster"); // unchanged
    EXPECT_FALSE(bitmaps.Locate(QStringLiteral("BitmapID"), 8)); // not added
    ASSERT_TRUE(industries.Locate(QStringLiteral("CategoryID"), 2));
    EXPECT_EQ(industries.value(QStringLiteral("Category")).toString(), "Wall tiles");
    EXPECT_EQ(bitmaps.RecordCount(), 1);
    // The copied rows and the renamed industry still change the local materials.
    EXPECT_FALSE(localMaterials() == before);

    // The failed rows are offered again.
    TUpdateMaterialsDlg again;
    load(again);
    // The failed rows left their local records as they were, so they still compare newer; the rows
    // that were copied are not offered again.
    EXPECT_EQ(captions(again.lvUpdates), QStringList({"Broken", "Plaster 2"}));
}

TEST_F(UpdateWizardsTest, AnUnreachableDatabaseShowsTheMessageAndLeavesTheCache)
{
    module->cdsIndustries.Open();
    // The cache file is written and its bytes are kept, to compare after the failed run.
    module->SetIndustriesCacheFile();
    module->cdsIndustries.SaveToFile();
    const QString cache = dataPath + QStringLiteral("Industries.cds");
    QFile file(cache);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();

    module.reset();
    // A fresh module on a second bus client has only the saved cache, and the empty settings that
    // follow give it a database it cannot reach.
    module = std::make_unique<TdmMain>(dataPath, nullptr, bus->client(QStringLiteral("second")));
    writeRemoteSettings(QString());
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateMaterialsDlg dlg;
    load(dlg);
    // The wizard closes itself, rejected, after showing the unopened-database message.
    QTRY_VERIFY(!dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    expectUnopenedDatabaseMessage(recorder->messages);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The failed run leaves the cache byte for byte as it was.
    EXPECT_EQ(file.readAll(), saved);
}

TEST_F(UpdateWizardsTest, TexturesAreCopiedAndComparedByTheirDate)
{
    TClientDataSet textures;
    {
        // The local textures dataset starts empty, so the single remote texture is listed and
        // copied.
        TUpdateTexturesDlg dlg(nullptr, textures);
        load(dlg);
        ASSERT_EQ(captions(dlg.lvUpdates), QStringList({"Rough plaster"}));
        QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
        EXPECT_EQ(status(dlg, dlg.lvUpdates, 0), TUpdatePicturesDlg::stCopied);
        QTest::mouseClick(dlg.btnFinish, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    ASSERT_EQ(textures.RecordCount(), 1);
    EXPECT_EQ(textures.value(QStringLiteral("Name")).toString(), "Rough plaster");
    EXPECT_EQ(textures.value(QStringLiteral("MaterialID")).toInt(), 1);
    EXPECT_EQ(textures.value(QStringLiteral("Bitmap")).toByteArray(), picture(4, 4, 0xff208040));
    {
        TUpdateTexturesDlg dlg(nullptr, textures);
        load(dlg);
        // Equal dates: a second run lists nothing.
        EXPECT_EQ(dlg.lvUpdates->topLevelItemCount(), 0);
    }
    // One second newer and renamed, so the texture is listed under its new name; copying it
    // replaces the local record instead of adding one.
    remoteSql("UPDATE Textures SET LastUpdate = LastUpdate + interval '1 second', Name = 'Smooth plaster';");
    TUpdateTexturesDlg dlg(nullptr, textures);
    load(dlg);
    ASSERT_EQ(captions(dlg.lvUpdates), QStringList({"Smooth plaster"}));
    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    ASSERT_EQ(textures.RecordCount(), 1);
    EXPECT_EQ(textures.value(QStringLiteral("Name")).toString(), "Smooth plaster");
}

TEST_F(UpdateWizardsTest, UpdateMaterialsSavesTheCacheAndTheComboListsTheNewMaterial)
{
    module->cdsIndustries.Open();
    // Added remotely after the local libraries were read.
    remoteSql("INSERT INTO CoreCats (CategoryID, Category, HasSphere, Downloadable) VALUES (16, 'Floors', 1, 0);"
              "INSERT INTO MaterialBitmaps2 (BitmapID, IndustryID, Description, IsFull, CreationDate, ModifiedDate, "
              "SortOrder, Bitmap) VALUES (7, 16, 'Oak', 1, '2024-05-01 10:00:00', '2024-05-02 11:12:13', 4, "
              + byteaLiteral(picture(6, 6, 0xff123456)) + ");");
    test::FakePictureHost host;
    QWidget owner;
    // The window belongs to `owner` and is deleted with it.
    auto *window = new TtoolWndColor(&owner, host, dataPath);
    window->FillMaterials();
    ASSERT_TRUE(window->GetMaterialName(7).isEmpty());
    const QString cache = dataPath + QStringLiteral("Industries.cds");
    // No cache file exists yet, so one found later must have been written by the update.
    ASSERT_FALSE(QFile::exists(cache));

    test::ScopedUserInterfaceRecorder recorder;
    int wizardRows = -1;
    // Armed before trigger(), since the timer has to handle the wizard that the action opens.
    finishNextWizard(owner, wizardRows);
    window->UpdateMaterials1->trigger();
    EXPECT_EQ(wizardRows, 1);
    EXPECT_TRUE(recorder->messages.empty());
    // The new industry and the new material can both be looked up by their IDs right after the
    // update.
    EXPECT_EQ(window->GetMaterialName(16), QStringLiteral("Floors"));
    EXPECT_EQ(window->GetMaterialName(7), QStringLiteral("Oak"));

    // The next start reads the new material from the cache.
    TClientDataSet saved;
    saved.LoadFromFile(cache);
    EXPECT_TRUE(saved.Locate(QStringLiteral("CategoryID"), 16));
    EXPECT_EQ(saved.value(QStringLiteral("Category")).toString(), QStringLiteral("Floors"));
}

TEST_F(UpdateWizardsTest, UpdateTexturesSavesTheCacheAndTheMenuOffersTheNewTexture)
{
    module->cdsIndustries.Open();
    QWidget owner;
    auto *preview = new TtoolWndColorPreview(&owner, dataPath);
    preview->LoadTextures();
    // The combo item for industry 1 is chosen first, so the test can check that the filter and the
    // choice survive the update.
    const int industry = preview->cbExMaterials->findData(1);
    ASSERT_GE(industry, 0);
    preview->cbExMaterials->setCurrentIndex(industry);
    preview->cbExMaterialsClick();
    ASSERT_TRUE(preview->TextureItems().isEmpty());

    test::ScopedUserInterfaceRecorder recorder;
    int wizardRows = -1;
    finishNextWizard(owner, wizardRows);
    preview->Updatetextures1->trigger();
    EXPECT_EQ(wizardRows, 1);
    EXPECT_TRUE(recorder->messages.empty());
    ASSERT_TRUE(QFile::exists(preview->CacheFileName()));
    // The menu is filled again from the saved cache, still for the chosen industry.
    ASSERT_EQ(preview->TextureItems().size(), 1);
    EXPECT_EQ(preview->TextureItems()[0]->text(), QStringLiteral("Rough plaster"));
    EXPECT_EQ(preview->cbExMaterials->currentIndex(), industry);
    // The textures dataset keeps its filter after the menu is filled again.
    EXPECT_TRUE(preview->cdsTextures.Filtered());
    preview->TextureItems()[0]->trigger();
    EXPECT_TRUE(preview->TextureShown());

    TClientDataSet saved;
    saved.LoadFromFile(preview->CacheFileName());
    ASSERT_EQ(saved.RecordCount(), 1);
    EXPECT_EQ(saved.value(QStringLiteral("Name")).toString(), QStringLiteral("Rough plaster"));
    EXPECT_EQ(saved.value(QStringLiteral("Bitmap")).toByteArray(), picture(4, 4, 0xff208040));
}

TEST(PictureUpdates, DatesCompareAsWallClockValues)
{
    const QDateTime local = wallClock(QDate(2024, 2, 1), QTime(12, 0, 0));
    struct Case
    {
        QDateTime remote;
        QDateTime local;
        bool newer;
    };
    // With a local time of 12:00:00: the same wall time is not newer, and one second later is.
    // 12:00:00 at UTC−1 is not newer, so the offset is ignored. 11:59:59 UTC is not newer because
    // its wall time is earlier. An invalid remote date is never newer; an invalid local date makes
    // any remote date newer.
    const Case cases[] = {
        {QDateTime(QDate(2024, 2, 1), QTime(12, 0, 0), Qt::LocalTime), local, false},
        {QDateTime(QDate(2024, 2, 1), QTime(12, 0, 1), Qt::LocalTime), local, true},
        {QDateTime(QDate(2024, 2, 1), QTime(12, 0, 0), Qt::OffsetFromUTC, -3600), local, false},
        {QDateTime(QDate(2024, 2, 1), QTime(11, 59, 59), Qt::UTC), local, false},
        {QDateTime(), local, false},
        {local, QDateTime(), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TPictureUpdates::IsNewer(c.remote, c.local), c.newer) << c.remote.toString().toStdString();
}

TEST(PictureUpdates, SizesFollowTheUsersLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 1051136 / 1024 = 1026.5, formatted with the German separators as "1.026,5 KB".
    EXPECT_EQ(TPictureUpdates::FormatKB(TPictureUpdates::SizeKB(1051136)), "1.026,5 KB");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TPictureUpdates::FormatKB(TPictureUpdates::SizeKB(2560)), "2.5 KB");
    // Zero still gets one decimal.
    EXPECT_EQ(TPictureUpdates::FormatKB(0), "0.0 KB");
    QLocale::setDefault(QLocale::c());
}

TEST(PictureUpdates, AStoredPictureDecodesOnlyWithinTheSizeADownloadMayBring)
{
    const auto encoded = [](const QImage &image, const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    QImage small(4, 3, QImage::Format_RGB32);
    small.fill(qRgb(10, 200, 30));
    // A few kilobytes that decode to 72 million pixels.
    QImage huge(9000, 8000, QImage::Format_Mono);
    huge.fill(0);
    const QByteArray hugeBytes = encoded(huge, "PNG");
    ASSERT_LT(hugeBytes.size(), 200 * 1024);
    EXPECT_EQ(TPictureUpdates::StoredPicture(encoded(small, "PNG")), small);
    // A decoded BMP comes back in Format_RGB32.
    EXPECT_EQ(TPictureUpdates::StoredPicture(encoded(small, "BMP")).format(), QImage::Format_RGB32);
    EXPECT_TRUE(TPictureUpdates::StoredPicture(hugeBytes).isNull());
    // Text, an empty QVariant and a PNG cut to 20 bytes all yield a null image and throw nothing.
    EXPECT_TRUE(TPictureUpdates::StoredPicture(QByteArray("not a picture")).isNull());
    EXPECT_TRUE(TPictureUpdates::StoredPicture(QVariant()).isNull());
    EXPECT_TRUE(TPictureUpdates::StoredPicture(encoded(small, "PNG").left(20)).isNull());
}

} // namespace
