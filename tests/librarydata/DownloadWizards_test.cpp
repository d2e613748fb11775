#include "DataModuleFixture.h"
#include "DownloadMaterialsDlg.h"
#include "FakePictureHost.h"
#include "UpdateColorChartsDlg.h"
#include "UpdateColorSchemesDlg.h"
#include "UpdateMaterialsDlg.h"
#include "UpdateTexturesDlg.h"
#include "UpdateWaitDlg.h"
#include "toolWndColor.h"
#include "toolWndZonepic.h"

#include "Branding.h"
#include "ColorLibBusNames.h"
#include "ColorLibConnection.h"
#include "PostgresEnvironment.h"
#include "QORTreeView.h"
#include "RemoteConnect.h"
#include "SilentRelay.h"
#include "StringTable.h"
#include "UserInterfaceRecorder.h"
#include "dmCCSchemes.h"
#include "dmHarmoniesSchemes.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <optional>

#include <signal.h>

namespace {

using namespace tw;
using tw::test::PostgresEnvironment;

class DownloadWizardsTest : public test::DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        TW_REQUIRE_POSTGRES();
        writeRemoteSettings(PostgresEnvironment::instance()->database());
        useBrand(77);
        charts = std::make_unique<TdmCCSchemes>(module->connUCL);
        harmonies = std::make_unique<TdmHarmoniesSchemes>(module->connUCL);
    }
    void TearDown() override
    {
        harmonies.reset();
        charts.reset();
        Branding = nullptr;
        brand.reset();
        DataModuleTest::TearDown();
    }

    // The build's brand with another product id, packed into a bundle of the test's own.
    void useBrand(int productId)
    {
        const QString source = QStringLiteral(TW_BRAND_DIR);
        const QString folder = tempPath(QStringLiteral("brand%1").arg(productId));
        QDir().mkpath(folder);
        QFile id(folder + QStringLiteral("/8000"));
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write(QByteArray::number(productId));
        id.close();
        QFile list(source + QStringLiteral("/hallmarq.qrc"));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        QString qrc = QString::fromUtf8(list.readAll());
        static const QRegularExpression file(QStringLiteral("<file>([^<]+)</file>"));
        qrc.replace(file, QStringLiteral("<file alias=\"\\1\">%1/\\1</file>").arg(source));
        qrc.replace(QStringLiteral("%1/string/8000").arg(source), id.fileName());
        QFile own(folder + QStringLiteral("/brand.qrc"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write(qrc.toUtf8());
        own.close();
        ASSERT_EQ(QProcess::execute(QStringLiteral(TW_RCC), {QStringLiteral("--binary"), QStringLiteral("-o"),
                                                            folder + QStringLiteral("/hallmarq.rcc"), own.fileName()}),
                  0);
        Branding = nullptr;
        brand = std::make_unique<TBranding>(folder);
        ASSERT_EQ(brand->GetProductID(), productId);
        Branding = brand.get();
    }

    // Shows the wizard and waits until loading ended (or closed it).
    static void load(TUpdateDownloadDlg &dlg)
    {
        dlg.show();
        QTRY_VERIFY_WITH_TIMEOUT(dlg.btnNext->isEnabled() || !dlg.isVisible(), 20000);
    }
    // Ticks "Acme Matt" and clicks Next; once the wait dialog shows with the path silent
    // (after the service read the products, before their colours), calls `during` once.
    // False when that moment never came.
    static bool nextAndWhileTheDownloadWaits(TUpdateColorChartsDlg &dlg, test::SilentRelay &relay,
                                             const std::function<void(TUpdateWaitDlg &)> &during)
    {
        node(dlg.fcUpdates, {"Interior paints", "Acme Paints", "Acme Matt"})->setCheckState(0, Qt::Checked);
        relay.silenceWhenSeen("Acme Matt");
        bool called = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *wait = qobject_cast<TUpdateWaitDlg *>(QApplication::activeModalWidget());
            if (!called && wait && relay.isSilent() && wait->btnCancel->isEnabled()) {
                called = true;
                during(*wait);
            }
        });
        poll.start();
        QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
        return called;
    }
    static QStringList texts(const QTreeWidget *tree, const QTreeWidgetItem *parent = nullptr)
    {
        QStringList out;
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count; ++i)
            out << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
        return out;
    }
    static QTreeWidgetItem *node(const QTreeWidget *tree, const QStringList &path)
    {
        QTreeWidgetItem *current = nullptr;
        for (const QString &text : path) {
            QTreeWidgetItem *found = nullptr;
            const int count = current ? current->childCount() : tree->topLevelItemCount();
            for (int i = 0; i < count && !found; ++i) {
                QTreeWidgetItem *candidate = current ? current->child(i) : tree->topLevelItem(i);
                if (candidate->text(0) == text)
                    found = candidate;
            }
            if (!found) {
                ADD_FAILURE() << "no node " << text.toStdString();
                return nullptr;
            }
            found->setExpanded(true);
            current = found;
        }
        return current;
    }
    static bool hasCheckBox(const QTreeWidgetItem *node) { return TUpdateDownloadDlg::hasCheckBox(node); }
    // The colour names of a product line in the local database.
    QStringList localColors(int lineId) const
    {
        bool eof = false;
        const TDataPacket packet =
            module->connUCL.GetRecords(QStringLiteral("pvColors"), {{QStringLiteral("LineID"), lineId}}, -1, eof);
        QStringList names;
        for (const TPacketRow &row : packet.rows)
            names << row.cells.at(packet.fieldIndex(QStringLiteral("ColorName"))).toString();
        names.sort();
        return names;
    }
    int localCount(const QString &provider) const
    {
        bool eof = false;
        return int(module->connUCL.GetRecords(provider, {}, -1, eof).rows.size());
    }

    std::unique_ptr<TBranding> brand;
    std::unique_ptr<TdmCCSchemes> charts;
    std::unique_ptr<TdmHarmoniesSchemes> harmonies;
};

