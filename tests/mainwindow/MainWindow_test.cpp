/*
 * Drives the main image window end to end through the shared fixture, building it lazily with
 * mainWindow() and steering it by its actions, Execute methods, synthetic key, drag and drop
 * events and clipboard contents. Message boxes and file dialogs go through a scoped user-interface
 * recorder: each test queues answers and file names, which are used in the order the window asks,
 * and then checks the recorded messages, launches, dialogs and opened URLs. Real modal dialogs are
 * answered by DialogCloser, which polls for the active modal widget. Helpers write test pictures
 * as JPEG, BMP or document files in the temporary folder, so that tests can check both the
 * window's state and the bytes it writes. Several tests destroy the window with window.reset() so
 * that it writes its position back to the options, and a later mainWindow() call builds a fresh
 * one.
 */
#include "MainWindowFixture.h"
#include "AppFolders.h"
#include "Branding.h"
#include "ColorManager.h"
#include "Desktops.h"
#include "DragColorObject.h"
#include "Mixwell.h"
#include "NoMixwell.h"
#include "MixwellStub.h"
#include "Registry.h"
#include "TestFiles.h"
#include "Exception.h"
#include "ImageViewer.h"
#include "JpegCodec.h"
#include "Options.h"
#include "PictureFilters.h"
#include "Program.h"
#include "QORArea.h"
#include "QORAreas.h"
#include "QORImage.h"
#include "ClientDataSet.h"
#include "ColorManager.h"
#include "PaintCalcuWzd.h"
#include "ReportFormV2.h"
#include "SchemeReportModel.h"
#include "SplashDlg.h"
#include "StringTable.h"
#include "WelcomeDlg.h"
#include "UserInterfaceRecorder.h"
#include "frmImage.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QEventLoop>
#include <QStyle>
#include <QScrollBar>
#include <QRadioButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QApplication>

#include <memory>

namespace {

// A picture with a different colour in each quadrant, so that sizes and orientation show.
QImage quadrants(int width, int height)
{
    // RGB32 is the format the window keeps its original bitmap in, so a BMP written from this
    // picture compares equal after opening.
    QImage image(width, height, QImage::Format_RGB32);
    // Each pixel takes one of four opaque colours by quadrant; for 40 x 30, pixels with x below 20
    // and y below 15 get the first colour, so a rotated, mirrored or resized picture no longer
    // compares equal.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? (y < height / 2 ? 0xFFC00000 : 0xFF00C000)
                                               : (y < height / 2 ? 0xFF0000C0 : 0xFFC0C000));
    return image;
}

// Adds the window factory and file writers that every test below shares, and a recorder that lives
// for one test.
class MainWindowTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
    }

    // Builds the window on first use only, so a test can set options or globals first; after
    // window.reset() the next call builds a new window that reads those options again.
    TfrmImage &mainWindow()
    {
        if (!window)
            makeMainWindow();
        return *window;
    }

    // Quality 95 differs from the 100 the window encodes at, which lets the save tests tell copied
    // JPEG bytes from re-encoded ones.
    QString writeJpeg(const QString &name, const QImage &image)
    {
        const QString path = tempPath(name);
        tw::test::writeFile(path, tw::document::encodeJpeg(image, 95));
        return path;
    }

    // BMP is lossless, so the opened bitmap can be compared pixel for pixel with the source
    // picture.
    QString writeBmp(const QString &name, const QImage &image)
    {
        const QString path = tempPath(name);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    // The version, the author and the single "Wall" area over QRegion(1, 1, 4, 3) are what the
    // open, cut and paste tests later read back from the window.
    QString writeDocument(const QString &name, const QImage &image)
    {
        TQORImage document;
        document.SetVersion(QStringLiteral("2.0"));
        document.Assign(image);
        document.Author = QStringLiteral("Ann");
        TAlphaChannel &wall = document.GetAlphaChannels().Add();
        wall.SetAlphaName(QStringLiteral("Wall"));
        wall.SetComments(QStringLiteral("north"));
        wall.BuildChannel(QRegion(1, 1, 4, 3));
        const QString path = tempPath(name);
        document.SaveToFile(path);
        return path;
    }

    // Its answer queues are used in order; a test that queues fewer answers than questions asked
    // gets nothing for the extra ones.
    tw::test::ScopedUserInterfaceRecorder ui;
};

TEST_F(MainWindowTest, SplashShowsTheTenStepsInOrderAndEndsFull)
{
    TSplashDlg splash(Branding->splashPicture());
    // The window reports its construction steps to the global splash pointer; it is cleared again
    // before the local splash goes out of scope.
    SplashDlg = &splash;
    std::vector<int> steps;
    std::vector<QString> texts;
    // Records the label text at the moment of each step, so the first and last texts show which
    // message goes with which step.
    QObject::connect(&splash, &TSplashDlg::progressStepped, [&](int id) {
        steps.push_back(id);
        texts.push_back(splash.lblProgress->text());
    });
    mainWindow();
    SplashDlg = nullptr;

    // The ids must arrive in exactly this order; a reordered construction step changes the list.
    EXPECT_EQ(steps, (std::vector<int>{1015, 1019, 1016, 1018, 1017, 1020, 1067, 1102, 1028, 1068}));
    EXPECT_EQ(texts.front(), QStringLiteral("Creating toolbars..."));
    EXPECT_EQ(texts.back(), QStringLiteral("Creating Color Grabber tool window..."));
    // The progress bar must end at its maximum after the last step, with no step left out.
    EXPECT_EQ(splash.pbProgress->value(), splash.pbProgress->maximum());
    EXPECT_EQ(splash.size(), QSize(510, 352));
}

TEST_F(MainWindowTest, FirstShowWithoutSettingsFillsTheWorkAreaAndHasNoDocument)
{
    TfrmImage &w = mainWindow();
    w.show();
    // Posted events and a pass of the loop let the deferred show handling place the window before
    // its geometry is read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(w.windowTitle(), QStringLiteral("Image 1 - QOR Huevant"));
    // The stored bounds, and the work area without them, are those of the whole window.
    EXPECT_EQ(w.frameGeometry(), QRect(QPoint(0, 0), w.screen()->availableGeometry().size()));
    EXPECT_EQ(w.windowState(), Qt::WindowNoState);
    EXPECT_FALSE(w.FHasImage);
    EXPECT_FALSE(w.FileClose1->isEnabled());
    EXPECT_FALSE(w.FileSaveAs1->isEnabled());
    // The minimum size is of the client area; adding the frame's extra size turns it into the
    // outer size that is compared with 800 x 295.
    EXPECT_EQ(w.minimumSize() + (w.frameGeometry().size() - w.geometry().size()), QSize(800, 295));
    // Print needs a picture, the reports areas.
    for (QAction *a : {w.FilePrint1, w.ToolsGenReport1, w.ToolsGenColorChip1})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // The paint calculator needs no picture.
    EXPECT_TRUE(w.PaintCalculator1->isEnabled());
    // The picture view must accept drops for the colour drops in the next test to reach it.
    EXPECT_TRUE(w.Image4->acceptDrops());
    EXPECT_TRUE(w.PurchaseMaterials1->isEnabled());
    EXPECT_EQ(w.FileSave1->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(w.EditPaste2->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
}

// A damaged material cache is reported by the path the program reads, one separator
// before the file's name.
TEST_F(MainWindowTest, ADamagedMaterialCacheIsNamedByItsPath)
{
    // Built with a forward slash, so the expected message holds exactly one separator between the
    // folder and the file name.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/Industries.cds");
    QDir().mkpath(QFileInfo(cache).absolutePath());
    tw::test::writeFile(cache, "\xa2garbage");
    // Two answers: OK to the read error, then No to the offer that follows it.
    ui->answers = {mrOk, mrNo}; // the message, then no to the offer to download the materials
    TfrmImage &w = mainWindow();
    w.show();
    // The colour window reads the cache when it is shown.
    w.ViewColor1->trigger();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // Exactly two messages: the read error first, then the download offer.
    ASSERT_EQ(ui->messages.size(), 2u);
    const QString text = ui->messages.front().text;
    // Only the start is compared, since the reason after the colon comes from the reader.
    EXPECT_TRUE(text.startsWith(QStringLiteral("The file \"%1\" cannot be read: ").arg(cache))) << text.toStdString();
}

TEST_F(MainWindowTest, AColourDroppedOnTheFormulationTargetGoesToTheProgramOrThePopup)
{
    // A recorder local to this test; the launch records checked below are read through it.
    tw::test::ScopedUserInterfaceRecorder ui;
    TfrmImage &w = mainWindow();
    QString first;
    QString second;
    // Converts the RGB values to the colour's code string, which is also what the launched program
    // receives.
    TColorManager::RGBtoQOR(51, 102, 153, first, true);
    TColorManager::RGBtoQOR(20, 20, 20, second, true);
    // Qt delivers a drop to the widget that accepted the drag's entry.
    auto drop = [&w](const QMimeData *data) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.Image4, &enter);
        if (!enter.isAccepted())
            return false;
        // The drop goes to the same widget and point as the entry, and its accepted flag is what
        // the helper reports.
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.Image4, &event);
        return event.isAccepted();
    };
    TDragColorObject colours;
    colours.AddColor(QStringLiteral("Blue"), first, first);
    colours.AddColor(QStringLiteral("Dark"), second, second);

    // Not installed: the popup says so.
    bool popup = false;
    // A zero-delay timer fires inside the modal loop the drop starts, finds the not-installed
    // dialog and accepts it so that the drop can return.
    QTimer::singleShot(0, [&popup] {
        auto *dlg = qobject_cast<TNoMixwell *>(QApplication::activeModalWidget());
        popup = dlg != nullptr;
        if (dlg)
            dlg->accept();
    });
    EXPECT_TRUE(drop(&colours));
    EXPECT_TRUE(popup);
    // Without the program, the popup is shown and nothing is launched.
    EXPECT_TRUE(ui->launches.empty());

    const QString program = tempPath(QStringLiteral("mixwell"));
    // With the stub in place the drop launches it instead of showing the popup.
    tw::test::installMixwellStub(program);
    EXPECT_TRUE(drop(&colours));
    ASSERT_EQ(ui->launches.size(), 1u);
    EXPECT_EQ(ui->launches[0].program, program);
    // Two colours were dragged, yet the launch carries only the switch and the first colour's
    // code.
    EXPECT_EQ(ui->launches[0].arguments, (QStringList{QStringLiteral("-QOR"), first}));

    // Anything but colours is left alone.
    QMimeData text;
    text.setText(first);
    EXPECT_FALSE(drop(&text));
    // Refused text launches nothing, so the count stays at one.
    EXPECT_EQ(ui->launches.size(), 1u);
}

