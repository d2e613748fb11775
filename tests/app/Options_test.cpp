/*
 * Tests for TOptions and its dialog. A TOptions loads its values from the settings store when
 * built and saves them when destroyed. Each test runs in a temporary home, where the store is an
 * ini file under the config location. The tests cover the defaults, the round trip, damaged or
 * unreadable files, the 20-byte window position, the five-entry recent file list, and TOptionsDlg.
 * For the dialog they cover showing values, validating every field before assigning any, mapping
 * choices back, the albums folder dialog, help pages and tab layout.
 */
#include "Options.h"

#include "FileNotices.h"
#include "Help.h"
#include "OptionsDlg.h"
#include "Registry.h"
#include "TempHomeTest.h"
#include "UnreadFiles.h"
#include "UserInterfaceRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <iterator>

namespace {

class OptionsTest : public tw::test::TempHomeTest
{
protected:
    // The file in which the settings for FRegistryKey end up, under the temporary home's config
    // folder.
    QString iniPath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Tintwise/QOR Huevant.2.ini");
    }
    // The parent folders are created first, because a fresh home does not have them.
    void writeIni(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(iniPath()).absolutePath());
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Returns empty when the file cannot be opened, so the contains checks simply fail.
    QByteArray readIni()
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(OptionsTest, DefaultsWithoutSettings)
{
    const TOptions o;
    EXPECT_EQ(o.FRegistryKey, QStringLiteral("Software\\Tintwise\\QOR Huevant.2"));
    EXPECT_TRUE(o.ShowWelcomeScreen);
    // The default colour is checked as the plain integer the settings store holds.
    EXPECT_EQ(o.LastColor, 12632256);
    EXPECT_TRUE(o.AutoApply);
    EXPECT_TRUE(o.EnablePIM);
    EXPECT_TRUE(o.ShowTips);
    EXPECT_FALSE(o.ShowAlbums);
    EXPECT_EQ(o.Calibrator, 1);
    EXPECT_EQ(o.MaxHistoryColors, 32);
    EXPECT_EQ(o.AlbumsFolder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    EXPECT_FALSE(o.UndoAfterSave);
    EXPECT_FALSE(o.CreateBackupFile);
    // 32767 is also the value reached through TOptions::MaxLimit when the file cannot be read.
    EXPECT_EQ(o.UndoLimit, 32767);
    EXPECT_FALSE(o.ShowAreaLabels);
    EXPECT_FALSE(o.ShowAreaBounds);
    EXPECT_TRUE(o.FirstTimeRun);
    EXPECT_TRUE(o.Tutorials.endsWith(QStringLiteral("Tutorials/index.htm")));
    EXPECT_EQ(o.MainWindowPosition, TMainWindowPosition{});
    EXPECT_EQ(o.LastSaveFolder,
              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/QOR Zonepics"));
    // -1 is the default for ApplyOnOpen; the dialog tests map 0 and 1 to combo choices.
    EXPECT_EQ(o.ApplyOnOpen, -1);
    EXPECT_TRUE(o.RecentFiles().isEmpty());
}

// The inner scope ends the object's life so that its destructor writes the file before it is read.
TEST_F(OptionsTest, SaveWritesEveryValueAndLoadReadsItBack)
{
    {
        TOptions o;
        o.ShowWelcomeScreen = false;
        o.AutoApply = false;
        o.EnablePIM = false;
        o.ShowTips = false;
        o.ShowAlbums = true;
        o.Calibrator = 2;
        o.MaxHistoryColors = 7;
        o.AlbumsFolder = QStringLiteral("/data/albums, mine");
        o.UndoAfterSave = true;
        o.CreateBackupFile = true;
        o.UndoLimit = 99;
        o.ShowAreaLabels = true;
        o.LastSaveFolder = QStringLiteral("/data/saved");
        o.ApplyOnOpen = 0;
        o.MainWindowPosition = {10, -20, 800, 600, TMainWindowPosition::Maximized};
    } // the destructor saves
    const QByteArray ini = readIni();
    // FirstTimeRun=0 and LastColor are written even though this test never set them, so the save
    // writes every value, defaults included, and marks the first run as over.
    for (const char *line : {"ShowWelcomeScreen=0", "FirstTimeRun=0", "ShowAlbums=1", "Calibrator=2",
                             "UndoLimit=99", "ApplyOnOpen=0", "LastColor=12632256"})
        EXPECT_TRUE(ini.contains(line)) << line << "\n" << ini.constData();
    EXPECT_FALSE(ini.contains("Tutorials")); // read only, never written

    // A second TOptions reads back what the first one saved.
    const TOptions o;
    EXPECT_FALSE(o.ShowWelcomeScreen);
    EXPECT_FALSE(o.AutoApply);
    EXPECT_FALSE(o.EnablePIM);
    EXPECT_FALSE(o.ShowTips);
    EXPECT_TRUE(o.ShowAlbums);
    EXPECT_EQ(o.Calibrator, 2);
    EXPECT_EQ(o.MaxHistoryColors, 7);
    EXPECT_EQ(o.AlbumsFolder, QStringLiteral("/data/albums, mine"));
    EXPECT_TRUE(o.UndoAfterSave);
    EXPECT_TRUE(o.CreateBackupFile);
    EXPECT_EQ(o.UndoLimit, 99);
    EXPECT_TRUE(o.ShowAreaLabels);
    EXPECT_FALSE(o.FirstTimeRun);
    EXPECT_EQ(o.LastSaveFolder, QStringLiteral("/data/saved"));
    EXPECT_EQ(o.ApplyOnOpen, 0);
    EXPECT_EQ(o.MainWindowPosition, (TMainWindowPosition{10, -20, 800, 600, TMainWindowPosition::Maximized}));
}

// A settings file that cannot be read: the program runs on the defaults, the user is
// told in a box once the window is up, and the options written at the end go nowhere.
TEST_F(OptionsTest, SettingsThatCannotBeReadAreToldAndNotWrittenOver)
{
    // The notice handler is cleared for the test and the previous one is restored at the end, so
    // other tests keep their handling.
    const tw::TNoticeHandler previous = tw::setNoticeHandler({});
    InstallFileNotices();
    // The file as a user's disk might present it: a folder where it should be.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    tw::test::ScopedUserInterfaceRecorder ui;
    {
        TOptions o;
        EXPECT_EQ(o.UndoLimit, TOptions::MaxLimit);
        EXPECT_FALSE(o.CreateBackupFile);
        EXPECT_TRUE(o.RecentFiles().isEmpty());
        // Nothing shown before the window is up.
        QCoreApplication::processEvents();
        EXPECT_TRUE(ui->messages.empty());
        // The warning appears only when pending notices are shown; it names the file in native
        // separators and comes exactly once.
        ShowPendingFileNotices();
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages.front().type, TMsgDlgType::mtWarning);
        EXPECT_TRUE(ui->messages.front().text.contains(QDir::toNativeSeparators(iniPath())))
            << ui->messages.front().text.toStdString();
        o.UndoLimit = 12;
        o.AddRecentFile(tempPath(QStringLiteral("a.qor")));
        // Saving here, and again in the destructor, must leave the folder untouched and empty and
        // must add no second message.
        o.Save();
    }
    EXPECT_TRUE(QFileInfo(iniPath()).isDir());
    EXPECT_TRUE(QDir(iniPath()).isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->messages.size(), 1u);
    tw::setNoticeHandler(previous);
}

TEST_F(OptionsTest, WindowPositionIsTwentyLittleEndianBytes)
{
    // Five 32-bit values in field order, each little-endian: 0x01020304 is stored as 04 03 02 01
    // and -1 as ff ff ff ff.
    const TMainWindowPosition p{1, 2, 0x01020304, -1, 2};
    const QByteArray bytes = p.toBytes();
    ASSERT_EQ(bytes.size(), 20);
    EXPECT_EQ(bytes.toHex(), QByteArray("01000000" "02000000" "04030201" "ffffffff" "02000000"));
    EXPECT_EQ(TMainWindowPosition::fromBytes(bytes), p);
    // fromBytes accepts exactly 20 bytes; both 21 and 19 give nullopt.
    EXPECT_EQ(TMainWindowPosition::fromBytes(bytes + "x"), std::nullopt);
    EXPECT_EQ(TMainWindowPosition::fromBytes(bytes.left(19)), std::nullopt);
}

TEST_F(OptionsTest, DamagedValuesKeepTheirDefaultsAndLoadingGoesOn)
{
    // Each bad value falls back to its own default on its own: "maybe" is not a bool, 0 is below
    // and 40000 is above the 1..32767 range, 9 is not a calibrator choice, and the position is not
    // 20 bytes. The keys after the bad position are still read.
    writeIni("[General]\n"
             "ShowWelcomeScreen=maybe\n"
             "MaxHistoryColors=0\n"
             "UndoLimit=40000\n"
             "Calibrator=9\n"
             "MainWindowPosition=@ByteArray(too long for a position value)\n"
             "LastSaveFolder=/kept/after/the/bad/position\n"
             "ApplyOnOpen=1\n"
             "AutoApply=0\n");
    const TOptions o;
    EXPECT_TRUE(o.ShowWelcomeScreen);
    EXPECT_EQ(o.MaxHistoryColors, 32);
    EXPECT_EQ(o.UndoLimit, 32767);
    EXPECT_EQ(o.Calibrator, 1);
    EXPECT_EQ(o.MainWindowPosition, TMainWindowPosition{});
    EXPECT_EQ(o.LastSaveFolder, QStringLiteral("/kept/after/the/bad/position"));
    EXPECT_EQ(o.ApplyOnOpen, 1);
    EXPECT_FALSE(o.AutoApply);
}

TEST_F(OptionsTest, MinimizedWindowComesBackNormal)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(GetRegistryBaseKey(), true));
    // The position is written straight into the store with a state of 1, bypassing TOptions.
    reg.WriteBinaryData(QStringLiteral("MainWindowPosition"), TMainWindowPosition{5, 6, 700, 500, 1}.toBytes());
    reg.CloseKey();
    const TOptions o;
    // The geometry is kept as stored and only the state is changed to Normal.
    EXPECT_EQ(o.MainWindowPosition, (TMainWindowPosition{5, 6, 700, 500, TMainWindowPosition::Normal}));
}