TEST_F(DownloadWizardsTest, ColorChartsAreBrowsedAndDownloaded)
{
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    EXPECT_EQ(dlg.windowTitle(), "Download Colors from Vexo");
    EXPECT_EQ(dlg.helpContext(), 1192);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(dlg.lblIntro->text().contains(QStringLiteral("90,000")));
    load(dlg);
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsUpdates);
    EXPECT_FALSE(dlg.pnlLoading->isVisible());
    // Downloadable industries but sample charts (15), sorted.
    EXPECT_EQ(texts(dlg.fcUpdates), QStringList({"Interior paints", "Tiles"}));
    QTreeWidgetItem *paints = node(dlg.fcUpdates, {"Interior paints"});
    EXPECT_FALSE(hasCheckBox(paints));
    EXPECT_EQ(texts(dlg.fcUpdates, paints).mid(0, 2), QStringList({"Acme Paints", "Brightcoat"}));
    QTreeWidgetItem *acme = node(dlg.fcUpdates, {"Interior paints", "Acme Paints"});
    EXPECT_FALSE(hasCheckBox(acme));
    ASSERT_EQ(acme->childCount(), 3);
    QTreeWidgetItem *matt = node(dlg.fcUpdates, {"Interior paints", "Acme Paints", "Acme Matt"});
    EXPECT_TRUE(hasCheckBox(matt));
    EXPECT_EQ(TUpdateDownloadDlg::imageOf(matt), TUpdateDownloadDlg::imLeaf);
    EXPECT_EQ(TUpdateDownloadDlg::imageOf(acme), TUpdateDownloadDlg::imFolder);

    // The same product under another industry is another path.
    matt->setCheckState(0, Qt::Checked);
    QTreeWidgetItem *gloss = node(dlg.fcUpdates, {"Tiles", "Brightcoat", "Brightcoat Gloss"});
    gloss->setCheckState(0, Qt::Checked);
    QTreeWidgetItem *glossToo = node(dlg.fcUpdates, {"Interior paints", "Brightcoat", "Brightcoat Gloss"});
    glossToo->setCheckState(0, Qt::Checked);
    EXPECT_EQ(dlg.selection().size(), 3);
    glossToo->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dlg.selection().size(), 2);
    EXPECT_EQ(dlg.selection().GrandparentIDs(), "1,2");
    EXPECT_EQ(dlg.selection().ParentIDs(), "10,11");
    EXPECT_EQ(dlg.selection().LeafIDs(), "100,110");

    EXPECT_TRUE(localColors(1000).isEmpty());
    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsDone);
    ASSERT_TRUE(dlg.btnFinish->isVisible());
    EXPECT_FALSE(dlg.btnNext->isVisible());
    EXPECT_EQ(texts(dlg.fcDone), QStringList({"Interior paints", "Tiles"}));
    const QTreeWidgetItem *doneMatt = node(dlg.fcDone, {"Interior paints", "Acme Paints", "Acme Matt"});
    ASSERT_TRUE(doneMatt);
    EXPECT_FALSE(doneMatt->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(doneMatt->checkState(0), Qt::Checked);
    EXPECT_TRUE(charts->cdsIndustries1.Active()); // reopened
    EXPECT_EQ(localColors(1000), QStringList({"Linen", "Night", "Sand"}));
    EXPECT_EQ(localColors(1100), QStringList({"Brick"}));
    EXPECT_TRUE(localColors(1010).isEmpty());
    EXPECT_EQ(dlg.lblDone->text(), "Your material libraries are up to date.");
    QTest::mouseClick(dlg.btnFinish, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(DownloadWizardsTest, AnEmptySelectionAsksForAProductAndStays)
{
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, "Please select at least one product.");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsUpdates);
    EXPECT_TRUE(dlg.btnNext->isEnabled());
    // Escape works while "Cancel" does.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// A failed download is shown once; the wizard stays on its first page with the
// selection, and the local database is as it was.
TEST_F(DownloadWizardsTest, AFailedDownloadStaysOnTheFirstPage)
{
    remoteSql("INSERT INTO ProductActions (ProductID, Action, SQLText) "
              "SELECT 80, Action, SQLText FROM ProductActions WHERE ProductID = 77 AND Action BETWEEN 2 AND 6;");
    useBrand(80);
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    node(dlg.fcUpdates, {"Interior paints", "Acme Paints", "Acme Matt"})->setCheckState(0, Qt::Checked);
    QTreeWidgetItem *silk = node(dlg.fcUpdates, {"Interior paints", "Acme Paints", "Acme Silk"});
    silk->setCheckState(0, Qt::Checked);
    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_TRUE(recorder->messages[0].text.contains(QStringLiteral("division by zero")))
        << recorder->messages[0].text.toStdString();
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtError);
    EXPECT_NE(recorder->messages[0].text, LoadStr(1116));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsUpdates);
    EXPECT_TRUE(dlg.btnNext->isVisible());
    EXPECT_TRUE(dlg.btnNext->isEnabled());
    EXPECT_TRUE(dlg.fcUpdates->isEnabled());
    EXPECT_FALSE(dlg.btnFinish->isVisible());
    EXPECT_EQ(dlg.selection().size(), 2);
    EXPECT_EQ(silk->checkState(0), Qt::Checked);
    EXPECT_TRUE(charts->cdsIndustries1.Active()); // reopened
    EXPECT_EQ(localCount(QStringLiteral("pvCategories")), 0);
    EXPECT_TRUE(localColors(1000).isEmpty());

    // Unticking the failing product lets the rest through.
    silk->setCheckState(0, Qt::Unchecked);
    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    EXPECT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsDone);
    EXPECT_EQ(localColors(1000), QStringList({"Linen", "Night", "Sand"}));
}