TEST_F(MainWindowTest, OpensPhotographsAndDocuments)
{
    TfrmImage &w = mainWindow();
    const QImage picture = quadrants(40, 30);

    w.OpenDocument(writeJpeg(QStringLiteral("photo.jpg"), picture), true, QString(), false);
    EXPECT_TRUE(w.FHasImage);
    // A photograph stays untitled: saving it asks for a document name instead of writing over the
    // photo.
    EXPECT_TRUE(w.isUntitled());
    EXPECT_EQ(w.FOriginalBitmap.size(), QSize(40, 30));
    EXPECT_EQ(w.FOriginalBitmap.format(), QImage::Format_RGB32);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("photo.jpg - QOR Huevant"));
    // A photograph opens on the original tab, while a document opens on the colorize tab below.
    EXPECT_EQ(w.tsEdit->currentIndex(), TfrmImage::emOriginal);

    w.OpenDocument(writeBmp(QStringLiteral("plan.bmp"), picture), true, QString(), false);
    // The BMP reaches the original bitmap and the viewer unchanged.
    EXPECT_EQ(w.FOriginalBitmap, picture);
    EXPECT_EQ(w.ImageInformation().Width, 40);
    EXPECT_EQ(w.imgvMain->bitmap(), picture);

    w.OpenDocument(writeDocument(QStringLiteral("room.qor"), picture), true, QString(), false);
    EXPECT_FALSE(w.isUntitled());
    EXPECT_EQ(w.tsEdit->currentIndex(), TfrmImage::emColorize);
    ASSERT_EQ(w.FQORAreas->Count(), 1);
    EXPECT_EQ(w.FQORAreas->GetItem(0).GetChannelName(), QStringLiteral("Wall"));
    EXPECT_EQ(w.ImageInformation().Author, QStringLiteral("Ann"));
    EXPECT_EQ(w.ImageInformation().Version, QStringLiteral("2.0"));
    // Opening a document moves the last save folder to the document's folder.
    EXPECT_EQ(Options->LastSaveFolder, tempPath());
    EXPECT_FALSE(w.FModified);
    // The scale factor goes back to -1 on every open checked here.
    EXPECT_EQ(w.FScaleFactor, -1.0);

    // A photograph opened after the document carries none of its details.
    w.OpenDocument(writeJpeg(QStringLiteral("garden.jpg"), quadrants(20, 10)), true, QString(), false);
    // Author, comments, version and date fall back to the defaults of a fresh TImageInformation
    // rather than staying from the document before.
    EXPECT_EQ(w.ImageInformation().Author, QString());
    EXPECT_EQ(w.ImageInformation().Comments, QString());
    EXPECT_EQ(w.ImageInformation().Version, TImageInformation().Version);
    EXPECT_EQ(w.ImageInformation().CreationDate, TImageInformation().CreationDate);
    EXPECT_EQ(w.ImageInformation().Width, 20);
}

TEST_F(MainWindowTest, RefusedFilesLeaveTheDocumentAlone)
{
    TfrmImage &w = mainWindow();
    const QString photo = writeJpeg(QStringLiteral("photo.jpg"), quadrants(40, 30));
    w.OpenDocument(photo, true, QString(), false);
    // Marks unsaved changes so a save question could come up before the refusal.
    w.FModified = true;

    tw::test::writeFile(tempPath(QStringLiteral("notes.txt")), "just text\n");
    tw::test::writeFile(tempPath(QStringLiteral("fake.jpg")), "just text\n");
    tw::test::writeFile(tempPath(QStringLiteral("fake.bmp")), "just text\n");
    tw::test::writeFile(tempPath(QStringLiteral("short.jp")), "just text\n");
    tw::test::writeFile(tempPath(QStringLiteral("noextension")), "just text\n");
    struct Case
    {
        const char *name;
        const char *message;
    };
    const Case cases[] = {
        {"notes.txt", "Invalid file format."},
        // Only whole extensions of the list count, not a piece of one.
        {"short.jp", "Invalid file format."},
        {"noextension", "Invalid file format."},
        {"fake.jpg", "Invalid file format."},
        {"fake.bmp", "Invalid file format."},
    };
    for (const Case &c : cases) {
        // Unsaved changes: a refused file must be refused before the save question.
        ui->answers = {mrNo};
        // exceptionText returns the message of what the call throws; each refused file must give
        // the same format message.
        EXPECT_EQ(exceptionText([&] { w.OpenDocument(tempPath(QLatin1String(c.name)), true, QString(), false); }),
                  QLatin1String(c.message))
            << c.name;
        // The open document, its modified flag and its picture all stay as they were after each
        // refusal.
        EXPECT_EQ(w.FileName(), photo) << c.name;
        EXPECT_TRUE(w.FModified) << c.name;
        EXPECT_EQ(w.FOriginalBitmap.size(), QSize(40, 30)) << c.name;
    }
    // Refused files never reach the recent list; only the photograph opened at the start is there.
    EXPECT_EQ(Options->RecentFiles(), QStringList{photo});
    // The extension test ignores case and looks only at the suffix of the last path component.
    EXPECT_TRUE(TfrmImage::IsKnownExtension(QStringLiteral("/a/b/PHOTO.JPG")));
    EXPECT_FALSE(TfrmImage::IsKnownExtension(QStringLiteral("/a/b.jpg/photo")));
}

TEST_F(MainWindowTest, SaveWritesTheDocumentBesideThePhotoAndNeverOverIt)
{
    TfrmImage &w = mainWindow();
    // Two dots in the name show whether the proposed name drops only the final extension.
    const QString photo = writeJpeg(QStringLiteral("my.photo.jpg"), quadrants(40, 30));
    const QByteArray photoBytes = tw::test::readFile(photo);
    w.OpenDocument(photo, true, QString(), false);
    w.FQORAreas->Add().SetChannelName(QStringLiteral("Door"));
    w.FQORAreas->GetItem(0).BuildArea(QRegion(2, 3, 5, 6), true);
    w.FModified = true;

    // The proposed name keeps every dot but the extension's.
    EXPECT_EQ(w.PrepareSaveDialog(QStringLiteral("qor")), tempPath(QStringLiteral("my.photo.qor")));
    // The user picks the photo's own name; the save still goes to the .qor beside it, and the
    // photo's bytes stay the same.
    ui->fileAnswers = {photo};
    w.FileSave1Execute();

    const QString saved = tempPath(QStringLiteral("my.photo.qor"));
    EXPECT_EQ(tw::test::readFile(photo), photoBytes);
    EXPECT_EQ(w.FileName(), saved);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("my.photo.qor - QOR Huevant"));
    EXPECT_FALSE(w.FModified);
    EXPECT_FALSE(w.isUntitled());
    // The saved document moves to the front of the recent list.
    EXPECT_EQ(Options->RecentFiles().first(), saved);

    const QByteArray bytes = tw::test::readFile(saved);
    // The file must be longer than the fixed header, so that picture data follows it.
    ASSERT_GT(bytes.size(), TQORImage::kHeaderSize);
    TQORImage reread;
    reread.LoadFromFile(saved);
    EXPECT_EQ(reread.GetVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(QSize(reread.GetWidth(), reread.GetHeight()), QSize(40, 30));
    ASSERT_EQ(reread.GetAlphaChannels().Count(), 1);
    EXPECT_EQ(reread.GetAlphaChannels().GetItem(0).GetAlphaName(), QStringLiteral("Door"));
    EXPECT_EQ(reread.GetAlphaChannels().GetItem(0).GetColor(), 0x1FFFFFFFu);
    // The area's name and region read back as they were built in the window.
    EXPECT_EQ(*reread.GetAlphaChannels().GetItem(0).GetChannelRegion(), QRegion(2, 3, 5, 6));
}

