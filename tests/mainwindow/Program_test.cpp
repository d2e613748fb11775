#include "DocumentFixture.h"
#include "JpegCodec.h"
#include "Program.h"
#include "TempHomeTest.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <csignal>

namespace {

// The real program, started as a user would, with this test's own HOME and XDG folders.
class ProgramTest : public tw::test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // No welcome dialog and no tip: nobody is there to close them.
        QDir().mkpath(configFolder());
        QFile ini(settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nShowWelcomeScreen=0\nShowTips=0\nCalibrator=0\n");
    }

    void TearDown() override
    {
        for (QProcess *p : m_started) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
        TempHomeTest::TearDown();
    }

    static QString program() { return QStringLiteral(TW_BIN_DIR "/qorhuevant"); }
    static QString configFolder() { return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tintwise"); }
    static QString settingsFile() { return configFolder() + QStringLiteral("/QOR Huevant.2.ini"); }
    static QString socketFile()
    {
        return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/qorhuevant/qorhuevant.socket");
    }

    QProcess *start(const QStringList &arguments, const QString &workingFolder = QString(),
                    bool withScreen = true)
    {
        auto *p = new QProcess;
        m_started.push_back(p);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto i = m_environment.cbegin(); i != m_environment.cend(); ++i)
            env.insert(i.key(), i.value());
        if (withScreen) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        p->setProcessEnvironment(env);
        if (!workingFolder.isEmpty())
            p->setWorkingDirectory(workingFolder);
        p->start(program(), arguments);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // The first copy listens once its socket exists.
    QProcess *startFirst(const QStringList &arguments = {}, const QString &workingFolder = QString())
    {
        QProcess *first = start(arguments, workingFolder);
        for (int i = 0; i < 600 && !QFileInfo::exists(socketFile()); ++i)
            QTest::qWait(50);
        EXPECT_TRUE(QFileInfo::exists(socketFile()));
        return first;
    }

    static void expectCleanExit(QProcess *p)
    {
        ASSERT_TRUE(p->waitForFinished(30000)) << p->readAllStandardError().toStdString();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }

    QString writeJpeg(const QString &folder, const QString &name)
    {
        QDir().mkpath(folder);
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QFile f(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tw::document::encodeJpeg(image, 90));
        return f.fileName();
    }

    static void addSettings(const QByteArray &lines)
    {
        QFile ini(settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(lines);
    }

    // A `size` x `size` picture with `count` coloured areas covering most of it.
    QString writeColouredDocument(const QString &name, int size, int count)
    {
        tw::test::Fixture document;
        document.jpeg = tw::test::fixtureJpeg(size, size);
        for (int i = 0; i < count; ++i) {
            tw::test::FixtureChannel channel;
            channel.name = "Wall " + QByteArray::number(i);
            channel.color = 0x003070C0u + std::uint32_t(i % 64);
            const int inset = i % 16;
            channel.rects.push_back({inset, inset, size - inset, size - inset});
            document.channels.push_back(std::move(channel));
        }
        const QString path = tempPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tw::test::buildDocument(document));
        return path;
    }

    // SIGTERM, then the exit within `boundMs`; the standard error of the whole run.
    static QByteArray terminate(QProcess *p, int boundMs)
    {
        ::kill(pid_t(p->processId()), SIGTERM);
        QElapsedTimer since;
        since.start();
        EXPECT_TRUE(p->waitForFinished(boundMs)) << "still running " << since.elapsed() << " ms after SIGTERM";
        return p->readAllStandardError();
    }

    // The program's reads of `path` come slowly, a few kilobytes each `ms` (storage that
    // hardly answers); the answer is the file that appears at the first of them.
    QString readSlowly(const QString &path, int ms)
    {
        const QString started = tempPath(QStringLiteral("slow-read-started"));
        m_environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TW_SLOW_READS));
        m_environment.insert(QStringLiteral("TW_SLOW_READ_FILE"), path);
        m_environment.insert(QStringLiteral("TW_SLOW_READ_MS"), QString::number(ms));
        m_environment.insert(QStringLiteral("TW_SLOW_READ_STARTED"), started);
        return started;
    }

    // The program's opens of `path` fail with EIO, or its reads of it do, while the file
    // this answers exists (a failing disk that the test makes recover by removing it).
    QString failReads(const QString &path, bool opens)
    {
        const QString failing = tempPath(QStringLiteral("disk-failing"));
        QFile flag(failing);
        EXPECT_TRUE(flag.open(QIODevice::WriteOnly));
        m_environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TW_SLOW_READS));
        m_environment.insert(QStringLiteral("TW_FAIL_FILE"), path);
        m_environment.insert(QStringLiteral("TW_FAIL_MODE"), opens ? QStringLiteral("open") : QStringLiteral("read"));
        m_environment.insert(QStringLiteral("TW_FAIL_WHILE"), failing);
        return failing;
    }

    static bool waitForFile(const QString &path)
    {
        for (int i = 0; i < 600 && !QFileInfo::exists(path); ++i)
            QTest::qWait(50);
        return QFileInfo::exists(path);
    }

    std::vector<QProcess *> m_started;
    QHash<QString, QString> m_environment;
};