TEST_F(DownloadWizardsTest, AnUnreachableDatabaseShowsTheInternetMessageAndCloses)
{
    writeRemoteSettings(QString());
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    QTRY_VERIFY(!dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    expectUnopenedDatabaseMessage(recorder->messages);
}

// Stored texts that are missing, write or hold several statements: their error, and
// the wizard closes; the remote database is untouched.
TEST_F(DownloadWizardsTest, AFailedLookupOrAWritingTextClosesTheWizard)
{
    remoteSql("INSERT INTO ProductActions (ProductID, Action, SQLText) VALUES "
              "(85, 4, 'insert into CoreCats (CategoryID, Category) values (99, ''x'') returning CategoryID, Category'),"
              "(86, 4, 'select CategoryID, Category from CoreCats; delete from CoreCats');"
              "INSERT INTO ProductActions (ProductID, Action, SQLText) SELECT p, Action, SQLText "
              "FROM ProductActions, (VALUES (85), (86)) v(p) WHERE ProductID = 77 AND Action IN (5, 6);");
    struct Case
    {
        int product;
        QString message;
    };
    const Case cases[] = {
        {78, QStringLiteral("The update query 5 of product 78 could not be read from the colour library.")},
        {85, QStringLiteral("read-only transaction")},
        {86, QStringLiteral("cannot execute DELETE")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.product);
        useBrand(c.product);
        test::ScopedUserInterfaceRecorder recorder;
        TUpdateColorChartsDlg dlg(nullptr, *charts);
        load(dlg);
        QTRY_VERIFY(!dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        ASSERT_EQ(recorder->messages.size(), 1u);
        EXPECT_TRUE(recorder->messages[0].text.contains(c.message)) << recorder->messages[0].text.toStdString();
        EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtError);
    }
    // Nothing was written.
    useBrand(77);
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    EXPECT_EQ(texts(dlg.fcUpdates), QStringList({"Interior paints", "Tiles"}));
    node(dlg.fcUpdates, {"Tiles"});
    EXPECT_EQ(texts(dlg.fcUpdates, dlg.fcUpdates->topLevelItem(1)), QStringList({"Brightcoat", "Claystone"}));
}

// A query that fails while the user browses closes the wizard with its message.
TEST_F(DownloadWizardsTest, AQueryFailingOnExpansionClosesTheWizard)
{
    remoteSql("INSERT INTO ProductActions (ProductID, Action, SQLText) "
              "SELECT 87, Action, SQLText FROM ProductActions WHERE ProductID = 77 AND Action IN (4, 6);"
              "INSERT INTO ProductActions (ProductID, Action, SQLText) VALUES "
              "(87, 5, 'select CompanyID, CompanyName from ResCompanies where NoSuchColumn = :CategoryID');");
    useBrand(87);
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    ASSERT_TRUE(dlg.isVisible());
    dlg.fcUpdates->topLevelItem(0)->setExpanded(true);
    QTRY_VERIFY(!dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_TRUE(recorder->messages[0].text.contains(QStringLiteral("nosuchcolumn")))
        << recorder->messages[0].text.toStdString();
}

TEST_F(DownloadWizardsTest, TheWaitDialogRunsItsCallbackAndKeepsTheError)
{
    {
        TUpdateWaitDlg wait;
        EXPECT_EQ(wait.windowTitle(), "Updating from Vexo");
        EXPECT_EQ(wait.lblText->text(), "Updating from Vexo. Please wait, this may take a while....");
        EXPECT_FALSE(wait.windowFlags() & Qt::WindowStaysOnTopHint); // above its own program only
        EXPECT_FALSE(wait.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(wait.exec(), QDialog::Accepted); // no callback
    }
    {
        TUpdateWaitDlg wait;
        wait.Callback = []() -> std::unique_ptr<TPendingCall> { throw Exception(QStringLiteral("No charts today.")); };
        EXPECT_EQ(wait.exec(), QDialog::Rejected);
        EXPECT_EQ(wait.errorText(), "No charts today.");
    }
    {
        // The download's own answer, however long the service takes.
        module->connUCL.Connect();
        TUpdateWaitDlg wait;
        bool ranWhileWaiting = false;
        wait.Callback = [&] {
            auto call = module->connUCL.StartDownloadHarmonies(12345, QStringLiteral("1"), QStringLiteral("10"),
                                                               QStringLiteral("500"));
            EXPECT_FALSE(call->isFinished());
            QMetaObject::invokeMethod(&wait, [&] { ranWhileWaiting = wait.isVisible(); }, Qt::QueuedConnection);
            return call;
        };
        EXPECT_EQ(wait.exec(), QDialog::Rejected);
        EXPECT_TRUE(ranWhileWaiting);
        EXPECT_FALSE(wait.errorText().isEmpty());
    }
}

// Checking an industry loads and checks everything it offers; the estimate follows
// the selection; downloaded harmonies are up to date until the remote one changes on
// a later day or the local one is deleted.
TEST_F(DownloadWizardsTest, HarmoniesAreOfferedUntilTheyAreUpToDate)
{
    test::ScopedUserInterfaceRecorder recorder;
    {
        TUpdateColorSchemesDlg dlg(nullptr, *harmonies);
        EXPECT_EQ(dlg.windowTitle(), "Download Harmonies");
        EXPECT_EQ(dlg.helpContext(), 1193);
        EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(dlg.lblSize->text(), "0KB");
        EXPECT_EQ(dlg.lblEstimate->text(), "0 minutes");
        load(dlg);
        ASSERT_TRUE(dlg.isVisible());
        EXPECT_EQ(texts(dlg.fcUpdates), QStringList({"Interior paints", "Tiles"}));
        QTreeWidgetItem *paints = dlg.fcUpdates->topLevelItem(0);
        EXPECT_TRUE(hasCheckBox(paints));
        EXPECT_EQ(paints->childCount(), 0); // not asked for yet
        paints->setCheckState(0, Qt::Checked);
        EXPECT_EQ(texts(dlg.fcUpdates, paints), QStringList({"Acme Paints", "Brightcoat"}));
        QTreeWidgetItem *acme = paints->child(0);
        QTreeWidgetItem *bright = paints->child(1);
        EXPECT_EQ(acme->checkState(0), Qt::Checked);
        // Cut to the local column of 30 characters.
        EXPECT_EQ(texts(dlg.fcUpdates, acme), QStringList({"An overlong harmony descriptio", "Calm living room"}));
        EXPECT_EQ(acme->child(1)->checkState(0), Qt::Checked);
        EXPECT_EQ(TUpdateDownloadDlg::imageOf(acme->child(1)), TUpdateDownloadDlg::imLeaf);
        EXPECT_EQ(texts(dlg.fcUpdates, bright), QStringList({"Warm kitchen"}));
        EXPECT_EQ(dlg.selection().size(), 3);
        // 54 + 2 x 564 + 3 x 914 bytes.
        EXPECT_EQ(dlg.lblSize->text(), "3.8KB");
        EXPECT_EQ(dlg.lblEstimate->text(), "0 seconds");
        bright->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(bright->child(0)->checkState(0), Qt::Unchecked);
        acme->child(0)->setCheckState(0, Qt::Unchecked); // too long for the local database
        EXPECT_EQ(dlg.selection().LeafIDs(), "500");
        EXPECT_EQ(dlg.lblSize->text(), "1.5KB");
        bright->child(0)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(dlg.selection().LeafIDs(), "500,510");
        EXPECT_EQ(dlg.selection().ParentIDs(), "10,11");

        QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
        EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
        EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsDone);
        EXPECT_TRUE(harmonies->cdsIndustries.Active()); // reopened
    }
    // The local copy carries the remote date.
    std::map<qint32, QDateTime> local = harmonies->VisibleHarmonies();
    ASSERT_EQ(local.size(), 2u);
    EXPECT_EQ(local[510].date(), QDate(2024, 4, 3));
    EXPECT_EQ(local[510].time(), QTime(12, 0));

    const auto offered = [&](const QString &company) {
        TUpdateColorSchemesDlg dlg(nullptr, *harmonies);
        load(dlg);
        QTreeWidgetItem *owner = node(dlg.fcUpdates, {"Interior paints", company});
        const QStringList names = texts(dlg.fcUpdates, owner);
        if (names == QStringList{LoadStr(1116)}) {
            EXPECT_FALSE(hasCheckBox(owner));
            EXPECT_EQ(owner->checkState(0), Qt::Unchecked);
            EXPECT_EQ(TUpdateDownloadDlg::imageOf(owner->child(0)), TUpdateDownloadDlg::imUpToDate);
            EXPECT_FALSE(hasCheckBox(owner->child(0)));
        }
        return names;
    };
    EXPECT_EQ(offered(QStringLiteral("Acme Paints")), QStringList({"An overlong harmony descriptio"}));
    EXPECT_EQ(offered(QStringLiteral("Brightcoat")), QStringList({"All items are up to date."}));
    // Later the same day is not newer; the next day is.
    remoteSql("UPDATE ColorSchemes SET ModifiedDate = '2024-04-03 23:59:00' WHERE SchemeID = 510;");
    EXPECT_EQ(offered(QStringLiteral("Brightcoat")), QStringList({"All items are up to date."}));
    remoteSql("UPDATE ColorSchemes SET ModifiedDate = '2024-04-04 00:05:00' WHERE SchemeID = 510;");
    EXPECT_EQ(offered(QStringLiteral("Brightcoat")), QStringList({"Warm kitchen"}));
    // A harmony deleted locally is offered again.
    serviceSql(QStringLiteral("UPDATE ColorSchemes SET Deleted = 1 WHERE SchemeID = 500;"));
    harmonies->SetSchemesActive(false);
    EXPECT_EQ(offered(QStringLiteral("Acme Paints")),
              QStringList({"An overlong harmony descriptio", "Calm living room"}));
    EXPECT_TRUE(recorder->messages.empty());
}

// A company already checked still takes its industry's state down to its harmonies.
TEST_F(DownloadWizardsTest, CheckingAnIndustryReachesEveryHarmony)
{
    TUpdateColorSchemesDlg dlg(nullptr, *harmonies);
    load(dlg);
    QTreeWidgetItem *acme = node(dlg.fcUpdates, {"Interior paints", "Acme Paints"});
    acme->setCheckState(0, Qt::Checked);
    acme->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dlg.selection().size(), 1);
    QTreeWidgetItem *paints = dlg.fcUpdates->topLevelItem(0);
    paints->setCheckState(0, Qt::Checked);
    EXPECT_EQ(dlg.selection().size(), 3);
    paints->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(dlg.selection().isEmpty());
    EXPECT_EQ(dlg.lblSize->text(), "0.0KB");
}

// "Cancel" in the wait dialog while the service's read has gone silent: the wizard is
// back on its first page with its selection, nothing was written, and the next
// download runs.
TEST_F(DownloadWizardsTest, CancelWhileTheDownloadWaitsReturnsToTheFirstPage)
{
    test::SilentRelay relay(clusterSocket());
    ASSERT_TRUE(relay.isListening());
    writeRemoteSettings(PostgresEnvironment::instance()->database(), relay.port(), 60);
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_TRUE(nextAndWhileTheDownloadWaits(
        dlg, relay, [](TUpdateWaitDlg &wait) { QTest::mouseClick(wait.btnCancel, Qt::LeftButton); }));
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsUpdates);
    EXPECT_TRUE(dlg.btnNext->isVisible());
    EXPECT_TRUE(dlg.btnNext->isEnabled());
    EXPECT_TRUE(dlg.fcUpdates->isEnabled());
    EXPECT_EQ(dlg.selection().LeafIDs(), "100");
    EXPECT_TRUE(localColors(1000).isEmpty());

    relay.setSilent(false);
    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsDone);
    EXPECT_EQ(localColors(1000), QStringList({"Linen", "Night", "Sand"}));
}

