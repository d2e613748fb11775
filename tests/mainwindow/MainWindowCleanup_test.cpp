/*
 * Tests the status-bar cleanup mark against the real colour-library service on a private session
 * bus. For each case, a first connection starts the service so its database exists, sqlite3 then
 * rewrites the last cleanup date to the case's age, and a freshly built main window's start-up
 * must set or leave empty the mark's picture and tooltip. The window is destroyed after each case
 * so the next one runs start-up again.
 */
#include "MainWindowFixture.h"
#include "ColorLibConnection.h"
#include "PrivateBus.h"
#include "UserInterfaceRecorder.h"
#include "WallClock.h"
#include "dmMain.h"
#include "frmImage.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {

class MainWindowCleanupTest : public MainWindowFixture
{
protected:
    // The sqlite3 step rewrites this file, so it must be where the service keeps its database.
    static QString serviceDatabase()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Tintwise/QORUCLSrvr/QORUCL.db");
    }

    tw::test::ScopedUserInterfaceRecorder ui;
};

// The start-up asks the real service, which reads the last cleanup from its database.
TEST_F(MainWindowCleanupTest, StartUpMarksTheStatusBarWhenTheLastCleanupIsOverThirtyDaysOld)
{
    struct Case
    {
        const char *name;
        qint64 ageSeconds;
        bool marked;
    };
    // The ages straddle the 30-day limit: 31 days is 2678400 seconds and must be marked; 30 days
    // less a minute is 2591940 seconds and must not be.
    const Case cases[] = {
        {"31 days", 31LL * 24 * 3600, true},
        {"30 days less a minute", 30LL * 24 * 3600 - 60, false},
    };
    // The colour window's data module talks to the session bus: the private one here.
    // Qt keeps a process's session connection, so both cases share one bus.
    tw::test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Kept so the real session bus address is put back after both cases.
    const QByteArray previousBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The first call starts the service, which creates its database.
            tw::TColorLibConnection first(bus.client(QStringLiteral("prepare")));
            // Scoped, so this connection is closed before sqlite3 rewrites the table.
            ASSERT_EQ(first.NeedCleanup(), 1);
        }
        const QString when = tw::formatStoredWallClock(QDateTime::currentDateTime().addSecs(-c.ageSeconds));
        // Emptying the table first leaves the inserted row as the only cleanup date;
        // QProcess::execute returns the tool's exit code.
        ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                    {serviceDatabase(), QStringLiteral("DELETE FROM CleanupHistory; INSERT INTO "
                                                                       "CleanupHistory (LastCleanupDate) VALUES ('%1');")
                                                            .arg(when)}),
                  0);
        TfrmImage &w = makeMainWindow();
        const QLabel *mark = w.findChild<QLabel *>(QStringLiteral("sbPnlNeedCleanup"));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(!mark->pixmap().isNull(), c.marked);
        EXPECT_EQ(mark->toolTip(), c.marked ? QStringLiteral("Item requiring your attention: last database cleanup "
                                                             "operation took place more than 30 days ago.")
                                            : QString());
        ASSERT_NE(dmMain, nullptr);
        // Start-up must not leave the main data module connected to the service.
        EXPECT_FALSE(dmMain->connUCL.Connected());
        window.reset();
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", previousBus);
}

} // namespace