TEST_F(ProgramTest, LaterLaunchesHandTheirFilesOverInOrderAndEndAtOnce)
{
    const QString pictures = tempPath(QStringLiteral("pictures"));
    const QString a = writeJpeg(pictures, QStringLiteral("a.jpg"));
    const QString b = writeJpeg(pictures, QStringLiteral("b b.jpg"));
    const QString c = writeJpeg(pictures, QStringLiteral("c.jpg"));
    const QString elsewhere = tempPath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);

    // The first copy opens its own argument first, as a file URL here.
    QProcess *first = startFirst({QStringLiteral("file://") + c}, elsewhere);
    // Relative to each later launch's own folder, not to the first copy's.
    QProcess *later1 = start({QStringLiteral("../pictures/a.jpg")}, elsewhere);
    expectCleanExit(later1);
    QProcess *later2 = start({QStringLiteral("b b.jpg")}, pictures);
    expectCleanExit(later2);
    QProcess *plain = start({}, elsewhere);
    expectCleanExit(plain);
    EXPECT_EQ(first->state(), QProcess::Running);

    // The termination request queues behind the hand-overs, so both are open by then.
    ::kill(pid_t(first->processId()), SIGTERM);
    expectCleanExit(first);

    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("RecentFiles/File0")).toString(), b);
    EXPECT_EQ(settings.value(QStringLiteral("RecentFiles/File1")).toString(), a);
    EXPECT_EQ(settings.value(QStringLiteral("RecentFiles/File2")).toString(), c);
    EXPECT_FALSE(settings.contains(QStringLiteral("RecentFiles/File3")));
}

// The desktop's list of recent files, shared with every other program: a photo opened at
// start and one handed over by a later launch reach an ordinary list by the time the
// program has ended; a list with an element of 100,000 attributes (1.5 MB, under the size
// bound) is left exactly as it was, and neither holds up the opens.
TEST_F(ProgramTest, OpenedPhotosReachTheDesktopsRecentListUnlessItIsMadeToBeSlow)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
                            "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                            "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
                            "  <bookmark href=\"file:///home/ann/notes.txt\" added=\"2026-01-02T10:00:00Z\"";
    const QByteArray tail = " modified=\"2026-01-02T10:00:00Z\" visited=\"2026-01-02T10:00:00Z\"/>\n</xbel>\n";
    QByteArray attributes;
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
    const QString pictures = tempPath(QStringLiteral("pictures"));
    const QString a = writeJpeg(pictures, QStringLiteral("a.jpg"));
    const QString b = writeJpeg(pictures, QStringLiteral("b.jpg"));
    const QString list = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/recently-used.xbel");
    for (const bool crafted : {false, true}) {
        SCOPED_TRACE(crafted ? "crafted list" : "ordinary list");
        const QByteArray before = head + (crafted ? attributes : QByteArray()) + tail;
        QDir().mkpath(QFileInfo(list).absolutePath());
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(before);
        file.close();

        QProcess *first = startFirst({a});
        expectCleanExit(start({b}));
        ::kill(pid_t(first->processId()), SIGTERM);
        expectCleanExit(first);

        QSettings settings(settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("RecentFiles/File0")).toString(), b);
        EXPECT_EQ(settings.value(QStringLiteral("RecentFiles/File1")).toString(), a);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        file.close();
        if (crafted) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(after.contains("notes.txt"));
            for (const QString &photo : {a, b})
                EXPECT_TRUE(after.contains("href=\"" + QUrl::fromLocalFile(photo).toEncoded() + '"'))
                    << photo.toStdString();
            EXPECT_EQ(after.count("name=\"qorhuevant\""), 2);
        }
    }
}