// Re-saving a document whose picture is unchanged writes back the JPEG bytes it was read
// with: every open and save would otherwise encode the photograph once more.
TEST_F(MainWindowTest, SavingAnUnchangedDocumentKeepsItsJpegBytes)
{
    TfrmImage &w = mainWindow();
    TQORImage original;
    // 60 is a quality the window never uses, so equal bytes after saving can only mean the stored
    // bytes were copied.
    original.SetOriginalCompression(60); // not what the main window encodes at
    original.Assign(quadrants(40, 30));
    original.GetAlphaChannels().Add().SetAlphaName(QStringLiteral("Wall"));
    const QString path = tempPath(QStringLiteral("room.qor"));
    original.SaveToFile(path);
    // The JPEG bytes as the document holds them, the reference for each later save.
    const QByteArray jpeg = original.data().GetImageBytes();
    const auto jpegOf = [](const QString &file) {
        TQORImage read;
        read.LoadFromFile(file);
        return read.data().GetImageBytes();
    };

    w.OpenDocument(path, true, QString(), false);
    // Only the areas change; the picture does not, so the stored bytes must still be written.
    w.FQORAreas->Add().SetChannelName(QStringLiteral("Roof"));
    const QString again = tempPath(QStringLiteral("again.qor"));
    w.SaveDocument(again);
    EXPECT_EQ(jpegOf(again), jpeg);
    // A second save writes the same bytes again, so repeated saves do not degrade the picture.
    w.SaveDocument(again);
    EXPECT_EQ(jpegOf(again), jpeg);

    // A changed picture is encoded anew, at quality 100.
    w.FOriginalBitmap.setPixel(0, 0, 0xFFFFFFFF);
    w.ResetWorkBitmaps();
    const QString changed = tempPath(QStringLiteral("changed.qor"));
    w.SaveDocument(changed);
    const QByteArray encoded = jpegOf(changed);
    EXPECT_NE(encoded, jpeg);
    // The new bytes equal PrepareBitmap() encoded at quality 100.
    EXPECT_EQ(encoded, tw::document::encodeJpeg(w.PrepareBitmap(), 100));

    // A photograph opened from a plain picture file has no document bytes to keep.
    w.OpenDocument(writeBmp(QStringLiteral("plan.bmp"), quadrants(40, 30)), true, QString(), false);
    w.SaveDocument(tempPath(QStringLiteral("plan.qor")));
    // A picture opened from a BMP has no stored JPEG, so the document gets the picture encoded at
    // 100.
    EXPECT_EQ(jpegOf(tempPath(QStringLiteral("plan.qor"))), tw::document::encodeJpeg(quadrants(40, 30), 100));
}

TEST_F(MainWindowTest, BackupIsOfTheDocumentAndReplacesAnOlderBackup)
{
    TfrmImage &w = mainWindow();
    // Backups are on for this test only; the option is set before the first save.
    Options->CreateBackupFile = true;
    const QString photo = writeJpeg(QStringLiteral("photo.jpg"), quadrants(40, 30));
    const QByteArray photoBytes = tw::test::readFile(photo);
    const QString document = tempPath(QStringLiteral("photo.qor"));
    const QString backup = tempPath(QStringLiteral("photo.bak"));
    // A stale backup already sits where the document's backup would go.
    tw::test::writeFile(backup, "an old backup");

    w.OpenDocument(photo, true, QString(), false);
    // Asked to save to the photo's path, the window writes photo.qor beside it and leaves the
    // photo alone.
    w.SaveDocument(photo);
    // No document existed yet: nothing to back up, the old backup stays, the photo too.
    EXPECT_EQ(tw::test::readFile(backup), QByteArray("an old backup"));
    EXPECT_EQ(tw::test::readFile(photo), photoBytes);

    const QByteArray first = tw::test::readFile(document);
    w.FQORAreas->Add().SetChannelName(QStringLiteral("Roof"));
    w.SaveDocument(document);
    // The second save first copies the previous document to the backup, replacing the stale one.
    EXPECT_EQ(tw::test::readFile(backup), first);
    EXPECT_NE(tw::test::readFile(document), first);
    EXPECT_EQ(tw::test::readFile(photo), photoBytes);
}

// A backup copy that cannot be made is not skipped behind the user's back: the user is
// told why and chooses; No writes nothing and keeps the document open and modified.
TEST_F(MainWindowTest, ABackupThatCannotBeMadeAsksAndNoSavesNothing)
{
    TfrmImage &w = mainWindow();
    w.show();
    Options->CreateBackupFile = true;
    const QString document = tempPath(QStringLiteral("room.qor"));
    const QString backup = tempPath(QStringLiteral("room.bak"));
    w.OpenDocument(writeJpeg(QStringLiteral("room.jpg"), quadrants(40, 30)), true, QString(), false);
    w.SaveDocument(document);
    const QByteArray first = tw::test::readFile(document);
    // A folder in the backup's place: no file can be written there.
    ASSERT_TRUE(QDir().mkpath(backup + QStringLiteral("/kept")));
    // The message shows the backup path with the platform's native separators.
    const QString question = QStringLiteral("The backup file \"%1\" could not be made: ")
                                 .arg(QDir::toNativeSeparators(backup));

    w.FQORAreas->Add().SetChannelName(QStringLiteral("Roof"));
    w.SetModified();
    // Updates the actions so that Save is enabled before it is triggered.
    w.UpdateActions();
    ASSERT_TRUE(w.FileSave1->isEnabled());
    ui->messages.clear();
    // No to saving without a backup: nothing is written and the modified flag stays.
    ui->answers = {mrNo};
    w.FileSave1->trigger();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(ui->messages[0].text.startsWith(question)) << ui->messages[0].text.toStdString();
    EXPECT_TRUE(ui->messages[0].text.endsWith(QStringLiteral("\n\nDo you want to save without a backup?")));
    EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(ui->messages[0].buttons, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo);
    EXPECT_EQ(tw::test::readFile(document), first);
    EXPECT_TRUE(w.FModified);

    // Closing: Yes to saving, No to saving without the backup: the window stays.
    ui->messages.clear();
    // Yes to saving the changes, then No to saving without the backup; close() returns false and
    // the window stays shown.
    ui->answers = {mrYes, mrNo};
    EXPECT_FALSE(w.close());
    EXPECT_EQ(ui->messages.size(), 2u);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(tw::test::readFile(document), first);
    EXPECT_TRUE(w.FModified);

    ui->messages.clear();
    // Yes saves without the backup; the directory in its place is left as it was.
    ui->answers = {mrYes};
    w.UpdateActions();
    w.FileSave1->trigger();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_NE(tw::test::readFile(document), first);
    EXPECT_FALSE(w.FModified);
    EXPECT_TRUE(QFileInfo(backup).isDir());
}

TEST_F(MainWindowTest, RecentFilesFollowOpensAndKeepTheirOrderOnAReopen)
{
    TfrmImage &w = mainWindow();
    QStringList paths;
    // Six files opened in turn from p0 to p5 leave five entries, p5 first, with p0 dropped.
    for (int i = 0; i < 6; ++i)
        paths << writeBmp(QStringLiteral("p%1.bmp").arg(i), quadrants(8, 8));
    for (const QString &p : paths)
        w.OpenDocument(p, true, QString(), false);
    // Reopening p3, which is already listed, leaves the order p5, p4, p3, p2, p1 unchanged.
    w.OpenDocument(paths.at(3), true, QString(), false);

    const QStringList expected{paths.at(5), paths.at(4), paths.at(3), paths.at(2), paths.at(1)};
    EXPECT_EQ(Options->RecentFiles(), expected);
    const QList<QAction *> items = w.Reopen1->actions();
    ASSERT_EQ(items.size(), 5);
    // Menu items are numbered from &0, in the order of the recent list.
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("&0 ") + paths.at(5));
    EXPECT_EQ(items.at(4)->text(), QStringLiteral("&4 ") + paths.at(1));
    EXPECT_TRUE(w.Reopen1->isEnabled());

    // Clicking a recent item opens the path it names.
    w.RecentFileClick(items.at(4));
    EXPECT_EQ(w.FileName(), paths.at(1));
}