TEST_F(OptionsTest, RecentFiles)
{
    const QDir dir(tempPath());
    QStringList paths;
    // Seven files are created on disk, and six of them are added in order.
    for (int i = 0; i < 7; ++i) {
        paths << dir.filePath(QStringLiteral("photo%1.qor").arg(i));
        QFile(paths.last()).open(QIODevice::WriteOnly);
    }
    {
        TOptions o;
        for (int i = 0; i < 6; ++i)
            o.AddRecentFile(paths[i]);
        // The list keeps the five newest, newest first, so photo0 falls out.
        EXPECT_EQ(o.RecentFiles(), (QStringList{paths[5], paths[4], paths[3], paths[2], paths[1]}));
        // Already listed, also through another spelling of the same path: stays in place.
        o.AddRecentFile(dir.filePath(QStringLiteral("./photo3.qor")));
        EXPECT_EQ(o.RecentFiles().at(2), paths[3]);
        // Linux paths are case-sensitive: another case is another file.
        o.AddRecentFile(dir.filePath(QStringLiteral("PHOTO3.qor")));
        // A name that differs only in case is new, so it goes to the front and the oldest entry,
        // photo1, is dropped.
        EXPECT_EQ(o.RecentFiles().first(), dir.filePath(QStringLiteral("PHOTO3.qor")));
    }
    {
        TOptions o;
        // The list is reloaded from the values File0 to File4 under the RecentFiles subkey.
        EXPECT_EQ(o.RecentFiles().size(), 5);
        EXPECT_EQ(o.RecentFiles().first(), dir.filePath(QStringLiteral("PHOTO3.qor")));
    }
    // Fewer files than values: the surplus values are deleted on save.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(GetRegistryBaseKey() + QStringLiteral("\\RecentFiles"), true));
    // Removing two values directly leaves three in the store. After that load the destructor saves
    // them as File0 to File2 and deletes File3 and File4.
    reg.DeleteValue(QStringLiteral("File0"));
    reg.DeleteValue(QStringLiteral("File1"));
    reg.CloseKey();
    {
        TOptions o;
        EXPECT_EQ(o.RecentFiles().size(), 3);
    }
    ASSERT_TRUE(reg.OpenKey(GetRegistryBaseKey() + QStringLiteral("\\RecentFiles"), false));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("File2")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("File3")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("File4")));
}