TEST_F(ProgramTest, TerminationSavesTheOptionsAndTheWindowPosition)
{
    QProcess *first = startFirst();
    ::kill(pid_t(first->processId()), SIGTERM);
    expectCleanExit(first);

    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("ShowTips")).toString(), QStringLiteral("0"));
    EXPECT_TRUE(settings.contains(QStringLiteral("LastSaveFolder")));
    EXPECT_EQ(settings.value(QStringLiteral("MainWindowPosition")).toByteArray().size(), 20);
    // The tool windows wrote their keys on the way out.
    EXPECT_EQ(settings.value(QStringLiteral("HistoryTools/DisplayMode")).toString(), QStringLiteral("3"));
    EXPECT_FALSE(QFileInfo::exists(socketFile()));

    // The lock went with the first copy: the next start is a first copy again.
    QProcess *again = startFirst();
    ::kill(pid_t(again->processId()), SIGINT);
    expectCleanExit(again);
}

TEST_F(ProgramTest, TerminationDoesNotWaitForAnOpenMessageBox)
{
    // The missing picture leaves an error box open that nobody will answer.
    QProcess *first = start({tempPath(QStringLiteral("missing.jpg"))});
    for (int i = 0; i < 600 && !QFileInfo::exists(socketFile()); ++i)
        QTest::qWait(50);
    QTest::qWait(300);
    ::kill(pid_t(first->processId()), SIGTERM);
    expectCleanExit(first);
    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("MainWindowPosition")).toByteArray().size(), 20);
}

// The end is read between the steps of long work: a document whose colours take long to
// apply on opening does not hold the program past the request, and the settings are
// saved on the way out as on any other end.
TEST_F(ProgramTest, TerminationEndsLongWorkOnTheGuiThreadBetweenItsSteps)
{
    addSettings("ApplyOnOpen=1\n");
    const QString path = writeColouredDocument(QStringLiteral("busy.qor"), 900, 400);
    QProcess *first = startFirst({path});
    // The window's start opens the document and applies each area's colour in turn,
    // some seconds of work.
    QTest::qWait(2000);
    ASSERT_EQ(first->state(), QProcess::Running);
    const QByteArray errors = terminate(first, 5000);
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0) << errors.toStdString();
    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("MainWindowPosition")).toByteArray().size(), 20);
    EXPECT_EQ(settings.value(QStringLiteral("RecentFiles/File0")).toString(), path);
}

// A photograph on storage that hardly answers, named on the command line: reading it
// takes longer than the end's fallback allows (a megabyte at 4 KB a tenth of a second).
// SIGTERM while it is read ends the program at once and cleanly, the settings and the
// window's place saved; the open is dropped.
TEST_F(ProgramTest, TerminationWhileAPhotographIsSlowToOpenEndsAtOnceWithTheSettingsSaved)
{
    const QString path = tempPath(QStringLiteral("slow.jpg"));
    // Decoders stop at the end of the picture; what follows it only takes reading.
    tw::test::writeFile(path, tw::test::fixtureJpeg(64, 48) + QByteArray(1 << 20, '\0'));
    const QString reading = readSlowly(path, 100);
    QProcess *first = startFirst({path});
    ASSERT_TRUE(waitForFile(reading));
    ASSERT_EQ(first->state(), QProcess::Running);
    const QByteArray errors = terminate(first, 8000);
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains("did not end")) << errors.toStdString();
    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("MainWindowPosition")).toByteArray().size(), 20);
    EXPECT_FALSE(settings.contains(QStringLiteral("RecentFiles/File0")));
}