// The program's end while the download waits on a silent path: the end tells every event
// loop to exit, the wait dialog's too. The wizard leaves its wait without an answer and
// reports no failure for it: nothing failed, the program is ending.
TEST_F(DownloadWizardsTest, TheProgramsEndWhileTheDownloadWaitsEndsTheWaitAndReportsNothing)
{
    test::SilentRelay relay(clusterSocket());
    ASSERT_TRUE(relay.isListening());
    writeRemoteSettings(PostgresEnvironment::instance()->database(), relay.port(), 60);
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    ASSERT_TRUE(dlg.isVisible());
    const bool ended = nextAndWhileTheDownloadWaits(dlg, relay, [](TUpdateWaitDlg &) { QCoreApplication::exit(0); });
    // The thread's loops start afresh for what follows.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    EXPECT_TRUE(ended);
    EXPECT_FALSE(qobject_cast<TUpdateWaitDlg *>(QApplication::activeModalWidget()));
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
    EXPECT_NE(dlg.pgMain->currentWidget(), dlg.tsDone);
    relay.setSilent(false);
}

// The wizard's own query on a path gone silent: the window keeps handling events
// while it waits, and the read time-out (lowered here) ends it with the error.
TEST_F(DownloadWizardsTest, ASilentPathWhileExpandingKeepsTheWindowAliveAndShowsTheError)
{
    test::SilentRelay relay(clusterSocket());
    ASSERT_TRUE(relay.isListening());
    writeRemoteSettings(PostgresEnvironment::instance()->database(), relay.port(), 1);
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    ASSERT_TRUE(dlg.isVisible());

    relay.setSilent(true);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    dlg.fcUpdates->topLevelItem(0)->setExpanded(true);
    timer.stop();
    EXPECT_GT(ticks, 0);
    QTRY_VERIFY(!dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text,
              QStringLiteral("The remote update database sent nothing for 1 second, so the read was stopped. How long a "
                             "read may wait is ReadTimeout in the group [Linkvault] of the colour-library service's "
                             "settings file \"%1\".")
                  .arg(TdmMain::ServiceSettingsFile()));
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtError);
}

// The server ends the program's remote sessions between two wizards (a restart, an
// idle time-out): the second wizard loads all the same.
TEST_F(DownloadWizardsTest, ASessionEndedByTheServerDoesNotFailTheNextWizard)
{
    test::ScopedUserInterfaceRecorder recorder;
    {
        TUpdateColorChartsDlg dlg(nullptr, *charts);
        load(dlg);
        ASSERT_TRUE(dlg.isVisible());
        node(dlg.fcUpdates, {"Interior paints", "Acme Paints"});
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
    }
    remoteSql("select pg_terminate_backend(pid) from pg_stat_activity where usename = '"
              + PostgresEnvironment::instance()->readerRole().toUtf8() + "';");
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(texts(dlg.fcUpdates), QStringList({"Interior paints", "Tiles"}));
    EXPECT_EQ(texts(dlg.fcUpdates, node(dlg.fcUpdates, {"Tiles"})), QStringList({"Brightcoat", "Claystone"}));
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
}

// The wizard's own session ends while it is open (the server ends it, or the path
// resets the connection): the next expand connects again once and repeats its read,
// and the user sees nothing of it.
TEST_F(DownloadWizardsTest, ASessionEndedWhileAWizardIsOpenIsConnectedAgain)
{
    struct Case
    {
        const char *name;
        std::function<void(test::SilentRelay &)> end;
    };
    const Case cases[] = {
        {"ended by the server",
         [](test::SilentRelay &) {
             remoteSql("select pg_terminate_backend(pid) from pg_stat_activity where usename = '"
                       + PostgresEnvironment::instance()->readerRole().toUtf8() + "';");
         }},
        {"connection reset", [](test::SilentRelay &relay) { relay.dropConnections(); }},
    };
    // One path for both: the service keeps the settings it read first.
    test::SilentRelay relay(clusterSocket());
    ASSERT_TRUE(relay.isListening());
    writeRemoteSettings(PostgresEnvironment::instance()->database(), relay.port(), 60);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedUserInterfaceRecorder recorder;
        TUpdateColorChartsDlg dlg(nullptr, *charts);
        load(dlg);
        ASSERT_TRUE(dlg.isVisible());
        c.end(relay);
        // Let the relay act before the next read.
        QTest::qWait(200);
        EXPECT_EQ(texts(dlg.fcUpdates, node(dlg.fcUpdates, {"Tiles"})), QStringList({"Brightcoat", "Claystone"}));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
    }
}