class OptionsDlgTest : public OptionsTest
{
protected:
    // One recorder per dialog test captures message boxes, file dialogs and opened URLs instead of
    // showing them.
    tw::test::ScopedUserInterfaceRecorder ui;
};

TEST_F(OptionsDlgTest, ShowsTheOptions)
{
    TOptions o;
    o.ApplyOnOpen = 0;
    o.Calibrator = 2;
    o.ShowTips = false;
    o.MaxHistoryColors = 12;
    TOptionsDlg dlg(o);
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Preferences"));
    // ApplyOnOpen 0 appears as combo index 2, and ShowTips false appears as index 0.
    EXPECT_EQ(dlg.cbImgOpen->currentIndex(), 2);
    EXPECT_TRUE(dlg.rbCalibrator[2]->isChecked());
    EXPECT_EQ(dlg.cbTipsStartup->currentIndex(), 0);
    EXPECT_EQ(dlg.cbWelcomeScreen->currentIndex(), 1);
    EXPECT_EQ(dlg.edtMaxHistColors->text(), QStringLiteral("12"));
    // Each of the five pages reports its own help context, from 1152 to 1156 in page order.
    const int contexts[] = {1152, 1153, 1154, 1155, 1156};
    for (int page = 0; page < 5; ++page) {
        dlg.PageControl1->setCurrentIndex(page);
        EXPECT_EQ(dlg.helpContext(), contexts[page]);
    }
}