// The desktop's list of recent files on storage that hardly answers: its update, away
// from the GUI thread, is not waited for past a bound at the end, and the program's own
// settings are written whatever becomes of it.
TEST_F(ProgramTest, TheEndDoesNotWaitLongForASlowDesktopRecentList)
{
    const QString list = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/recently-used.xbel");
    QDir().mkpath(QFileInfo(list).absolutePath());
    const QByteArray before = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n<!-- "
        + QByteArray(400 << 10, 'x') + " -->\n</xbel>\n";
    tw::test::writeFile(list, before);
    const QString photo = writeJpeg(tempPath(QStringLiteral("pictures")), QStringLiteral("a.jpg"));
    const QString reading = readSlowly(list, 200); // 100 reads of 4 KB: 20 s
    QProcess *first = startFirst({photo});
    ASSERT_TRUE(waitForFile(reading));
    const QByteArray errors = terminate(first, 10000);
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0) << errors.toStdString();
    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("MainWindowPosition")).toByteArray().size(), 20);
    EXPECT_EQ(settings.value(QStringLiteral("RecentFiles/File0")).toString(), photo);
    // The list was not replaced by a part of itself.
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// A modal dialog up (the question whether to apply the stored colours): the end does not
// wait for an answer.
TEST_F(ProgramTest, TerminationEndsTheProgramUnderAModalDialog)
{
    addSettings("ApplyOnOpen=-1\n");
    const QString path = writeColouredDocument(QStringLiteral("ask.qor"), 64, 3);
    QProcess *first = startFirst({path});
    QTest::qWait(1500);
    const QByteArray errors = terminate(first, 10000);
    EXPECT_EQ(first->exitCode(), 0) << errors.toStdString();
}

// A layout that cannot be written at the end is reported on standard error; no message
// box holds the exit.
TEST_F(ProgramTest, ALayoutThatCannotBeWrittenAtTheEndIsReportedAndTheProgramEnds)
{
    // A file where the layouts' folder would be.
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tintwise/QORHuevant");
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QProcess *first = startFirst();
    QTest::qWait(1500);
    const QByteArray errors = terminate(first, 10000);
    EXPECT_EQ(first->exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(errors.contains("Cannot write the layout file")) << errors.toStdString();
    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("MainWindowPosition")).toByteArray().size(), 20);
}

// The settings file fails every open, or every read, with EIO while the program starts,
// and reads again a moment after its window shows (a flaky mount, a network home): the
// user is told which file and why, the program runs on its defaults, and at its normal
// end the file is still the user's, byte for byte.
TEST_F(ProgramTest, SettingsThatCouldNotBeReadAtTheStartAreLeftAsTheyWere)
{
    addSettings("CreateBackupFile=1\nUndoLimit=123\nMaxHistoryColors=7\n"
                "[RecentFiles]\nFile0=/home/ann/room.qor\nFile1=/home/ann/hall.qor\n");
    QFile in(settingsFile());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray before = in.readAll();
    in.close();

    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opens fail" : "reads fail");
        const QString failing = failReads(settingsFile(), opens);

        QProcess *p = startFirst();
        QByteArray errors;
        for (int i = 0; i < 200 && !errors.contains("could not be read"); ++i) {
            QTest::qWait(50);
            errors += p->readAllStandardError();
        }
        QTest::qWait(200);
        ASSERT_TRUE(QFile::remove(failing));
        QTest::qWait(200);
        ::kill(pid_t(p->processId()), SIGTERM);
        expectCleanExit(p);
        errors += p->readAllStandardError();

        EXPECT_TRUE(errors.contains(QFile::encodeName(settingsFile()))) << errors.toStdString();
        EXPECT_TRUE(errors.contains("Input/output error")) << errors.toStdString();
        EXPECT_EQ(errors.count("could not be read"), 1) << errors.toStdString();
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), before);
        in.close();
    }
}

TEST_F(ProgramTest, StartingWithoutAScreenSaysSoAndStops)
{
    QProcess *p = start({}, QString(), false);
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_TRUE(p->readAllStandardError().contains("no display to open the window on"));
}

// The fallback: a GUI thread held where it reads no event (a blocking call, a loop that
// does not look) is not waited for past the bound; the process ends by itself and says so.
TEST(TerminationSignalsDeathTest, AGuiThreadThatNeverTakesTheRequestIsNotWaitedFor)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TTerminationSignals termination;
            ::raise(SIGTERM);
            QThread::sleep(60);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "busy for 5 seconds after the request to end");
}

} // namespace
