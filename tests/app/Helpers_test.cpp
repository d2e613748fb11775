/*
 * Tests the program's small helpers with GoogleTest: message dialogs, the string table, rounded
 * comparison, rectangle and modifier conversion, product ids read from tree nodes, image
 * information defaults, open-dialog filters, window placement and the application folders. Most
 * dialog tests put a ScopedUserInterfaceRecorder in place of the global user interface service.
 * The recorder keeps each message and opened URL and answers with queued or preset results, so
 * nothing waits for a person. Leaving the recorder's scope puts the previous service back, so each
 * recorder must live until the test's last check on it. The folder tests run under the
 * TempHomeTest fixture and check paths against the application directory and the environment's
 * XDG_DATA_HOME.
 */
#include "AppFolders.h"
#include "Exception.h"
#include "ImageInformation.h"
#include "MessageDlg.h"
#include "MiscUtils.h"
#include "PictureFilters.h"
#include "ProductID.h"
#include "QORTreeView.h"
#include "StringTable.h"
#include "TempHomeTest.h"
#include "UserInterfaceRecorder.h"
#include "WindowPlacement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <stdexcept>

using tw::test::ScopedUserInterfaceRecorder;

TEST(MessageDlg, GoesThroughTheServiceWithTextTypeAndButtons)
{
    ScopedUserInterfaceRecorder ui;
    // The recorder hands out the answers in the order they are queued: the first dialog gets mrNo
    // and the second gets mrYes, which is what the two EXPECT_EQ calls below check.
    ui->answers = {mrNo, mrYes};
    EXPECT_EQ(ShowMessageDlg(QStringLiteral("Save?"), TMsgDlgType::mtConfirmation,
                             TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo | TMsgDlgBtn::mbCancel),
              mrNo);
    // The Res variant takes a string-table id rather than text. Id 1023 loads "<not available>",
    // and the recorder sees that loaded text, as the check on messages[1] shows.
    EXPECT_EQ(ShowMessageDlgRes(1023, TMsgDlgType::mtWarning, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo), mrYes);
    ASSERT_EQ(ui->messages.size(), 2u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("Save?"));
    EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(ui->messages[0].buttons, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo | TMsgDlgBtn::mbCancel);
    EXPECT_EQ(ui->messages[1].text, QStringLiteral("<not available>"));
    EXPECT_EQ(ui->messages[1].type, TMsgDlgType::mtWarning);
}

TEST(MessageDlg, TheBoxShowsOutsideTextLiterally)
{
    // Server and database messages may hold markup; the box shows it as typed.
    TQtUserInterface ui;
    // A real TQtUserInterface is used here, so messageDlg opens a modal QMessageBox and runs its
    // own event loop until a button ends it.
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // The zero-delay timer fires only once the modal loop is running. It reads the active modal
    // box's text and format, then clicks No so that messageDlg returns.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        shown = box->text();
        format = box->textFormat();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(ui.messageDlg(QStringLiteral("<b>refused</b>\n\rby the server"), TMsgDlgType::mtError,
                            TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo),
              mrNo);
    EXPECT_EQ(format, Qt::PlainText);
    // Because the format is PlainText, the markup stays as typed. The carriage return that
    // followed the newline in the input is gone from the shown text.
    EXPECT_EQ(shown, QStringLiteral("<b>refused</b>\nby the server"));
}

// With no opener on the PATH the desktop service answers that nothing opened the page,
// which the program's callers turn into a message.
TEST(MessageDlg, TheDesktopServiceAnswersFalseWithoutAnOpener)
{
    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    QFile page(empty.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    // PATH and BROWSER are saved first so they can be put back after the call.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    // PATH now names a bin folder inside the empty temporary directory. That folder does not
    // exist, so no opener program can be found on the path.
    qputenv("PATH", QFile::encodeName(empty.path() + QStringLiteral("/bin")));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    TQtUserInterface ui;
    // The URL is opened before the environment is restored, so the lookup sees only the stripped
    // PATH and no browser variables.
    const bool opened = ui.openUrl(QUrl::fromLocalFile(page.fileName()));
    qputenv("PATH", path);
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);
    EXPECT_FALSE(opened);
}

TEST(MessageDlg, RecorderIsRemovedWithItsScope)
{
    // The service is compared by address: while the recorder lives, userInterface() is the
    // recorder itself, and after its scope ends it is the earlier object again.
    TUserInterface *before = &userInterface();
    {
        ScopedUserInterfaceRecorder ui;
        EXPECT_EQ(&userInterface(), &*ui);
    }
    EXPECT_EQ(&userInterface(), before);
}