TEST_F(MainWindowTest, PasteAsksBeforeDroppingTheAreasAndStartsAnUntitledPicture)
{
    TfrmImage &w = mainWindow();
    w.OpenDocument(writeDocument(QStringLiteral("room.qor"), quadrants(40, 30)), true, QString(), false);
    // A scale factor other than -1, so the reset after the paste shows.
    w.FScaleFactor = 0.25;
    // Mirrored so that the pasted picture differs from the open one in content as well as size.
    const QImage pasted = quadrants(16, 12).mirrored();
    QGuiApplication::clipboard()->setImage(pasted);
    w.tsEdit->setCurrentIndex(TfrmImage::emPrepare);
    EXPECT_TRUE(w.EditPaste2->isEnabled());

    // No to the warning that pasting drops the areas: areas and picture both stay.
    ui->answers = {mrNo};
    w.EditPaste2Execute();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, LoadStr(1027));
    EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(ui->messages[0].buttons, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo);
    EXPECT_EQ(w.FQORAreas->Count(), 1);
    EXPECT_EQ(w.FOriginalBitmap.size(), QSize(40, 30));

    // Yes replaces the picture, drops the areas and starts an untitled, modified picture at 100 %
    // zoom.
    ui->answers = {mrYes};
    w.EditPaste2Execute();
    EXPECT_EQ(w.FOriginalBitmap, pasted);
    EXPECT_EQ(w.FQORAreas->Count(), 0);
    EXPECT_TRUE(w.FModified);
    EXPECT_TRUE(w.isUntitled());
    EXPECT_EQ(w.FScaleFactor, -1.0);
    EXPECT_EQ(w.FileName(), QStringLiteral("Image 1"));
    EXPECT_EQ(w.imgvMain->zoom(), 100.0);
}

// The clipboard's picture is made a working picture where it lies: the colours are
// those of Qt's own conversion, the transparency dropped.
TEST_F(MainWindowTest, APastedPictureWithTransparencyBecomesOpaqueInItsOwnColours)
{
    TfrmImage &w = mainWindow();
    QImage pasted(24, 16, QImage::Format_ARGB32);
    for (int y = 0; y < pasted.height(); ++y)
        for (int x = 0; x < pasted.width(); ++x)
            pasted.setPixel(x, y, qRgba(10 * x, 15 * y, 200 - 5 * x, (x * 37 + y * 11) % 256));
    QGuiApplication::clipboard()->setImage(pasted);
    w.EditPaste2Execute();
    // The pasted picture must end up in the window's own RGB32 format with full alpha.
    EXPECT_EQ(w.FOriginalBitmap.format(), QImage::Format_RGB32);
    EXPECT_EQ(w.FOriginalBitmap, pasted.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(qAlpha(w.FOriginalBitmap.pixel(3, 0)), 255);
}

TEST_F(MainWindowTest, CutKeepsThePictureOnTheClipboardAndLeavesAWhitePicture)
{
    TfrmImage &w = mainWindow();
    const QImage picture = quadrants(40, 30);
    w.OpenDocument(writeDocument(QStringLiteral("room.qor"), picture), true, QString(), false);
    w.tsEdit->setCurrentIndex(TfrmImage::emPrepare);
    const QImage before = w.imgvMain->bitmap();
    // Emptied first so that the picture found afterwards can only come from the cut.
    QGuiApplication::clipboard()->clear();

    // Yes to the cut's question; the single message must be that question.
    ui->answers = {mrYes};
    w.EditCut2Execute();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, LoadStr(1112));
    // The clipboard holds the picture as the viewer showed it before the cut.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), before);
    QImage white(40, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(w.FOriginalBitmap, white);
    EXPECT_EQ(w.FQORAreas->Count(), 0);
    // The author stays while the areas go and the name returns to the untitled name.
    EXPECT_EQ(w.ImageInformation().Author, QStringLiteral("Ann"));
    EXPECT_EQ(w.FileName(), QStringLiteral("Image 1"));
    EXPECT_TRUE(w.FModified);
}

TEST_F(MainWindowTest, NewFromClipboardOpensAPictureWhenThereIsNone)
{
    TfrmImage &w = mainWindow();
    EXPECT_FALSE(w.FHasImage);
    QGuiApplication::clipboard()->setImage(quadrants(10, 10));
    // New is enabled because the clipboard holds a picture.
    EXPECT_TRUE(w.FileNew1->isEnabled());
    w.NewFromClipboard();
    EXPECT_TRUE(w.FHasImage);
    EXPECT_EQ(w.FOriginalBitmap.size(), QSize(10, 10));
    // With no picture open there is nothing to lose, so no question is asked.
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(MainWindowTest, ExportsTheShownPicture)
{
    TfrmImage &w = mainWindow();
    const QImage picture = quadrants(40, 30);
    w.OpenDocument(writeBmp(QStringLiteral("plan.bmp"), picture), true, QString(), false);

    // Used in order: "out" without an extension becomes out.bmp, and out.jpg is taken as given.
    ui->fileAnswers = {tempPath(QStringLiteral("out")), tempPath(QStringLiteral("out.jpg"))};
    w.FileExportBMP1Execute();
    w.FileExportJPG1Execute();

    QImage bmp(tempPath(QStringLiteral("out.bmp")), "BMP");
    EXPECT_EQ(bmp.convertToFormat(QImage::Format_RGB32), picture);
    const QByteArray jpeg = tw::test::readFile(tempPath(QStringLiteral("out.jpg")));
    // The exported JPEG matches the shown picture encoded at 100.
    EXPECT_EQ(jpeg, tw::document::encodeJpeg(picture, 100));
    // Exports write only the picture file, never a document.
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("out.qor"))));
}

TEST_F(MainWindowTest, YesThenCancellingTheNameKeepsTheModifiedDocument)
{
    TfrmImage &w = mainWindow();
    QGuiApplication::clipboard()->setImage(quadrants(10, 10));
    w.NewFromClipboard();
    ASSERT_TRUE(w.FModified);
    ASSERT_TRUE(w.isUntitled());

    ui->answers = {mrYes};
    // An empty file answer stands for a cancelled save dialog.
    ui->fileAnswers = {QString()};
    // Yes, then cancelling the name, keeps the picture open and modified.
    w.FileClose1Execute();
    EXPECT_TRUE(w.FHasImage);
    EXPECT_TRUE(w.FModified);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("Save changes to the Zonepic document \"Image 1\" before closing?"));
    EXPECT_EQ(ui->messages[0].buttons, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo | TMsgDlgBtn::mbCancel);

    ui->answers = {mrYes};
    ui->fileAnswers = {QString()};
    // Called directly, the query reports false when the save is cancelled.
    EXPECT_FALSE(w.SaveChangesQuery());

    // Cancel to the question keeps the picture.
    ui->answers = {mrCancel};
    w.FileClose1Execute();
    EXPECT_TRUE(w.FHasImage);

    // No discards the changes and closes the picture.
    ui->answers = {mrNo};
    w.FileClose1Execute();
    EXPECT_FALSE(w.FHasImage);
    EXPECT_FALSE(w.FModified);
}

TEST_F(MainWindowTest, CloseWithAnsweredYesSavesUnderTheChosenName)
{
    TfrmImage &w = mainWindow();
    QGuiApplication::clipboard()->setImage(quadrants(10, 10));
    w.NewFromClipboard();
    ui->answers = {mrYes};
    // The chosen name has no extension; the save adds .qor.
    ui->fileAnswers = {tempPath(QStringLiteral("kept"))};
    w.FileClose1Execute();
    EXPECT_TRUE(QFileInfo::exists(tempPath(QStringLiteral("kept.qor"))));
    EXPECT_FALSE(w.FHasImage);
}

TEST_F(MainWindowTest, CalibrationWithoutTheLibraryTellsTheUser)
{
    TfrmImage &w = mainWindow();
    // Without the calibrator the action shows an error with an OK button only.
    w.ToolsCalibration1Execute();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("The calibrator module is not available. Please contact QOR "
                                                   "Systems for additional support regarding this issue."));
    EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(ui->messages[0].buttons, TMsgDlgButtons(TMsgDlgBtn::mbOK));
}

TEST_F(MainWindowTest, CheckForUpdatesGoesToTheSecurePage)
{
    // The address for product id 1 must use https, with the version passed as a query argument.
    EXPECT_EQ(TfrmImage::CheckUpdatesURL(1),
              QStringLiteral("https://www.tintwise.com/software/updates.asp?PID=1&VER=2%2E14%2E10%2E06"));
    TfrmImage &w = mainWindow();
    w.CheckUpdates1->trigger();
    ASSERT_EQ(ui->openedUrls.size(), 1u);
    EXPECT_EQ(ui->openedUrls[0].scheme(), QStringLiteral("https"));
    // The triggered action opens the address for the brand's own product id.
    EXPECT_EQ(ui->openedUrls[0], QUrl(TfrmImage::CheckUpdatesURL(Branding->GetProductID())));
}

TEST_F(MainWindowTest, ClosingTheWindowSavesTheOptionsAndAskedCancelKeepsItOpen)
{
    TfrmImage &w = mainWindow();
    w.show();
    QGuiApplication::clipboard()->setImage(quadrants(10, 10));
    w.NewFromClipboard();
    // Cancel to the save question makes close() return false and the window stays visible.
    ui->answers = {mrCancel};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());

    // Set just before a close that succeeds; a new TOptions reading 4242 shows the close stored
    // the options.
    Options->LastColor = 4242;
    ui->answers = {mrNo};
    EXPECT_TRUE(w.close());
    TOptions reread;
    EXPECT_EQ(reread.LastColor, 4242);
}