TEST_F(OptionsDlgTest, OkChecksEveryFieldBeforeAssigningAny)
{
    struct Case
    {
        QString history;
        QString undo;
        QString message; // empty: accepted
        int history_after;
        int undo_after;
    };
    const QString m1078 = QStringLiteral("Allowed history colors should have a value between 1 and 32767.");
    const QString m1079 = QStringLiteral("Undo limit should be a value between 1 and 32767.");
    // Values outside 1..32767 give an error message for their field. With "10"/"0" the history
    // value is valid but is still not assigned, because the undo check fails. Text that is not a
    // number is accepted and gives the defaults 32 and 32767.
    const Case cases[] = {
        {QStringLiteral("0"), QStringLiteral("5"), m1078, 20, 30},
        {QStringLiteral("40000"), QStringLiteral("5"), m1078, 20, 30},
        {QStringLiteral("10"), QStringLiteral("0"), m1079, 20, 30},
        {QStringLiteral("abc"), QStringLiteral("xyz"), QString(), 32, 32767},
        {QStringLiteral("1"), QStringLiteral("32767"), QString(), 1, 32767},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.history.toStdString() + "/" + c.undo.toStdString());
        // The recorder is shared by all cases, so its messages are cleared before each one.
        ui->messages.clear();
        TOptions o;
        o.MaxHistoryColors = 20;
        o.UndoLimit = 30;
        o.CreateBackupFile = false;
        TOptionsDlg dlg(o);
        dlg.FormShow();
        dlg.edtMaxHistColors->setText(c.history);
        dlg.edtUndoLimit->setText(c.undo);
        // The checkbox shows whether OK assigned anything: it stays false whenever any field is
        // refused.
        dlg.chkBackupFile->setChecked(true);
        dlg.btnOK->click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ui->messages.empty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_TRUE(o.CreateBackupFile);
        } else {
            ASSERT_EQ(ui->messages.size(), 1u);
            EXPECT_EQ(ui->messages[0].text, c.message);
            EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtError);
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            EXPECT_FALSE(o.CreateBackupFile); // nothing assigned
        }
        EXPECT_EQ(o.MaxHistoryColors, c.history_after);
        EXPECT_EQ(o.UndoLimit, c.undo_after);
    }
}