// A remote text far longer than its local column becomes a node of the column's length.
TEST_F(DownloadWizardsTest, ATenMegabyteCategoryIsCutToItsColumn)
{
    remoteSql("INSERT INTO CoreCats (CategoryID, Category, HasSphere, Downloadable) "
              "VALUES (77, repeat('Endless ', 1310720), 0, 1);");
    struct TRemove
    {
        ~TRemove() { remoteSql("DELETE FROM CoreCats WHERE CategoryID = 77;"); }
    } remove;
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    ASSERT_TRUE(dlg.isVisible());
    const QString cut = QStringLiteral("Endless ").repeated(7).left(50);
    EXPECT_EQ(texts(dlg.fcUpdates), QStringList({cut, "Interior paints", "Tiles"}));
    EXPECT_TRUE(recorder->messages.empty());
}

// Runs `step` every 10 ms while the test waits in the program's own loops.
class TPoller
{
public:
    explicit TPoller(std::function<void()> step)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(step));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Clicks the wizard's "Cancel" once: at the first poll where `ready` holds while the
// button is enabled. `cancelled` says that it came.
TPoller cancelWhen(TUpdateWizardDlg &dlg, std::function<bool()> ready, bool &cancelled)
{
    return TPoller([&dlg, ready = std::move(ready), &cancelled] {
        if (!cancelled && ready() && dlg.btnCancel->isEnabled()) {
            cancelled = true;
            QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
        }
    });
}

// The first-run materials download, as the user meets it (the colour window finds no
// cache and asks): on a path that falls silent after the pictures' query is sent, the
// program keeps running while it waits, and the read time-out or "Cancel" ends the
// wait without a cache; on a passing path the bar counts the industries read.
TEST_F(DownloadWizardsTest, TheFirstRunMaterialsDownloadWaitsOffTheGuiThread)
{
    struct Case
    {
        const char *name;
        bool silent;
        int readTimeout;
        bool cancel;
    };
    // The passing case last: a window that had materials remembers the last one.
    const Case cases[] = {
        {"silent until the read time-out", true, 1, false},
        {"silent until Cancel", true, 60, true},
        {"passing", false, 60, false},
    };
    const QString cache = dataPath + TdmMain::cacheFileName;
    // A second industry with pictures: every industry is read, not only the first.
    remoteSql("INSERT INTO CoreCats (CategoryID, Category, HasSphere, Downloadable) VALUES (17, 'Decking', 1, 0);"
              "INSERT INTO MaterialBitmaps2 (BitmapID, IndustryID, Description, IsFull, CreationDate, ModifiedDate, "
              "SortOrder, Bitmap) VALUES (9, 17, 'Teak', 1, '2024-05-01', '2024-05-01', 1, '\\x00'::bytea);");
    struct TRemove
    {
        ~TRemove()
        {
            remoteSql("DELETE FROM MaterialBitmaps2 WHERE BitmapID = 9; DELETE FROM CoreCats WHERE CategoryID = 17;");
        }
    } remove;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::SilentRelay relay(clusterSocket());
        ASSERT_TRUE(relay.isListening());
        writeRemoteSettings(PostgresEnvironment::instance()->database(), relay.port(), c.readTimeout);
        if (c.silent)
            relay.silenceWhenSeen("MaterialBitmaps2");
        module->cdsIndustries.Close();
        QFile::remove(cache);
        test::ScopedUserInterfaceRecorder recorder;
        recorder->answers.push_back(mrYes);
        test::FakePictureHost host;
        QWidget owner;
        auto *window = new TtoolWndColor(&owner, host, dataPath);
        int silentTicks = 0;
        int progressMax = -1;
        int progress = -1;
        bool cancelled = false;
        const TPoller poller([&] {
            auto *dlg = qobject_cast<TDownloadMaterialsDlg *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            if (progressMax < 0) {
                progressMax = dlg->ProgressBar1->maximum();
                QObject::connect(dlg->ProgressBar1, &QProgressBar::valueChanged, dlg, [&, dlg](int value) {
                    progressMax = dlg->ProgressBar1->maximum();
                    progress = std::max(progress, value);
                });
            }
            if (!relay.isSilent())
                return;
            ++silentTicks;
            if (c.cancel && !cancelled && silentTicks > 10 && dlg->btnCancel->isEnabled()) {
                cancelled = true;
                QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
            }
        });
        window->ReloadMaterials();
        ASSERT_FALSE(recorder->messages.empty());
        EXPECT_EQ(recorder->messages[0].text, LoadStr(1005));
        if (!c.silent) {
            EXPECT_EQ(recorder->messages.size(), 1u);
            EXPECT_TRUE(module->cdsIndustries.Active());
            EXPECT_GE(module->cdsIndustries.RecordCount(), 1);
            EXPECT_TRUE(QFile::exists(cache));
            EXPECT_EQ(progressMax, module->cdsIndustries.RecordCount());
            EXPECT_EQ(progress, progressMax);
            ASSERT_TRUE(module->cdsIndustries.Locate(QStringLiteral("CategoryID"), 17));
            ASSERT_EQ(module->cdsBitmaps.RecordCount(), 1);
            EXPECT_EQ(module->cdsBitmaps.value(QStringLiteral("Description")).toString(), "Teak");
            ASSERT_TRUE(module->cdsIndustries.Locate(QStringLiteral("CategoryID"), 1));
            EXPECT_EQ(module->cdsBitmaps.RecordCount(), 2);
            continue;
        }
        // The GUI thread ran its timers all through the silent wait.
        EXPECT_GT(silentTicks, 10);
        EXPECT_EQ(cancelled, c.cancel);
        EXPECT_FALSE(module->cdsIndustries.Active());
        EXPECT_FALSE(QFile::exists(cache));
        if (c.cancel) {
            EXPECT_EQ(recorder->messages.size(), 1u) << recorder->messages.back().text.toStdString();
        } else {
            ASSERT_EQ(recorder->messages.size(), 2u);
            EXPECT_EQ(recorder->messages[1].type, TMsgDlgType::mtError);
            EXPECT_TRUE(recorder->messages[1].text.contains(QStringLiteral("sent nothing for 1 ")))
                << recorder->messages[1].text.toStdString();
        }
    }
}