TEST_F(MainWindowTest, AMissingBrandBundleStopsTheStartNamingTheFile)
{
    // Frees the globals so that creating them again can be tried from an empty folder.
    FreeGlobals();
    // A folder without the brand bundle makes creation fail and leaves both globals null.
    EXPECT_FALSE(CreateGlobals(tempPath(QStringLiteral("empty"))));
    EXPECT_EQ(Branding, nullptr);
    EXPECT_EQ(Options, nullptr);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("hallmarq.rcc"))) << ui->messages[0].text.toStdString();
    EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtError);

    // Creates the globals again from the build's folder for the rest of the test.
    EXPECT_TRUE(CreateGlobals(QStringLiteral(TW_BIN_DIR)));
    EXPECT_NE(Branding, nullptr);
    EXPECT_NE(Options, nullptr);
}

TEST_F(MainWindowTest, HandOversWaitForTheStartUpAndForOpenDialogs)
{
    TfrmImage &w = mainWindow();
    const QString first = writeBmp(QStringLiteral("first.bmp"), quadrants(8, 8));
    const QString second = writeBmp(QStringLiteral("second.bmp"), quadrants(8, 8));
    const QString third = writeBmp(QStringLiteral("third.bmp"), quadrants(8, 8));

    // A hand-over queued before the window is shown is not opened yet.
    w.QueueHandOver(first);
    EXPECT_FALSE(w.FHasImage);
    w.show();
    // Delivering posted events after show opens the queued file.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.FileName(), first);

    // An application-modal dialog holds back the next hand-over; 250 ms later the first file is
    // still open.
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    w.QueueHandOver(second);
    QTest::qWait(250);
    EXPECT_EQ(w.FileName(), first);
    dialog.hide();
    // Polls up to 40 times 25 ms, one second, for the hand-over once the dialog is hidden.
    for (int i = 0; i < 40 && w.FileName() != second; ++i)
        QTest::qWait(25);
    EXPECT_EQ(w.FileName(), second);

    // A termination request does not wait for the dialog, and drops what waited.
    dialog.show();
    w.QueueHandOver(third);
    w.QueueCloseRequest();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.FileName(), second);
}

TEST_F(MainWindowTest, AskApplyOnOpenFollowsTheOption)
{
    TfrmImage &w = mainWindow();
    // 0 never applies and 1 always does; -1 asks only when there is something to ask about.
    Options->ApplyOnOpen = 0;
    EXPECT_FALSE(w.AskApplyOnOpen());
    Options->ApplyOnOpen = 1;
    EXPECT_TRUE(w.AskApplyOnOpen());
    // Nothing to ask about while no area carries a colour.
    Options->ApplyOnOpen = -1;
    // The added area has no colour, so with -1 the call returns true without a question.
    w.FQORAreas->Add();
    EXPECT_TRUE(w.AskApplyOnOpen());
}

} // namespace

namespace {

// Answers each modal dialog that opens, as a user would, and notes its caption.
class DialogCloser
{
public:
    // Polls every 10 ms for the active modal dialog, records its caption, lets the callback answer
    // it and accepts it if it is still shown; the QTimer stops when the closer is destroyed.
    explicit DialogCloser(std::function<void(QDialog *)> answer = {})
        : m_answer(std::move(answer))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Nothing modal, or a dialog already hidden, is left for the next tick.
            if (!dialog || !dialog->isVisible())
                return;
            captions.push_back(dialog->windowTitle());
            if (m_answer)
                m_answer(dialog);
            // The callback may have closed the dialog itself, by Finish or by done(), and then it
            // is not accepted again.
            if (dialog->isVisible())
                dialog->accept();
        });
        m_timer.start();
    }

    std::vector<QString> captions;

private:
    std::function<void(QDialog *)> m_answer;
    QTimer m_timer;
};

// Delivers posted events, then runs the event loop for the given milliseconds so that deferred
// dialogs and window moves happen.
void settle(int ms = 300)
{
    QCoreApplication::sendPostedEvents();
    QTest::qWait(ms);
}

// The scheme report's quantity buttons open the main window's paint calculator over the
// report, and its result fills the row.
TEST_F(MainWindowTest, TheReportsQuantityButtonOpensThePaintCalculator)
{
    TfrmImage &w = mainWindow();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // A plain white picture with one appended row is enough to give the row an enabled calculator
    // button.
    TReportFormV2 form(nullptr, picture, QString());
    QString code;
    TColorManager::RGBtoQOR(51, 102, 153, code, true);
    form.Model().AppendRow(QStringLiteral("Area 1"), QStringLiteral("Satin"), code, QString(), QStringLiteral("Chart"));
    // Moves the data set's cursor to the appended row.
    form.Model().cdsReportData().First();
    form.show();
    const TReportFormV2::TEditRow &row = form.EditRows().at(0);
    ASSERT_TRUE(row.calculator->isEnabled());

    QWidget *parent = nullptr;
    bool onTop = true;
    float amount = -1;
    // Fills in a 10 by 8 wall with one single door on a smooth surface, finishes, and keeps the
    // parent, the topmost flag and the amount.
    DialogCloser closer([&](QDialog *dialog) {
        auto *calculator = qobject_cast<TPaintCalcuWzd *>(dialog);
        if (!calculator)
            return;
        parent = calculator->parentWidget();
        onTop = calculator->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        calculator->edtW1->setText(QStringLiteral("10"));
        calculator->edtH1->setText(QStringLiteral("8"));
        calculator->edtSingleDoors->setText(QStringLiteral("1"));
        calculator->rbSmooth->setChecked(true);
        calculator->btnFinish->click();
        amount = calculator->PaintAmount;
    });
    // The click opens the calculator modally; the closer answers it from its timer.
    row.calculator->click();
    EXPECT_EQ(closer.captions, std::vector<QString>{QStringLiteral("Paint Calculator")});
    // The calculator is parented to the report and not kept on top of other windows.
    EXPECT_EQ(parent, &form);
    EXPECT_FALSE(onTop);
    // The dimensions entered give about 0.15, within 0.005.
    EXPECT_NEAR(amount, 0.15, 0.005);
    // The row's quantity and unit must be the model's conversion of that amount.
    const auto expected = TSchemeReportModel::QuantityFromCalculator(amount, false);
    EXPECT_EQ(row.quantity->text(), TSchemeReportModel::FormatQuantity(expected.quantity));
    EXPECT_EQ(row.unit->currentText(), LoadStr(expected.unitString));
    (void)w;
}

TEST_F(MainWindowTest, TheViewerShowsTheNavigatorButtonAndStepsThroughTheZoomFactors)
{
    TfrmImage &w = mainWindow();
    // The viewer shows only the navigator, with hot-tracking, and steps through these zoom factors
    // in order.
    EXPECT_EQ(w.imgvMain->Options(), TImageViewer::TImageViewerOptions(TImageViewer::ivShowNavigator));
    EXPECT_EQ(w.imgvMain->NavigatorOptions(), TImageViewer::TImageNavigatorOptions(TImageViewer::ivHotTrack));
    EXPECT_EQ(w.imgvMain->ZoomFactors(),
              QStringList({"10", "25", "50", "75", "100", "200", "400", "600", "800", "1200", "1600"}));
}

TEST_F(MainWindowTest, FirstStartShowsTheWelcomeAndThenTheTip)
{
    Options->ShowWelcomeScreen = true;
    Options->ShowTips = true;
    const QString last = writeBmp(QStringLiteral("last.bmp"), quadrants(8, 8));
    // Gives the welcome's "last image" choice a file to open.
    Options->AddRecentFile(last);
    DialogCloser closer([](QDialog *dialog) {
        // "Open last edited image".
        if (auto *welcome = qobject_cast<TWelcomeDlg *>(dialog))
            welcome->rbLastImage->click();
    });
    TfrmImage &w = mainWindow();
    w.show();
    // The welcome and the tip open after the show; settle lets both come up and be answered.
    settle();
    EXPECT_EQ(closer.captions, (std::vector<QString>{QStringLiteral("Welcome to QOR Huevant"),
                                                     QStringLiteral("Tip of the Day")}));
    EXPECT_EQ(w.FileName(), last);
    // The built-in layout went through a temporary file that is gone again.
    EXPECT_FALSE(QFileInfo::exists(QDir(DesktopFolder()).filePath(TempDesktopFile)));
    EXPECT_TRUE(QDir(DesktopFolder()).exists());
}