// The albums folder's dialog starts in the folder chosen before; when that is gone, in
// the Pictures folder, and on an account without one in the home folder: never in the
// folder the program was started from, which a dialog given a missing folder shows.
TEST_F(OptionsDlgTest, TheAlbumsFolderDialogStartsInAFolderThatExists)
{
    // DefaultAlbumsFolder is expected to be the Pictures location, which a fresh temporary home
    // lacks.
    const QString pictures = DefaultAlbumsFolder();
    ASSERT_FALSE(QFileInfo::exists(pictures)) << "a fresh account has no Pictures folder";
    const QString chosen = tempPath(QStringLiteral("albums"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    struct Row
    {
        const char *name;
        QString albums;
        bool withPictures;
        QString shown;
    };
    // The rows run in order: the Pictures folder is created only for the last one, so the second
    // row still has none and falls back to the home folder.
    const Row rows[] = {
        {"the folder chosen", chosen, false, chosen},
        {"gone, no Pictures folder", tempPath(QStringLiteral("gone")), false, QDir::homePath()},
        {"gone", tempPath(QStringLiteral("gone")), true, pictures},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.withPictures) {
            ASSERT_TRUE(QDir().mkpath(pictures));
        }
        TOptions o;
        o.AlbumsFolder = row.albums;
        TOptionsDlg dlg(o);
        dlg.FormShow();
        dlg.show();
        QTest::mouseClick(dlg.btnBrowse, Qt::LeftButton);
        // Every dialog records both a title and a start path, so the two lists grow together, one
        // entry per row.
        ASSERT_EQ(ui->fileDialogs.size(), ui->fileDialogPaths.size());
        ASSERT_FALSE(ui->fileDialogs.empty());
        EXPECT_EQ(ui->fileDialogs.back(), QStringLiteral("Choose albums folder"));
        EXPECT_EQ(ui->fileDialogPaths.back(), row.shown);
        EXPECT_TRUE(QFileInfo(ui->fileDialogPaths.back()).isDir());
    }
    EXPECT_EQ(ui->fileDialogs.size(), std::size(rows));
}

TEST_F(OptionsDlgTest, ChoicesMapBackToOptions)
{
    TOptions o;
    TOptionsDlg dlg(o);
    dlg.FormShow();
    // The queued answer is what the folder dialog returns when Browse is clicked.
    ui->fileAnswers.push_back(QStringLiteral("/pictures/albums"));
    dlg.btnBrowse->click();
    EXPECT_EQ(ui->fileDialogs.back(), QStringLiteral("Choose albums folder"));
    // Combo index 1 maps to ApplyOnOpen 1, and the first radio button maps to calibrator 0.
    dlg.cbImgOpen->setCurrentIndex(1);
    dlg.rbCalibrator[0]->setChecked(true);
    dlg.cbTipsStartup->setCurrentIndex(0);
    dlg.chkEnablePIM->setChecked(false);
    dlg.btnOK->click();
    EXPECT_EQ(o.AlbumsFolder, QStringLiteral("/pictures/albums"));
    EXPECT_EQ(o.ApplyOnOpen, 1);
    EXPECT_EQ(o.Calibrator, 0);
    EXPECT_FALSE(o.ShowTips);
    EXPECT_FALSE(o.EnablePIM);
}

} // namespace

namespace {

TEST_F(OptionsDlgTest, HelpOpensAShippedPageForEveryPageAndForTheContents)
{
    TOptions o;
    TOptionsDlg dlg(o);
    dlg.FormShow();
    // Each of the five pages opens one help page, and the contents call adds a sixth; each must be
    // an existing local file.
    for (int page = 0; page < dlg.PageControl1->count(); ++page) {
        dlg.PageControl1->setCurrentIndex(page);
        dlg.btnHelp->click();
    }
    ShowHelpContext(0);
    ASSERT_EQ(ui->openedUrls.size(), 6u);
    for (const QUrl &url : ui->openedUrls) {
        SCOPED_TRACE(url.toString().toStdString());
        ASSERT_TRUE(url.isLocalFile());
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile());
    }
    // The contents, context 0, is Help/0.html.
    EXPECT_TRUE(ui->openedUrls.back().toLocalFile().endsWith(QStringLiteral("/Help/0.html")));
}

} // namespace

TEST_F(OptionsDlgTest, EveryTabCaptionShowsWholeAtTheDialogsSize)
{
    TOptions o;
    TOptionsDlg dlg(o);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTabBar *tabs = dlg.PageControl1->tabBar();
    const QFontMetrics fm = tabs->fontMetrics();
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->tabText(4), QStringLiteral("Epson PRINT Image Matching II"));
    // The visible part of the tab bar is its own rectangle clipped to the page control, which is
    // shifted into the tab bar's coordinates.
    const QRect shown = tabs->rect() & dlg.PageControl1->rect().translated(-tabs->pos());
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect tab = tabs->tabRect(i);
        EXPECT_TRUE(shown.contains(tab)) << tabs->tabText(i).toStdString();
        // Each tab must lie wholly inside that area and be at least 4 pixels wider than its
        // caption, while the dialog stays at most 511 pixels wide.
        EXPECT_GE(tab.width(), fm.horizontalAdvance(tabs->tabText(i)) + 4) << tabs->tabText(i).toStdString();
    }
    EXPECT_LE(dlg.width(), 511);
}