TEST(MessageDlg, GuardShowsErrorsAndSwallowsAborts)
{
    ScopedUserInterfaceRecorder ui;
    // guarded runs the lambda and handles what it throws. An Exception becomes an error box with
    // an OK button, EAbort shows nothing, and a std::runtime_error shows its what() text. The
    // count of two messages proves that the abort was silent.
    guarded([] { throw Exception(QStringLiteral("Invalid file format.")); });
    guarded([] { throw EAbort(); });
    guarded([] { throw std::runtime_error("disk full"); });
    bool ran = false;
    // A body that throws nothing simply runs and adds no message.
    guarded([&] { ran = true; });
    EXPECT_TRUE(ran);
    ASSERT_EQ(ui->messages.size(), 2u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("Invalid file format."));
    EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(ui->messages[0].buttons, TMsgDlgButtons(TMsgDlgBtn::mbOK));
    EXPECT_EQ(ui->messages[1].text, QStringLiteral("disk full"));
}

TEST(StringTable, HoldsExactTextsAndAnswersEmptyForUnknownIds)
{
    EXPECT_EQ(LoadStr(1023), QStringLiteral("<not available>"));
    // Id 1004 is one semicolon-separated list of "*.ext" patterns. Only its two ends are checked
    // here.
    EXPECT_TRUE(LoadStr(1004).startsWith(QStringLiteral("*.qor;*.png;*.psp;")));
    EXPECT_TRUE(LoadStr(1004).endsWith(QStringLiteral(";*.jfif;*.bmp")));
    // An unknown id is not an error: HasStr reports false and LoadStr returns an empty string.
    EXPECT_FALSE(HasStr(999999));
    EXPECT_TRUE(LoadStr(999999).isEmpty());
}

TEST(CompareRounded, ComparesWholeParts)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The rows show that CompareRounded cuts both values toward zero before comparing. For
    // example, -0.5 and 0.4 both become 0 and compare equal, while -1.5 becomes -1 and -0.5
    // becomes 0, which gives -1. Infinity compares above 1e300, and -infinity compares below 0.
    struct Row
    {
        double a, b;
        int expected;
    } rows[] = {
        {2.9, 2.1, 0},   {-0.5, 0.4, 0},  {3.0, 2.99, 1}, {2.99, 3.0, -1}, {-1.5, -0.5, -1},
        {-2.1, -2.9, 0}, {1e300, 1e300, 0}, {inf, 1e300, 1}, {-inf, 0.0, -1},
    };
    for (const Row &r : rows)
        EXPECT_EQ(CompareRounded(r.a, r.b), r.expected) << r.a << " " << r.b;
}

TEST(NormalizeRect, RectangleDrawnBackwardsComesOutTheRightWayRound)
{
    // The fields are left, top, right, bottom. Each pair is swapped on its own when it is
    // backwards: the first case swaps both pairs, the second swaps only top and bottom, and the
    // third is already in order and stays unchanged.
    EXPECT_EQ(NormalizeRect({30, 40, 10, 20}), (tw::ExclusiveRect{10, 20, 30, 40}));
    EXPECT_EQ(NormalizeRect({10, 40, 30, 20}), (tw::ExclusiveRect{10, 20, 30, 40}));
    EXPECT_EQ(NormalizeRect({10, 20, 30, 40}), (tw::ExclusiveRect{10, 20, 30, 40}));
}

TEST(ShiftState, MapsShiftCtrlAndAlt)
{
    EXPECT_EQ(ShiftStateFromModifiers(Qt::NoModifier), TShiftState());
    // Only Shift, Ctrl and Alt are carried over. The Meta modifier is dropped from the result.
    EXPECT_EQ(ShiftStateFromModifiers(Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier),
              TShiftStateFlag::ssShift | TShiftStateFlag::ssCtrl);
    EXPECT_EQ(ShiftStateFromModifiers(Qt::AltModifier), TShiftState(TShiftStateFlag::ssAlt));
}