// Each download and update wizard opens while the service's read of the stored
// queries has gone silent: the window keeps running and painting, and the wizard
// closes with the program's own message once the read time-out has passed.
TEST_F(DownloadWizardsTest, EveryWizardOpensOnASilentStoredQueryRead)
{
    test::SilentRelay relay(clusterSocket());
    ASSERT_TRUE(relay.isListening());
    writeRemoteSettings(PostgresEnvironment::instance()->database(), relay.port(), 1);
    TClientDataSet textures;
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<TUpdateWizardDlg>()> make;
    };
    const Case cases[] = {
        {"colour charts", [&] { return std::make_unique<TUpdateColorChartsDlg>(nullptr, *charts); }},
        {"harmonies", [&] { return std::make_unique<TUpdateColorSchemesDlg>(nullptr, *harmonies); }},
        {"materials", [] { return std::make_unique<TUpdateMaterialsDlg>(); }},
        {"textures", [&] { return std::make_unique<TUpdateTexturesDlg>(nullptr, textures); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        relay.setSilent(false);
        relay.silenceWhenSeen("ProductActions");
        test::ScopedUserInterfaceRecorder recorder;
        const std::unique_ptr<TUpdateWizardDlg> dlg = c.make();
        int silentTicks = 0;
        int paints = 0;
        struct TPaintCounter : QObject
        {
            int &count;
            explicit TPaintCounter(int &c)
                : count(c)
            {
            }
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++count;
                return false;
            }
        } counter(paints);
        dlg->Animate1->installEventFilter(&counter);
        const TPoller poller([&] {
            if (relay.isSilent() && dlg->isVisible()) {
                ++silentTicks;
                if (silentTicks == 1)
                    paints = 0;
            }
        });
        dlg->show();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->isVisible(), 20000);
        EXPECT_TRUE(relay.isSilent());
        EXPECT_GT(silentTicks, 10);
        EXPECT_GT(paints, 0);
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        ASSERT_EQ(recorder->messages.size(), 1u);
        EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtError);
        EXPECT_TRUE(recorder->messages[0].text.contains(QStringLiteral("sent nothing for 1 ")))
            << recorder->messages[0].text.toStdString();
        EXPECT_FALSE(recorder->messages[0].text.contains(QStringLiteral("Did not receive a reply")));
    }
}

// "Cancel" while the stored queries are still being read closes the wizard at once
// and nothing is reported afterwards.
TEST_F(DownloadWizardsTest, CancelWhileTheStoredQueriesAreReadReportsNothing)
{
    test::SilentRelay relay(clusterSocket());
    ASSERT_TRUE(relay.isListening());
    writeRemoteSettings(PostgresEnvironment::instance()->database(), relay.port(), 60);
    relay.silenceWhenSeen("ProductActions");
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    bool cancelled = false;
    const TPoller poller = cancelWhen(dlg, [&] { return relay.isSilent(); }, cancelled);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 20000);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // What the service still answers, late, goes nowhere.
    relay.setSilent(false);
    QTest::qWait(300);
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
}

// "Cancel" while the wizard's own connection is still being made (the path answers
// nothing, so only the connect time-out would end it): the wizard closes at once,
// and the connect, whenever it ends, reports nothing.
TEST_F(DownloadWizardsTest, CancelWhileConnectingReportsNothing)
{
    test::SilentRelay relay(clusterSocket());
    ASSERT_TRUE(relay.isListening());
    writeRemoteSettings(PostgresEnvironment::instance()->database(), relay.port(), 60);
    relay.setSilent(true);
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    bool cancelled = false;
    const TPoller poller = cancelWhen(dlg, [&] { return relay.openConnections() > 0 && dlg.isVisible(); }, cancelled);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(cancelled, 10000);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The connect has ended once its socket is closed: at the cancel, or past the
    // connect time-out of 15 seconds at the latest. What it hands back is then queued.
    QTRY_VERIFY_WITH_TIMEOUT(relay.openConnections() == 0, 20000);
    QTest::qWait(300);
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
}

// Every connection logs in and then hears nothing more, as behind a pooler with no
// free server or with a backend hung after the login: a wizard's load and the
// first-run materials download end with the connect message once the connect
// time-out (lowered here with the read time-out) has passed.
TEST_F(DownloadWizardsTest, AConnectionSilentAfterItsLoginEndsTheLoadWithTheConnectMessage)
{
    test::SilentRelay relay(clusterSocket());
    ASSERT_TRUE(relay.isListening());
    writeRemoteSettings(PostgresEnvironment::instance()->database(), relay.port(), 1);
    relay.silenceEachAfterLogin(true);
    const QString expected = TdmMain::ConnectFailedText(remotesql::connectTimeoutText(1));
    {
        test::ScopedUserInterfaceRecorder recorder;
        TUpdateColorChartsDlg dlg(nullptr, *charts);
        load(dlg);
        QTRY_VERIFY(!dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        ASSERT_EQ(recorder->messages.size(), 1u);
        EXPECT_EQ(recorder->messages[0].text, expected);
        EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtError);
    }
    const int wizardConnects = relay.silencedAfterLogin();
    EXPECT_GE(wizardConnects, 1);
    {
        module->cdsIndustries.Close();
        const QString cache = dataPath + TdmMain::cacheFileName;
        QFile::remove(cache);
        test::ScopedUserInterfaceRecorder recorder;
        recorder->answers.push_back(mrYes);
        test::FakePictureHost host;
        QWidget owner;
        auto *window = new TtoolWndColor(&owner, host, dataPath);
        window->ReloadMaterials();
        ASSERT_EQ(recorder->messages.size(), 2u);
        EXPECT_EQ(recorder->messages[0].text, LoadStr(1005));
        EXPECT_EQ(recorder->messages[1].text, expected);
        EXPECT_FALSE(module->cdsIndustries.Active());
        EXPECT_FALSE(QFile::exists(cache));
    }
    EXPECT_GT(relay.silencedAfterLogin(), wizardConnects);
}

// "Cancel" while the wizard's new connection hears nothing after its login: by the
// time the wizard has closed, its connection is closed and the thread that made it
// has ended, so the program may end at once without leaving that thread inside the
// database driver.
TEST_F(DownloadWizardsTest, CancelAfterTheLoginLeavesNoConnectionBehind)
{
    test::SilentRelay relay(clusterSocket());
    ASSERT_TRUE(relay.isListening());
    writeRemoteSettings(PostgresEnvironment::instance()->database(), relay.port(), 60);
    relay.silenceEachAfterLogin(true);
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    bool cancelled = false;
    const TPoller poller = cancelWhen(dlg, [&] { return relay.silencedAfterLogin() > 0; }, cancelled);
    dlg.show();
    // Checked once the wizard's loading has returned from its wait.
    QTRY_VERIFY_WITH_TIMEOUT(cancelled && !dlg.isVisible(), 10000);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(module->updateConnection(), nullptr);
    const QStringList names = QSqlDatabase::connectionNames();
    EXPECT_TRUE(names.filter(QStringLiteral("update-")).isEmpty()) << names.join(' ').toStdString();
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
}

// The service's process stopped (SIGSTOP) while this lives, as a service busy
// elsewhere that answers nothing meanwhile; it goes on (SIGCONT) when this ends.
class TStoppedService
{
public:
    explicit TStoppedService(test::PrivateBus &bus)
    {
        const QDBusReply<uint> pid = bus.client(QStringLiteral("watch")).interface()->servicePid(dbus::serviceName);
        if (pid.isValid() && pid.value() > 0 && ::kill(pid_t(pid.value()), SIGSTOP) == 0)
            m_pid = pid_t(pid.value());
    }
    ~TStoppedService()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }
    TStoppedService(const TStoppedService &) = delete;
    TStoppedService &operator=(const TStoppedService &) = delete;
    bool isStopped() const noexcept { return m_pid > 0; }