// "Colorize sample image" opens the shipped sample while the user's folder holds no
// document of its own, and the open dialog on that folder once it does.
class WelcomeSampleTest : public MainWindowTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(WelcomeSampleTest, ColorizeSampleImageOpensTheShippedSampleWhenTheFolderHoldsNone)
{
    ASSERT_TRUE(QFileInfo::exists(GetSampleDocumentPath()));
    // Run once with an empty folder and once with a document copied into it.
    const bool folderHoldsOne = GetParam();
    const QString folder = tempPath(QStringLiteral("Pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    if (folderHoldsOne) {
        ASSERT_TRUE(QFile::copy(GetSampleDocumentPath(), folder + QStringLiteral("/mine.qor")));
    }
    Options->ShowWelcomeScreen = true;
    Options->LastSaveFolder = folder;
    tw::test::ScopedUserInterfaceRecorder ui;
    // Accepting the welcome unchanged takes its first choice, the sample.
    DialogCloser closer; // the welcome's first choice: the sample
    TfrmImage &w = mainWindow();
    w.show();
    settle();
    EXPECT_EQ(closer.captions, std::vector<QString>{QStringLiteral("Welcome to QOR Huevant")});
    if (folderHoldsOne) {
        // With a document in the folder, the choice shows the open dialog instead and no picture
        // is opened.
        EXPECT_EQ(ui->fileDialogs.size(), 1u);
        EXPECT_FALSE(w.hasImage());
        return;
    }
    EXPECT_TRUE(ui->fileDialogs.empty());
    ASSERT_TRUE(w.hasImage());
    // The sample opens under its bare file name with its three areas in this order.
    EXPECT_EQ(w.FileName(), QStringLiteral("Sample room.qor"));
    QStringList names;
    for (qsizetype i = 0; i < w.areas()->Count(); ++i)
        names << w.areas()->GetItem(i).GetChannelName();
    EXPECT_EQ(names, QStringList({"Back wall", "Left wall", "Right wall"}));
    // A save asks where the user's copy goes, in the user's folder; the program's own
    // file is left alone.
    ui->fileAnswers.push_back(QString());
    w.FileSave1Execute();
    EXPECT_EQ(ui->fileDialogs.size(), 1u);
    EXPECT_EQ(Options->LastSaveFolder, folder);
}

// Runs the sample test with false and with true.
INSTANTIATE_TEST_SUITE_P(EmptyAndFull, WelcomeSampleTest, ::testing::Bool());

// Entries whose local target is not installed cannot be chosen, and say why.
TEST_F(MainWindowTest, TutorialsThatAreNotInstalledAreDisabledWithTheirReason)
{
    TfrmImage &w = mainWindow();
    // Precondition: the tutorials target does not exist.
    ASSERT_FALSE(QFileInfo::exists(Options->Tutorials));
    EXPECT_FALSE(w.Tutorials1->isEnabled());
    // The tooltip and status tip both name the missing file.
    EXPECT_EQ(w.Tutorials1->toolTip(), MissingFileHint(Options->Tutorials));
    EXPECT_EQ(w.Tutorials1->statusTip(), w.Tutorials1->toolTip());
    // The brand's second link is the maker's online colour-chart service.
    EXPECT_TRUE(w.ViewColorChartLink1->isEnabled());
    // The second link is enabled and uses https.
    EXPECT_TRUE(Branding->GetLink2URL().startsWith(QStringLiteral("https://")));
}

TEST_F(MainWindowTest, StartWithADocumentShowsNoWelcomeButStillTheTip)
{
    Options->ShowWelcomeScreen = true;
    Options->ShowTips = true;
    const QString photo = writeBmp(QStringLiteral("start.bmp"), quadrants(8, 8));
    DialogCloser closer;
    TfrmImage &w = mainWindow();
    // A document given on the command line replaces the welcome, but the tip still comes.
    w.SetCommandLineDocument(photo);
    w.show();
    settle();
    EXPECT_EQ(closer.captions, std::vector<QString>{QStringLiteral("Tip of the Day")});
    EXPECT_EQ(w.FileName(), photo);
    // The command-line document is added to the recent list.
    EXPECT_EQ(Options->RecentFiles(), QStringList{photo});
}

TEST_F(MainWindowTest, TheWindowComesBackWhereItWasLeft)
{
    // A stored normal position of 900 x 650 at (30, 40) is restored as the frame geometry.
    Options->MainWindowPosition = {30, 40, 900, 650, TMainWindowPosition::Normal};
    TfrmImage &w = mainWindow();
    w.show();
    settle(50);
    EXPECT_EQ(w.frameGeometry(), QRect(30, 40, 900, 650));
    w.move(50, 60);
    settle(50);
    // Destroying the window writes the moved position back with the size unchanged.
    window.reset();
    EXPECT_EQ(Options->MainWindowPosition, (TMainWindowPosition{50, 60, 900, 650, TMainWindowPosition::Normal}));
}

TEST_F(MainWindowTest, ASavedDocumentKeepsItsAreasThroughTwoRoundTrips)
{
    TfrmImage &w = mainWindow();
    // The file is what counts here: the colours are not applied on opening, unasked.
    Options->ApplyOnOpen = 0;
    w.OpenDocument(writeBmp(QStringLiteral("wall.bmp"), quadrants(40, 30)), true, QString(), false);
    TQORArea &area = w.FQORAreas->Add();
    area.SetChannelName(QStringLiteral("Porch"));
    area.SetComments(QStringLiteral("repaint in May"));
    area.SetSphereID(17);
    area.SetColor(TColor(0x00336699));
    area.BuildArea(QRegion(3, 4, 10, 5), true);
    // Compared with what the area reports after SetColor, not with the literal passed.
    const TColor colour = area.GetColor();
    const QString document = tempPath(QStringLiteral("wall.qor"));
    w.SaveDocument(document);
    // Two rounds show that a document the window saved reopens and saves again without loss.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        w.OpenDocument(document, true, QString(), false);
        ASSERT_EQ(w.FQORAreas->Count(), 1);
        const TQORArea &reread = w.FQORAreas->GetItem(0);
        EXPECT_EQ(reread.GetChannelName(), QStringLiteral("Porch"));
        EXPECT_EQ(reread.GetComments(), QStringLiteral("repaint in May"));
        EXPECT_EQ(reread.GetSphereID(), 17);
        EXPECT_EQ(reread.GetColor(), colour);
        EXPECT_EQ(reread.region(), QRegion(3, 4, 10, 5));
        w.SaveDocument(document);
    }
}

TEST_F(MainWindowTest, OpeningADocumentAppliesItsColoursAsTheOptionSays)
{
    TfrmImage &w = mainWindow();
    int applied = 0;
    // The hook counts each application of all colours instead of applying them.
    w.SetApplyAllColors([&] { ++applied; });
    TQORImage image;
    image.SetVersion(QStringLiteral("2.0"));
    image.Assign(quadrants(20, 20));
    TAlphaChannel &channel = image.GetAlphaChannels().Add();
    channel.SetAlphaName(QStringLiteral("Wall"));
    channel.SetColor(0x00336699);
    channel.BuildChannel(QRegion(1, 1, 4, 3));
    const QString path = tempPath(QStringLiteral("coloured.qor"));
    image.SaveToFile(path);

    Options->ApplyOnOpen = 0;
    w.OpenDocument(path, true, QString(), false);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(w.tsEdit->currentIndex(), TfrmImage::emColorize);
    Options->ApplyOnOpen = 1;
    w.OpenDocument(path, true, QString(), false);
    // With 1 the colours are applied once on opening.
    EXPECT_EQ(applied, 1);
    // Asked: the answer of the question decides.
    Options->ApplyOnOpen = -1;
    // The closer answers the question dialog with No; done() closes it, so the closer does not
    // accept it as well.
    DialogCloser closer([](QDialog *dialog) { dialog->done(mrNo); });
    w.OpenDocument(path, true, QString(), false);
    EXPECT_EQ(closer.captions, std::vector<QString>{QStringLiteral("Apply Colors")});
    EXPECT_EQ(applied, 1);
}

} // namespace

namespace {

TEST_F(MainWindowTest, AMaximizedWindowKeepsItsNormalBounds)
{
    // A maximized state with stored normal bounds.
    Options->MainWindowPosition = {30, 40, 900, 650, TMainWindowPosition::Maximized};
    TfrmImage &w = mainWindow();
    w.show();
    settle(50);
    EXPECT_TRUE(w.isMaximized());
    window.reset();
    // After destruction, the normal bounds and the maximized state are written back unchanged.
    EXPECT_EQ(Options->MainWindowPosition, (TMainWindowPosition{30, 40, 900, 650, TMainWindowPosition::Maximized}));
}

} // namespace

namespace {

TEST_F(MainWindowTest, ALargePictureOpensFittedIntoTheViewer)
{
    TfrmImage &w = mainWindow();
    w.show();
    settle(50);
    // Resized after the first show so that the viewer has a known size before the open.
    w.resize(1000, 700);
    settle(50);
    w.OpenDocument(writeBmp(QStringLiteral("large.bmp"), quadrants(1600, 1200)), true, QString(), false);
    // Fitted into the viewer as the user sees it, less the scroll bar that the picture
    // needed at 100 %.
    const int ext = w.imgvMain->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w.imgvMain);
    const QSize viewer = w.imgvMain->size();
    EXPECT_DOUBLE_EQ(w.imgvMain->zoom(),
                     100.0 / std::max(1600.0 / viewer.width(), 1200.0 / (viewer.height() - ext)));
    settle(50);
    // Fitting must not change the viewer's size or leave a horizontal scroll bar.
    EXPECT_EQ(w.imgvMain->size(), viewer);
    EXPECT_FALSE(w.imgvMain->horizontalScrollBar()->isVisible());
}

} // namespace