namespace {
// failureOf builds a TProductID from the item and returns the Exception message if construction
// throws, or an empty string if it succeeds. The message names the link in the node chain that is
// missing.
QString failureOf(const QTreeWidgetItem *item)
{
    try {
        TProductID id(item, &TQORTreeView::NodeRecordId);
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}
} // namespace

TEST(ProductID, TakesTheIdsOfNodeParentAndGrandparent)
{
    TQORTreeView tree;
    TQORTreeNode *category = tree.AddNode(nullptr, QStringLiteral("Paints"));
    TQORTreeNode *company = tree.AddNode(category, QStringLiteral("Company"));
    TQORTreeNode *product = tree.AddNode(company, QStringLiteral("Product"));
    TQORTreeView::SetNodeData(category, 7);
    TQORTreeView::SetNodeData(company, -3);
    TQORTreeView::SetNodeData(product, 123456789);
    // The three ids come from the node, its parent and its grandparent, in that order, so the
    // product node yields (123456789, -3, 7).
    EXPECT_EQ(TProductID(product, &TQORTreeView::NodeRecordId), TProductID(123456789, -3, 7));

    // Each failing case names its missing piece: a null node, a root with no parent, a node with
    // no grandparent, and below, a node that has no data set.
    EXPECT_EQ(failureOf(nullptr), QStringLiteral("aNode"));
    EXPECT_EQ(failureOf(category), QStringLiteral("aParent"));
    EXPECT_EQ(failureOf(company), QStringLiteral("aParent->Parent"));
    EXPECT_EQ(failureOf(tree.AddNode(company, QStringLiteral("no data"))), QStringLiteral("aNode->Data"));
    // The root "bare" never gets data, so the leaf under it has data for itself and its parent but
    // fails on its grandparent's data.
    TQORTreeNode *bare = tree.AddNode(nullptr, QStringLiteral("bare"));
    TQORTreeNode *child = tree.AddNode(bare, QStringLiteral("child"));
    TQORTreeView::SetNodeData(child, 1);
    TQORTreeNode *leaf = tree.AddNode(child, QStringLiteral("leaf"));
    TQORTreeView::SetNodeData(leaf, 2);
    EXPECT_EQ(failureOf(leaf), QStringLiteral("aParent->Parent->Data"));
}

TEST(ImageInformation, ResetsToNothingCreatedToday)
{
    TImageInformation info;
    EXPECT_EQ(info.Version, QStringLiteral("<not available>"));
    EXPECT_TRUE(info.Author.isEmpty());
    EXPECT_TRUE(info.Comments.isEmpty());
    // The creation date is set to midnight. A one-day tolerance is allowed because the day can
    // change between the constructor and currentDate().
    EXPECT_EQ(info.CreationDate.time(), QTime(0, 0));
    EXPECT_LE(std::abs(info.CreationDate.date().daysTo(QDate::currentDate())), 1);
    EXPECT_EQ(info.Width, 0);
    EXPECT_EQ(info.Height, 0);

    info.Version = QStringLiteral("2.0");
    info.Width = 640;
    // The copy carries the fields that were assigned afterwards, not the reset values.
    TImageInformation copy = info;
    EXPECT_EQ(copy.Version, QStringLiteral("2.0"));
    EXPECT_EQ(copy.Width, 640);
}

TEST(PictureFilters, ListOnlyWhatTheReaderReadsPlusDocuments)
{
    const QString filter = GetOpenPictureFilter();
    // The entries are separated by ";;", the form Qt file dialogs use. The first entry combines
    // all patterns, and the second lists only QOR files.
    const QStringList entries = filter.split(QStringLiteral(";;"));
    ASSERT_GE(entries.size(), 3);
    EXPECT_TRUE(entries[0].startsWith(QStringLiteral("All Pictures (*.qor ")));
    EXPECT_EQ(entries[1], QStringLiteral("QOR Files (*.qor)"));

    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    ASSERT_TRUE(formats.contains("png"));
    for (const QString &entry : entries) {
        // The patterns of each entry lie between its last "(" and the closing ")". chopped(1)
        // drops the ")", and the space-separated parts must each start with "*.".
        const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
        ASSERT_GT(open, 0) << entry.toStdString();
        ASSERT_TRUE(entry.endsWith(QLatin1Char(')'))) << entry.toStdString();
        for (const QString &pattern : entry.mid(open + 1).chopped(1).split(QLatin1Char(' '))) {
            ASSERT_TRUE(pattern.startsWith(QStringLiteral("*."))) << entry.toStdString();
            const QString suffix = pattern.mid(2);
            // JPEG the program decodes itself.
            EXPECT_TRUE(suffix == QStringLiteral("qor") || jpegPictureSuffixes().contains(suffix)
                        || formats.contains(suffix.toLatin1()))
                << suffix.toStdString();
        }
    }
    EXPECT_TRUE(filter.contains(QStringLiteral("*.jpg")));
    // The spaces on both sides show that jfif sits inside the All Pictures list and is not its
    // last pattern.
    EXPECT_TRUE(entries[0].contains(QStringLiteral(" *.jfif ")));
    // Listed by the old table but not readable here.
    EXPECT_FALSE(filter.contains(QStringLiteral("*.psp")));

    // The known-extensions list uses the string-table style: ";"-separated "*.ext" patterns,
    // starting with qor.
    const QString known = GetKnownImageExtensions();
    EXPECT_TRUE(known.startsWith(QStringLiteral("*.qor;")));
    EXPECT_TRUE(known.contains(QStringLiteral(";*.png")));
    EXPECT_FALSE(known.contains(QStringLiteral("*.psp")));
}

TEST(WindowPlacement, StoredBoundsAreBroughtOntoTheScreens)
{
    const QList<QRect> one{QRect(0, 0, 1920, 1050)};
    // A second screen to the right, lower and smaller; the desktop's box is 3200 x 1050.
    const QList<QRect> two{QRect(0, 0, 1920, 1050), QRect(1920, 200, 1280, 800)};
    // The coordinates are 64-bit so that cases like i32max plus i32max can be passed without
    // overflowing before FitWindowToDesktop sees them.
    constexpr std::int64_t i32min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t i32max = std::numeric_limits<std::int32_t>::max();
    struct Case
    {
        const char *what;
        std::int64_t left, top, width, height;
        QList<QRect> screens;
        QRect expected;
    };
    // When a window has to move, it is placed fully on a screen. For example, at left 1850 the
    // 900-pixel window is moved to 1920 - 900 = 1020, and its top goes to 1050 - 650 = 400. In the
    // gap below the second screen, the top becomes that screen's bottom minus the height: 1000 -
    // 600 = 400. A zero or negative size becomes 1 x 1, and with no screens known the result is
    // 800 x 600 at the origin.
    const Case cases[] = {
        {"inside stays", 30, 40, 900, 650, one, QRect(30, 40, 900, 650)},
        {"partly off to the right, grip reachable", 1800, 500, 900, 650, one, QRect(1800, 500, 900, 650)},
        {"partly off to the left, grip reachable", -800, 100, 900, 650, one, QRect(-800, 100, 900, 650)},
        {"grip too narrow on the screen", 1850, 500, 900, 650, one, QRect(1020, 400, 900, 650)},
        {"title above the screen", 100, -10, 900, 650, one, QRect(100, 0, 900, 650)},
        {"far beyond and huge", -10000, -10000, 50000, 50000, one, QRect(0, 0, 1920, 1050)},
        {"larger than the screen only", 0, 0, 5000, 4000, one, QRect(0, 0, 1920, 1050)},
        {"extreme values", i32max, i32min, i32max, i32max, one, QRect(0, 0, 1920, 1050)},
        {"zero size", 10, 10, 0, -5, one, QRect(10, 10, 1, 1)},
        {"on the second screen", 2000, 300, 900, 600, two, QRect(2000, 300, 900, 600)},
        {"mostly on the second screen", 3150, 250, 900, 600, two, QRect(2300, 250, 900, 600)},
        {"in the gap below the second screen", 2000, 1020, 900, 600, two, QRect(2000, 400, 900, 600)},
        {"as wide as the desktop", 0, 0, 3200, 1050, two, QRect(0, 0, 3200, 1050)},
        {"no screen known", 5000, 5000, 900, 650, {}, QRect(0, 0, 800, 600)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitWindowToDesktop(c.left, c.top, c.width, c.height, c.screens), c.expected) << c.what;
}

TEST(FreePlaceFor, AWindowStaysWhereItIsFreeAndOtherwiseTakesTheNearestFreePlace)
{
    const QRect area(0, 0, 400, 300);
    const QRect tabs(0, 40, 120, 20);
    const QRect caption(200, 100, 150, 20);
    // FreePlaceFor returns the top-left corner for the wanted rectangle. The corner stays
    // unchanged when nothing in keepClear is hit, and also when no free place exists or the
    // rectangle is larger than the area. Otherwise the window moves down below the obstacle: to 64
    // past the tabs, which end at 60, and to 120 for the caption.
    const struct
    {
        const char *what;
        QRect wanted;
        QList<QRect> keepClear;
        QPoint expected;
    } cases[] = {
        {"free", QRect(10, 100, 100, 80), {tabs, caption}, QPoint(10, 100)},
        {"on the tabs: just below them", QRect(0, 30, 100, 80), {tabs, caption}, QPoint(0, 64)},
        {"on a title bar: just below it", QRect(200, 100, 100, 80), {caption}, QPoint(200, 120)},
        {"larger than the area stays", QRect(0, 0, 500, 80), {tabs}, QPoint(0, 0)},
        {"nowhere free stays", QRect(0, 0, 100, 80), {area}, QPoint(0, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FreePlaceFor(c.wanted, c.keepClear, area), c.expected) << c.what;
}

// This empty subclass only gives TEST_F a fixture name built on TempHomeTest.
class AppFoldersTest : public tw::test::TempHomeTest
{
};

TEST_F(AppFoldersTest, DataFolderIsBesideTheProgramInABuildTree)
{
    const QString folder = GetAppFolder();
    // When run from a build tree, the application folder is the executable's own directory with a
    // trailing slash, and the tutorial paths are built under it.
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    EXPECT_EQ(GetDefaultTutorialsPath(), folder + QStringLiteral("Tutorials/index.htm"));
    EXPECT_EQ(GetTutorialProgramPath(), folder + QStringLiteral("Tutorials/Primerun"));
}

TEST_F(AppFoldersTest, WritableFolderLiesInTheUsersDataFolder)
{
    const QString folder = GetWritableFolder();
    EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(folder.startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QLatin1Char('/')))
        << folder.toStdString();
}

// An installed tutorial that no program on the desktop opens is not a silent click.
TEST_F(AppFoldersTest, TutorialIsOpenedByTheDesktopAndADesktopWithoutAnOpenerSaysSo)
{
    const QString program = tempPath(QStringLiteral("Primerun"));
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ScopedUserInterfaceRecorder ui;
    // With the recorder's default result, opening succeeds: the program file is passed as a
    // local-file URL and no message is shown.
    RunTutorialProgram(program);
    ASSERT_EQ(ui->openedUrls.size(), 1u);
    EXPECT_EQ(ui->openedUrls[0], QUrl::fromLocalFile(program));
    EXPECT_TRUE(ui->messages.empty());

    // After openUrlResult is set to false, the same call reports an error that gives the path with
    // native separators.
    ui->openUrlResult = false;
    RunTutorialProgram(program);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text,
              QStringLiteral("The file could not be opened: no program on this desktop opens it:\n%1")
                  .arg(QDir::toNativeSeparators(program)));
    EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtError);
}

TEST_F(AppFoldersTest, AMissingTutorialIsNotStartedAndMissingTargetsSayWhy)
{
    ScopedUserInterfaceRecorder ui;
    // The build tree has no installed tutorial program, so RunTutorialProgram() with no argument
    // neither opens anything nor shows a message.
    ASSERT_FALSE(QFileInfo::exists(GetTutorialProgramPath()));
    RunTutorialProgram();
    EXPECT_TRUE(ui->openedUrls.empty());
    EXPECT_TRUE(ui->messages.empty());

    const QString there = tempPath(QStringLiteral("index.htm"));
    QFile file(there);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missing = tempPath(QStringLiteral("Tutorials/index.htm"));
    // MissingFileHint returns an empty string for an existing file, whether given as a path or as
    // a file URL, and for a web address. A missing local target gets a hint that gives its plain
    // path in both forms, and an empty address gets its own hint.
    const struct
    {
        QString address;
        QString hint;
    } cases[] = {
        {there, QString()},
        {QUrl::fromLocalFile(there).toString(), QString()},
        {QStringLiteral("https://www.tintwise.com/colorcharts/"), QString()},
        {missing, QStringLiteral("Not installed: %1 is not there.").arg(missing)},
        {QUrl::fromLocalFile(missing).toString(), QStringLiteral("Not installed: %1 is not there.").arg(missing)},
        {QString(), QStringLiteral("Not available: no address is set.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MissingFileHint(c.address), c.hint) << c.address.toStdString();
}

TEST(DrawShadowText, ShadowAndTextStayInTheirClipsAndThePenComesBack)
{
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold));
    painter.setPen(QColor(Qt::blue));
    const QRect rect(10, 5, 60, 25);
    // The text is wide enough to overflow the 60-pixel rectangle, so any ink found outside the
    // allowed area would mean that drawing was not clipped.
    DrawShadowText(painter, rect, 12, 6, QColor(Qt::red), QStringLiteral("WWWWWWWWWW"));
    // The call must leave the painter as it found it: the blue pen is back and no clipping remains
    // set.
    EXPECT_EQ(painter.pen().color(), QColor(Qt::blue));
    EXPECT_FALSE(painter.hasClipping());
    painter.end();

    // The shadow is drawn two pixels right and down, so the union of the rectangle and its shifted
    // copy bounds all ink. Every pixel outside that union must still be white.
    const QRect both = rect.united(rect.translated(2, 2));
    bool blue = false, red = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (!both.contains(x, y)) {
                ASSERT_EQ(p, qRgb(255, 255, 255)) << x << "," << y;
            }
            // Both pure colours must appear at least once, which shows that the text and the
            // shadow were both drawn.
            blue |= p == qRgb(0, 0, 255);
            red |= p == qRgb(255, 0, 0);
        }
    }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(red);
}