private:
    pid_t m_pid = 0;
};

// The service is busy and holds its answer to the wizard's first question (the
// update database's settings; here its process is stopped): each wizard keeps
// running while it waits, and "Cancel" closes it at once, with nothing reported
// when the answer comes later; without Cancel the wait ends at the call time-out
// with the internet message.
TEST_F(DownloadWizardsTest, AWizardWaitingForTheBusyServiceRunsAndCancels)
{
    TClientDataSet textures;
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<TUpdateWizardDlg>()> make;
        bool cancel;
    };
    const auto chartsDlg = [&] { return std::make_unique<TUpdateColorChartsDlg>(nullptr, *charts); };
    const Case cases[] = {
        {"colour charts", chartsDlg, true},
        {"harmonies", [&] { return std::make_unique<TUpdateColorSchemesDlg>(nullptr, *harmonies); }, true},
        {"materials", [] { return std::make_unique<TUpdateMaterialsDlg>(); }, true},
        {"textures", [&] { return std::make_unique<TUpdateTexturesDlg>(nullptr, textures); }, true},
        {"colour charts, no answer within the call time-out", chartsDlg, false},
    };
    // As in the program, where the palette that offers the wizard has its session.
    module->connUCL.Connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedUserInterfaceRecorder recorder;
        module->connUCL.setCallTimeout(c.cancel ? TColorLibConnection::callTimeoutMs : 1000);
        const std::unique_ptr<TUpdateWizardDlg> dlg = c.make();
        std::optional<TStoppedService> stopped(std::in_place, *bus);
        ASSERT_TRUE(stopped->isStopped());
        int waitingTicks = 0;
        bool cancelled = false;
        const TPoller poller([&] {
            if (cancelled || !dlg->isVisible() || !dlg->btnCancel->isEnabled() || !module->updateConnection())
                return;
            // The wizard waits for the service: loading, nothing shown, no error.
            if (dlg->pnlLoading->isVisible() && !dlg->btnNext->isEnabled() && recorder->messages.empty())
                ++waitingTicks;
            if (c.cancel && waitingTicks == 10) {
                cancelled = true;
                QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
            }
        });
        dlg->show();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->isVisible(), 40000);
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_EQ(module->updateConnection(), nullptr);
        if (c.cancel) {
            // Closed by Cancel while the service still held its answer.
            EXPECT_TRUE(cancelled);
            EXPECT_EQ(waitingTicks, 10);
            EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
        } else {
            EXPECT_GT(waitingTicks, 0);
            ASSERT_EQ(recorder->messages.size(), 1u);
            EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtError);
            EXPECT_TRUE(recorder->messages[0].text.startsWith(
                LoadStr(1095) + QStringLiteral("\n\nThe colour-library service did not give the update database's settings: ")))
                << recorder->messages[0].text.toStdString();
            recorder->messages.clear();
        }
        // The late answer goes nowhere, and the service serves the session again.
        stopped.reset();
        module->connUCL.setCallTimeout(TColorLibConnection::callTimeoutMs);
        EXPECT_GT(module->connUCL.GetNextUserID(), 0);
        QTest::qWait(200);
        EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
    }
}

// The first-run materials download while the service holds its answer to the
// settings: the dialog runs while it waits and its Cancel ends the download at
// once, with nothing cached and nothing reported, also when the answer comes later.
TEST_F(DownloadWizardsTest, TheFirstRunDownloadWaitingForTheBusyServiceCancels)
{
    const QString cache = dataPath + TdmMain::cacheFileName;
    module->connUCL.Connect();
    test::ScopedUserInterfaceRecorder recorder;
    recorder->answers.push_back(mrYes);
    test::FakePictureHost host;
    QWidget owner;
    auto *window = new TtoolWndColor(&owner, host, dataPath);
    int waitingTicks = 0;
    bool cancelled = false;
    const TPoller poller([&] {
        auto *dlg = qobject_cast<TDownloadMaterialsDlg *>(QApplication::activeModalWidget());
        if (!dlg || cancelled || !dlg->btnCancel->isEnabled() || !module->updateConnection())
            return;
        if (++waitingTicks == 10) {
            cancelled = true;
            QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
        }
    });
    std::optional<TStoppedService> stopped(std::in_place, *bus);
    ASSERT_TRUE(stopped->isStopped());
    window->ReloadMaterials();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(waitingTicks, 10);
    EXPECT_EQ(module->updateConnection(), nullptr);
    EXPECT_FALSE(module->cdsIndustries.Active());
    EXPECT_FALSE(QFile::exists(cache));
    stopped.reset();
    EXPECT_GT(module->connUCL.GetNextUserID(), 0);
    QTest::qWait(200);
    ASSERT_EQ(recorder->messages.size(), 1u) << recorder->messages.back().text.toStdString();
    EXPECT_EQ(recorder->messages[0].text, LoadStr(1005));
}

// The user ticks while a node's children are read: the tick counts. In the colour
// charts a product elsewhere in the tree; in the harmonies the loading industry
// itself, whose tick reaches every harmony once they are there. "&Next" waits.
TEST_F(DownloadWizardsTest, ATickWhileANodeLoadsCounts)
{
    test::SilentRelay relay(clusterSocket());
    ASSERT_TRUE(relay.isListening());
    writeRemoteSettings(PostgresEnvironment::instance()->database(), relay.port(), 60);
    test::ScopedUserInterfaceRecorder recorder;
    const auto tickWhileLoading = [&](TUpdateDownloadDlg &dlg, QTreeWidgetItem *expand, QTreeWidgetItem *tick) {
        bool ticked = false;
        bool nextWhileLoading = true;
        const TPoller poller([&] {
            if (ticked || !relay.isSilent())
                return;
            ticked = true;
            nextWhileLoading = dlg.btnNext->isEnabled();
            dlg.fcUpdates->setCurrentItem(tick);
            QTest::keyClick(dlg.fcUpdates, Qt::Key_Space);
            relay.setSilent(false);
        });
        // Silent once the companies' query has gone out.
        relay.silenceWhenSeen("CoreLink");
        expand->setExpanded(true);
        EXPECT_TRUE(ticked);
        EXPECT_FALSE(nextWhileLoading);
        EXPECT_TRUE(dlg.btnNext->isEnabled());
    };
    {
        TUpdateColorChartsDlg dlg(nullptr, *charts);
        load(dlg);
        ASSERT_TRUE(dlg.isVisible());
        QTreeWidgetItem *matt = node(dlg.fcUpdates, {"Interior paints", "Acme Paints", "Acme Matt"});
        QTreeWidgetItem *tiles = dlg.fcUpdates->topLevelItem(1);
        tickWhileLoading(dlg, tiles, matt);
        EXPECT_EQ(matt->checkState(0), Qt::Checked);
        EXPECT_EQ(dlg.selection().LeafIDs(), "100");
        EXPECT_EQ(texts(dlg.fcUpdates, tiles), QStringList({"Brightcoat", "Claystone"}));
    }
    {
        TUpdateColorSchemesDlg dlg(nullptr, *harmonies);
        load(dlg);
        ASSERT_TRUE(dlg.isVisible());
        QTreeWidgetItem *paints = dlg.fcUpdates->topLevelItem(0);
        tickWhileLoading(dlg, paints, paints);
        EXPECT_EQ(paints->checkState(0), Qt::Checked);
        EXPECT_EQ(dlg.selection().size(), 3);
        EXPECT_EQ(dlg.lblSize->text(), "3.8KB");
    }
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
}