namespace {

TEST_F(MainWindowTest, ALaterLaunchWithoutAFileOnlyBringsTheWindowBack)
{
    TfrmImage &w = mainWindow();
    w.show();
    settle(50);
    const QString photo = writeBmp(QStringLiteral("kept.bmp"), quadrants(8, 8));
    w.OpenDocument(photo, true, QString(), false);
    w.FModified = true;
    w.showMinimized();
    settle(50);
    // An empty hand-over restores the minimized window and asks no question.
    w.QueueHandOver(QString());
    settle(50);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    // The open picture and its unsaved changes stay as they were.
    EXPECT_EQ(w.FileName(), photo);
    EXPECT_TRUE(w.FModified);
    EXPECT_TRUE(ui->messages.empty());
}

} // namespace

namespace {

// A turn of a real event loop, which waits for events when it has none.
void runEventLoop()
{
    QEventLoop loop;
    // The loop quits after 20 ms; until then it handles and waits for events, idle-time updates
    // included.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

// Other windows change the document's state directly; the commands follow once the
// program is idle again, as the shortcuts must.
TEST_F(MainWindowTest, CommandsFollowStateSetByOtherWindows)
{
    TfrmImage &w = mainWindow();
    w.show();
    w.OpenDocument(writeBmp(QStringLiteral("edited.bmp"), quadrants(8, 8)), true, QString(), false);
    EXPECT_FALSE(w.FileSave1->isEnabled());
    // The flag is set directly, as another window would; Save is enabled only after a turn of the
    // event loop.
    w.FModified = true;
    runEventLoop();
    EXPECT_TRUE(w.FileSave1->isEnabled());
    // A changed option likewise updates the check mark of its command after a turn of the loop.
    Options->AutoApply = false;
    runEventLoop();
    EXPECT_FALSE(w.AutoApply1->isChecked());
}

} // namespace

namespace {

// A small document whose areas reach far beyond its 64 x 48 picture: one of strips one
// pixel wide crossed outside the picture by strips one pixel high, one inside.
TEST_F(MainWindowTest, AreasOfAnOpenedDocumentKeepToThePicture)
{
    TQORImage document;
    document.SetVersion(QStringLiteral("2.0"));
    document.Assign(quadrants(64, 48));
    TAlphaChannel &strips = document.GetAlphaChannels().Add();
    strips.SetAlphaName(QStringLiteral("Strips"));
    // Reaches one million pixels past every side of the 64 x 48 picture.
    constexpr std::int32_t far = 1000000;
    for (int i = 0; i < 1000; ++i) {
        // 1000 strips one pixel wide at even x from 0, and 1000 strips one pixel high, all a
        // million pixels above the picture.
        strips.GetRectangles().Add().setRect({2 * i, -far, 2 * i + 1, far});
        strips.GetRectangles().Add().setRect({-far, -far + 2 * i, far, -far + 2 * i + 1});
    }
    TAlphaChannel &wall = document.GetAlphaChannels().Add();
    wall.SetAlphaName(QStringLiteral("Wall"));
    wall.BuildChannel(QRegion(1, 1, 4, 3) + QRegion(10, 20, 30, 5));
    const QString path = tempPath(QStringLiteral("strips.qor"));
    document.SaveToFile(path);

    TfrmImage &w = mainWindow();
    w.OpenDocument(path, true, QString(), false);
    ASSERT_EQ(w.FQORAreas->Count(), 2);
    QRegion expected;
    // Within 64 x 48 only the vertical strips at x = 0, 2, ..., 62 remain, 32 of them, each
    // clipped to height 48.
    for (int x = 0; x < 64; x += 2)
        expected += QRect(x, 0, 1, 48);
    EXPECT_EQ(w.FQORAreas->GetItem(0).region(), expected);
    // The area inside the picture keeps its region unchanged.
    EXPECT_EQ(w.FQORAreas->GetItem(1).region(), QRegion(1, 1, 4, 3) + QRegion(10, 20, 30, 5));

    // Saved again, the document keeps its rectangles as they were stored.
    w.SaveDocument(path);
    TQORImage reread;
    reread.LoadFromFile(path);
    EXPECT_EQ(reread.GetAlphaChannels().GetItem(0).GetRectangles(), strips.GetRectangles());

    // A pasted picture of another size clips the areas made on it to its own size.
    QGuiApplication::clipboard()->setImage(quadrants(16, 12));
    // Yes to the question that the paste drops the areas.
    ui->answers = {mrYes};
    w.EditPaste2Execute();
    TQORArea &area = w.FQORAreas->Add();
    area.BuildArea(QRegion(10, 10, 20, 20), true);
    // An area of 10, 10, 20, 20 on the 16 x 12 picture clips to a width of 16 - 10 = 6 and a
    // height of 12 - 10 = 2.
    EXPECT_EQ(area.region(), QRegion(10, 10, 6, 2));
}

} // namespace

namespace {

// A stored size and place far beyond the screen (a damaged setting) come back within
// it, and so are written back.
TEST_F(MainWindowTest, AStoredWindowBeyondTheScreenComesBackOnIt)
{
    // A stored position far off every screen with a size larger than any.
    Options->MainWindowPosition = {-10000, -10000, 50000, 50000, TMainWindowPosition::Normal};
    TfrmImage &w = mainWindow();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Restoring the desktop without showing the window clamps the frame to the primary screen's
    // available area.
    w.RestoreDesktop();
    EXPECT_EQ(w.frameGeometry(), screen);
    // Destroying the window writes the clamped bounds back as a normal position.
    window.reset();
    EXPECT_EQ(Options->MainWindowPosition,
              (TMainWindowPosition{screen.x(), screen.y(), screen.width(), screen.height(),
                                   TMainWindowPosition::Normal}));

    // Shown, a window left partly off the screen with its title bar within reach stays
    // where it was.
    Options->MainWindowPosition = {screen.right() - 200, 40, 900, 650, TMainWindowPosition::Normal};
    TfrmImage &shown = mainWindow();
    shown.show();
    settle(50);
    EXPECT_EQ(shown.frameGeometry(), QRect(screen.right() - 200, 40, 900, 650));
}

} // namespace

namespace {

// On a fresh account the documents' folder does not exist yet: Open, Save As and the
// exports start in it (made now), Open with no name in it.
TEST_F(MainWindowTest, FileDialogsStartInTheDocumentsFolderMadeWhenMissing)
{
    TfrmImage &w = mainWindow();
    // The default folder lies under the home folder and must not exist at the start.
    const QString documents = DefaultSaveFolder();
    ASSERT_TRUE(documents.startsWith(QDir::homePath())) << documents.toStdString();
    ASSERT_TRUE(documents.endsWith(QStringLiteral("/QOR Zonepics")));
    ASSERT_FALSE(QFileInfo::exists(documents));

    // Opening creates the folder and starts the dialog in it, with no file name.
    w.FileOpen1->trigger();
    ASSERT_EQ(ui->fileDialogPaths.size(), 1u);
    EXPECT_EQ(ui->fileDialogPaths[0], documents);
    EXPECT_TRUE(QFileInfo(documents).isDir());

    QGuiApplication::clipboard()->setImage(quadrants(10, 10));
    w.NewFromClipboard();
    ASSERT_TRUE(w.isUntitled());
    // Gone again while the program runs: made again.
    ASSERT_TRUE(QDir(documents).removeRecursively());
    w.FileSaveAs1->trigger();
    w.FileExportJPG1->trigger();
    ASSERT_EQ(ui->fileDialogPaths.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        const QFileInfo proposed(ui->fileDialogPaths[i]);
        EXPECT_EQ(proposed.absolutePath(), documents) << i;
        EXPECT_TRUE(proposed.dir().exists()) << i;
        // Both proposals name the untitled picture inside the recreated folder.
        EXPECT_EQ(proposed.completeBaseName(), QStringLiteral("Image 1")) << i;
    }
}

// Every extension the open dialog offers is one that opening accepts, and a picture
// written with it opens; an extension it does not offer is refused as before.
TEST_F(MainWindowTest, WhatTheOpenDialogOffersOpens)
{
    TfrmImage &w = mainWindow();
    // Icon formats write only their standard sizes.
    const QImage picture = quadrants(16, 16);
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    QStringList offered;
    // Entries are separated by ";;", each ends in "(...)" with space-separated patterns; "*.jpg"
    // becomes "jpg" after dropping its first two characters.
    for (const QString &entry : GetOpenPictureFilter().split(QStringLiteral(";;"))) {
        const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
        // Each entry must have a description before its pattern list.
        ASSERT_GT(open, 0) << entry.toStdString();
        for (const QString &pattern : entry.mid(open + 1).chopped(1).split(QLatin1Char(' ')))
            offered << pattern.mid(2);
    }
    for (const char *expected : {"qor", "jpg", "jpeg", "jpe", "jfif", "png", "bmp", "gif", "webp", "ico"})
        EXPECT_TRUE(offered.contains(QLatin1String(expected))) << expected;
    // An extension can appear in more than one entry, so duplicates are removed before opening.
    offered.removeDuplicates();

    int opened = 0;
    for (const QString &suffix : offered) {
        SCOPED_TRACE(suffix.toStdString());
        const QString path = tempPath(QStringLiteral("picture.") + suffix);
        EXPECT_TRUE(TfrmImage::IsKnownExtension(path));
        EXPECT_TRUE(TfrmImage::IsKnownExtension(tempPath(QStringLiteral("PICTURE.") + suffix.toUpper())));
        // Documents and JPEG suffixes are written by the program's own writers, other suffixes by
        // Qt where it has a writer, and the rest are skipped.
        if (suffix == QLatin1String("qor"))
            writeDocument(QStringLiteral("picture.qor"), picture);
        else if (jpegPictureSuffixes().contains(suffix))
            tw::test::writeFile(path, tw::document::encodeJpeg(picture, 95));
        else if (writable.contains(suffix.toLatin1()))
            ASSERT_TRUE(QImageWriter(path, suffix.toLatin1()).write(picture));
        else
            continue;
        // Each offered extension must open with the picture's size intact.
        w.OpenDocument(path, false, QString(), false);
        EXPECT_EQ(w.FileName(), path);
        EXPECT_EQ(w.FOriginalBitmap.size(), picture.size());
        ++opened;
    }
    // At least the ten listed extensions must have opened.
    EXPECT_GE(opened, 10);

    // Text, and extensions the dialog does not offer, give the format error.
    for (const char *name : {"notes.txt", "picture.psp", "picture.pcx"}) {
        tw::test::writeFile(tempPath(QLatin1String(name)), "not a picture\n");
        EXPECT_EQ(exceptionText([&] { w.OpenDocument(tempPath(QLatin1String(name)), false, QString(), false); }),
                  QStringLiteral("Invalid file format."))
            << name;
    }
}

} // namespace

namespace {

// A picture as a desktop's clipboard hands it over: encoded bytes, decoded by Qt's
// picture readers only when the picture is asked for.
class EncodedClipboardPicture : public QMimeData
{
public:
    explicit EncodedClipboardPicture(QByteArray png) : m_png(std::move(png)) {}
    // Offers the image type and PNG bytes, as a desktop clipboard does.
    QStringList formats() const override
    {
        return {QStringLiteral("application/x-qt-image"), QStringLiteral("image/png")};
    }

protected:
    // The image is decoded only when asked for, so Qt's allocation limit applies at paste time.
    QVariant retrieveData(const QString &mimeType, QMetaType) const override
    {
        if (mimeType == QLatin1String("application/x-qt-image"))
            return QImage::fromData(m_png, "PNG");
        if (mimeType == QLatin1String("image/png"))
            return m_png;
        return {};
    }

private:
    QByteArray m_png;
};

// Encodes the picture as PNG in memory; a failed encode fails the test.
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

// Qt's readers refuse pictures above their allocation limit, the clipboard's too: the
// start-up sets it to the program's own pixel limit, and a paste that fails all the
// same says so.
TEST_F(MainWindowTest, ALargeClipboardPicturePastesAndAFailedPasteSaysSo)
{
    // The previous limit is restored at the end so other tests see Qt's own.
    const int previousLimit = QImageReader::allocationLimit();
    // Qt's own limit stands in scaled down (16 MB instead of 256 MB), and so does the
    // picture that exceeds it.
    QImageReader::setAllocationLimit(16);
    // 2400 x 1800 x 4 bytes is 17,280,000 bytes, just above the 16,777,216 bytes of 16 MB, so Qt
    // refuses it.
    QImage large(2400, 1800, QImage::Format_RGB32);
    large.fill(0xFF336699);
    const QByteArray png = pngOf(large);
    ASSERT_TRUE(QImage::fromData(png, "PNG").isNull());

    // Raises the limit; the value is in megabytes, so shifting by 20 gives bytes, at least 4 per
    // pixel of the program's pixel limit.
    SetPictureReaderAllocationLimit();
    EXPECT_GE(qint64(QImageReader::allocationLimit()) << 20, tw::document::kDefaultPixelLimit * 4);
    TfrmImage &w = mainWindow();
    w.OpenDocument(writeDocument(QStringLiteral("room.qor"), quadrants(40, 30)), true, QString(), false);
    w.tsEdit->setCurrentIndex(TfrmImage::emPrepare);
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(new EncodedClipboardPicture(png));
    ui->answers = {mrYes};
    w.EditPaste2Execute();
    // Only the question about the areas is shown; the large picture pastes.
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(w.FOriginalBitmap.size(), QSize(2400, 1800));
    EXPECT_EQ(w.FOriginalBitmap.pixel(5, 5), 0xFF336699u);

    // Bytes that do not decode: after the question was answered Yes, a message.
    w.FModified = false;
    w.OpenDocument(writeDocument(QStringLiteral("room.qor"), quadrants(40, 30)), true, QString(), false);
    // The first 100 bytes of the PNG cannot be decoded.
    QGuiApplication::clipboard()->setMimeData(new EncodedClipboardPicture(png.left(100)));
    ui->messages.clear();
    ui->answers = {mrYes};
    w.EditPaste2Execute();
    // The areas question comes first, then the error, and the document stays as it was.
    ASSERT_EQ(ui->messages.size(), 2u);
    EXPECT_EQ(ui->messages[0].text, LoadStr(1027));
    EXPECT_EQ(ui->messages[1].text, QStringLiteral("The picture on the clipboard cannot be pasted."));
    EXPECT_EQ(ui->messages[1].type, TMsgDlgType::mtError);
    EXPECT_EQ(w.FOriginalBitmap.size(), QSize(40, 30));
    EXPECT_EQ(w.FQORAreas->Count(), 1);

    QGuiApplication::clipboard()->clear();
    QImageReader::setAllocationLimit(previousLimit);
}

} // namespace

namespace {

// Without a desktop opener nothing opens the help or a web page: each says so instead
// of doing nothing visible.
TEST_F(MainWindowTest, WithoutADesktopOpenerHelpAndWebLinksSaySo)
{
    TfrmImage &w = mainWindow();
    w.show();
    w.activateWindow();
    settle(50);
    ASSERT_EQ(QApplication::activeWindow(), &w);
    // Every desktop open now fails, as on a desktop without an opener.
    ui->openUrlResult = false;
    // F1 goes to the help, the next two actions to web pages, and each attempt is recorded.
    QTest::keyClick(&w, Qt::Key_F1);
    w.CheckUpdates1->trigger();
    w.TechSupport1->trigger();
    ASSERT_EQ(ui->openedUrls.size(), 3u);
    ASSERT_EQ(ui->messages.size(), 3u);
    // The help is a local file shown with native separators; the pages are shown as their URLs.
    EXPECT_EQ(ui->messages[0].text,
              QStringLiteral("The help could not be opened: no program on this desktop opens its page:\n%1")
                  .arg(QDir::toNativeSeparators(ui->openedUrls[0].toLocalFile())));
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_EQ(ui->messages[i].text,
                  QStringLiteral("The page could not be opened: no program on this desktop opens it:\n%1")
                      .arg(ui->openedUrls[i].toString()));
    for (const auto &message : ui->messages) {
        EXPECT_EQ(message.type, TMsgDlgType::mtError);
        EXPECT_EQ(message.buttons, TMsgDlgButtons(TMsgDlgBtn::mbOK));
    }
}

// Help contents belong to the main window: a floating tool window or a dialog in front
// disables them, and F1 there does not open them.
TEST_F(MainWindowTest, HelpContentsOnlyWhileTheMainWindowIsActive)
{
    TfrmImage &w = mainWindow();
    w.show();
    w.activateWindow();
    settle(50);
    ASSERT_EQ(QApplication::activeWindow(), &w);
    EXPECT_TRUE(w.HelpContents2->isEnabled());
    EXPECT_EQ(w.HelpContents2->shortcut(), QKeySequence(Qt::Key_F1));

    // A tool window owned by the main window, then a dialog, each made active in turn.
    QWidget tool(&w, Qt::Tool);
    tool.resize(200, 150);
    QDialog dialog(&w);
    for (QWidget *front : {&tool, static_cast<QWidget *>(&dialog)}) {
        SCOPED_TRACE(front == &tool ? "tool window" : "dialog");
        front->show();
        front->activateWindow();
        settle(50);
        ASSERT_EQ(QApplication::activeWindow(), front);
        // Help contents are disabled while another window is active, and F1 there opens nothing.
        EXPECT_FALSE(w.HelpContents2->isEnabled());
        QTest::keyClick(front, Qt::Key_F1);
        settle(50);
        EXPECT_TRUE(ui->openedUrls.empty());
        front->hide();
    }

    // Once the main window is active again, F1 opens the help's start page.
    w.activateWindow();
    settle(50);
    EXPECT_TRUE(w.HelpContents2->isEnabled());
    QTest::keyClick(&w, Qt::Key_F1);
    ASSERT_EQ(ui->openedUrls.size(), 1u);
    EXPECT_TRUE(ui->openedUrls[0].path().endsWith(QStringLiteral("/Help/0.html")));
}

} // namespace