// While another writer holds the colour library, the service's write of the download
// waits for it; a Cancel meanwhile ends the download as it ends its read: nothing is
// written, no failure is reported, and the wizard is back on its first page.
TEST_F(DownloadWizardsTest, ACancelWhileAnotherWriterHoldsTheLibraryWritesNothing)
{
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    ASSERT_TRUE(dlg.isVisible());
    node(dlg.fcUpdates, {"Interior paints", "Acme Paints", "Acme Matt"})->setCheckState(0, Qt::Checked);

    const QString lockName = QStringLiteral("local-writer");
    {
        QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        lock.setDatabaseName(serviceDatabase());
        ASSERT_TRUE(lock.open());
        QSqlQuery begin(lock);
        ASSERT_TRUE(begin.exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    // The three colours are read at once; some polls later the service waits to write.
    int polls = 0;
    bool cancelled = false;
    const TPoller poller([&] {
        auto *wait = qobject_cast<TUpdateWaitDlg *>(QApplication::activeModalWidget());
        if (cancelled || !wait || ++polls < 30)
            return;
        cancelled = true;
        QTest::mouseClick(wait->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    QSqlQuery(QSqlDatabase::database(lockName)).exec(QStringLiteral("COMMIT"));
    QSqlDatabase::removeDatabase(lockName);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsUpdates);
    EXPECT_TRUE(localColors(1000).isEmpty());
}

// A product under a category the local table refuses (its name is longer than the
// local column): nothing is written, and the done page says so and why instead of
// "up to date".
TEST_F(DownloadWizardsTest, ADownloadThatWroteNothingSaysWhatWasSkipped)
{
    remoteSql("INSERT INTO CoreCats (CategoryID, Category, HasSphere, Downloadable) "
              "VALUES (77, repeat('Endless ', 1310720), 0, 1); "
              "INSERT INTO CoreLink (CategoryID, CompanyID) VALUES (77, 12);");
    struct TRemove
    {
        ~TRemove() { remoteSql("DELETE FROM CoreLink WHERE CategoryID = 77; DELETE FROM CoreCats WHERE CategoryID = 77;"); }
    } remove;
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    ASSERT_TRUE(dlg.isVisible());
    const QString cut = QStringLiteral("Endless ").repeated(7).left(50);
    node(dlg.fcUpdates, {cut, "Claystone", "Claystone Floor"})->setCheckState(0, Qt::Checked);
    QTest::mouseClick(dlg.btnNext, Qt::LeftButton);
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
    EXPECT_EQ(dlg.pgMain->currentWidget(), dlg.tsDone);
    EXPECT_EQ(dlg.lblDone->text(),
              QStringLiteral("Nothing was downloaded:\nCategory 77 \"Endless Endless Endless Endless Endless\u2026\" "
                             "and everything under it was not downloaded: its Category is longer than the 50 "
                             "characters the local database keeps."));
    EXPECT_EQ(localCount(QStringLiteral("pvCategories")), 0);
    EXPECT_TRUE(localColors(1200).isEmpty());
}

// Ids the service cannot be asked for (negative, beyond 2147483647, fractions) are
// not offered, so no choice ends in the service refusing the lists.
TEST_F(DownloadWizardsTest, IdsTheServiceCannotTakeAreNotOffered)
{
    remoteSql("INSERT INTO CoreCats (CategoryID, Category, HasSphere, Downloadable) VALUES (-5, 'Negative', 0, 1); "
              "INSERT INTO ResCompanies (CompanyID, CompanyName) VALUES (-7, 'Minus Paints'); "
              "INSERT INTO CoreLink (CategoryID, CompanyID) VALUES (1, -7);");
    struct TRemove
    {
        ~TRemove()
        {
            remoteSql("DELETE FROM CoreLink WHERE CompanyID = -7; DELETE FROM ResCompanies WHERE CompanyID = -7; "
                      "DELETE FROM CoreCats WHERE CategoryID = -5;");
        }
    } remove;
    test::ScopedUserInterfaceRecorder recorder;
    TUpdateColorChartsDlg dlg(nullptr, *charts);
    load(dlg);
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(texts(dlg.fcUpdates), QStringList({"Interior paints", "Tiles"}));
    EXPECT_FALSE(texts(dlg.fcUpdates, node(dlg.fcUpdates, {"Interior paints"})).contains("Minus Paints"));
    EXPECT_TRUE(recorder->messages.empty()) << recorder->messages[0].text.toStdString();
}

TEST(DownloadCatalog, OnlyIdsTheServiceTakesCanBeAskedFor)
{
    struct Case
    {
        QVariant value;
        std::optional<qint32> id;
    };
    const Case cases[] = {
        {QVariant(), std::nullopt},
        {QVariant(QMetaType::fromType<int>()), std::nullopt}, // a null integer
        {0, 0},
        {42, 42},
        {2147483647, 2147483647},
        {qlonglong(2147483648LL), std::nullopt},
        {qlonglong(3000000000LL), std::nullopt},
        {-1, std::nullopt},
        {-2147483647 - 1, std::nullopt},
        {1.5, std::nullopt},
        {QStringLiteral("12"), 12},
        {QStringLiteral("12,13"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(TDownloadCatalog::askableId(c.value), c.id);
    }
}

TEST(DownloadCatalog, HarmoniesAreOfferedWhenMissingOrChangedOnALaterDay)
{
    const QDateTime morning(QDate(2024, 4, 1), QTime(8, 0));
    const std::map<qint32, QDateTime> local{{1, morning}, {2, morning}, {3, morning}, {4, QDateTime()}, {5, morning}};
    const std::vector<TCatalogRow> remote{
        {1, QStringLiteral("same day, later hour"), QDateTime(QDate(2024, 4, 1), QTime(23, 0))},
        {2, QStringLiteral("next day"), QDateTime(QDate(2024, 4, 2), QTime(0, 5))},
        {3, QStringLiteral("no remote date"), QDateTime()},
        {4, QStringLiteral("no local date"), morning},
        {5, QStringLiteral("older"), QDateTime(QDate(2024, 3, 1), QTime(8, 0))},
        {6, QStringLiteral("not local"), QDateTime()},
    };
    QStringList offered;
    for (const TCatalogRow &row : TDownloadCatalog::Offered(remote, local))
        offered << row.text;
    EXPECT_EQ(offered, QStringList({"next day", "no local date", "not local"}));
}

} // namespace
