/*
 * Exercises the shell controls against a temporary folder tree. ShellTest gives each test a fresh
 * root under the fixture's temporary path, plus a recorder that captures message dialogs and feeds
 * them queued answers. The tests cover root resolution, renaming, listing order and filtering,
 * keyboard search, thumbnails, and background listing of big folders in batches, including
 * dropping a listing when another folder is chosen. They also cover linking tree, list and combo,
 * file drops, and moves and copies, including replacement, cross-file-system moves, cancellation
 * and running out of space. ShownList and BetweenBatches let the listing tests watch the event
 * loop while entries arrive.
 */
#include "FileOperations.h"
#include "ShellChangeNotifier.h"
#include "ShellComboBox.h"
#include "ShellFileOperation.h"
#include "ShellFolder.h"
#include "ShellListView.h"
#include "ShellTreeView.h"
#include "ThumbnailThread.h"
#include "ThumbnailsImageList.h"

#include "Exception.h"
#include "SmallFileSystem.h"
#include "TempHomeTest.h"
#include "TestFiles.h"
#include "UserInterfaceRecorder.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {

using tw::test::readFile;
using tw::test::writeFile;

// Runs f and returns the message of the Exception it throws, or an empty string when it throws
// none; other exception types pass through.
QString exceptionText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

class ShellTest : public tw::test::TempHomeTest
{
protected:
    // Each test gets a fresh "root" folder under the fixture's temporary path; at and mkdir
    // resolve names against it.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        root = tempPath(QStringLiteral("root"));
        ASSERT_TRUE(QDir().mkpath(root));
    }
    QString at(const QString &name) const { return QDir(root).filePath(name); }
    void mkdir(const QString &name) const { ASSERT_TRUE(QDir().mkpath(at(name))); }

    QString root;
    // Holds the dialogs shown during a test and the answers they will get, read through
    // ui->messages and ui->answers.
    tw::test::ScopedUserInterfaceRecorder ui;
};

TEST_F(ShellTest, RootNamesAndPaths)
{
    // Desktop and My Computer both resolve to the file-system root and Personal to the cleaned
    // home path; a real folder loses its trailing slash.
    EXPECT_EQ(tw::shell::ResolveRoot(QStringLiteral("rfDesktop")), QStringLiteral("/"));
    EXPECT_EQ(tw::shell::ResolveRoot(QStringLiteral("rfMyComputer")), QStringLiteral("/"));
    EXPECT_EQ(tw::shell::ResolveRoot(QStringLiteral("rfPersonal")), QDir::cleanPath(QDir::homePath()));
    EXPECT_EQ(tw::shell::ResolveRoot(root + QLatin1Char('/')), root);
    // Unsupported names, a missing folder, a relative path and the empty string all throw, with
    // the input quoted in the message.
    for (const QString &bad : {QStringLiteral("rfNetwork"), QStringLiteral("rfPrinters"), at(QStringLiteral("none")),
                               QStringLiteral("relative/path"), QString()}) {
        EXPECT_EQ(exceptionText([&] { tw::shell::ResolveRoot(bad); }),
                  QStringLiteral("Error setting path: \"%1\"").arg(bad));
    }
}

TEST_F(ShellTest, ABadRootKeepsThePreviousOne)
{
    TShellListView list;
    list.SetRoot(root);
    // A failed SetRoot throws EInvalidPath and leaves both Root and Path at the earlier folder.
    EXPECT_THROW(list.SetRoot(QStringLiteral("rfRecycleBin")), EInvalidPath);
    EXPECT_EQ(list.Root(), root);
    EXPECT_EQ(list.Path(), root);
}

TEST_F(ShellTest, RenameNeverReplaces)
{
    writeFile(at(QStringLiteral("a.jpg")), "A");
    writeFile(at(QStringLiteral("b.jpg")), "B");
    TShellFolder entry(at(QStringLiteral("a.jpg")));
    // Renaming onto an existing name fails rather than overwriting, so b.jpg still holds B. A free
    // name moves the entry and updates PathName.
    EXPECT_EQ(exceptionText([&] { entry.Rename(QStringLiteral("b.jpg")); }), QStringLiteral("Rename to b.jpg failed"));
    EXPECT_EQ(readFile(at(QStringLiteral("b.jpg"))), "B");
    entry.Rename(QStringLiteral("c.jpg"));
    EXPECT_EQ(entry.PathName(), at(QStringLiteral("c.jpg")));
    EXPECT_EQ(readFile(at(QStringLiteral("c.jpg"))), "A");
}

TEST_F(ShellTest, ListSortsFilesBeforeFoldersAndAsksForEachEntry)
{
    mkdir(QStringLiteral("Alpha"));
    writeFile(at(QStringLiteral("zeta.png")), "z");
    writeFile(at(QStringLiteral("beta.png")), "b");
    TShellListView list;
    QStringList asked;
    // OnAddFolder is asked once per entry and can veto it through its bool argument.
    list.OnAddFolder = [&](QObject *, const TShellFolder &folder, bool &) { asked << folder.DisplayName(); };
    list.SetRoot(root);
    ASSERT_EQ(list.Count(), 3);
    // Files come first, ordered by name, then folders.
    EXPECT_EQ(list.GetFolder(0)->DisplayName(), QStringLiteral("beta.png"));
    EXPECT_EQ(list.GetFolder(1)->DisplayName(), QStringLiteral("zeta.png"));
    EXPECT_EQ(list.GetFolder(2)->DisplayName(), QStringLiteral("Alpha"));
    EXPECT_EQ(asked.size(), 3);

    // Everything refused: the notice of an empty folder.
    list.OnAddFolder = [](QObject *, const TShellFolder &, bool &canAdd) { canAdd = false; };
    // Populate relists with the new handler, so all three entries are refused.
    list.Populate();
    EXPECT_EQ(list.Count(), 0);
    list.resize(400, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Grabs the viewport after it is shown, since the empty-folder notice exists only as painting.
    const QImage shot = list.ItemView()->viewport()->grab().toImage();
    // Text is drawn in the middle band only.
    auto inkInRows = [&](int top, int bottom) {
        // The background is sampled at (2, 2), a corner the notice doesn't reach; ink counts the
        // pixels that differ from it.
        const QRgb background = shot.pixel(2, 2);
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < shot.width(); ++x)
                ink += shot.pixel(x, y) != background;
        return ink;
    };
    const int h = shot.height();
    // Expects more than 20 ink pixels within 12 of the vertical middle, and none from y 10 down to
    // 30 above the middle.
    EXPECT_GT(inkInRows(h / 2 - 12, h / 2 + 12), 20);
    EXPECT_EQ(inkInRows(10, h / 2 - 30), 0);
}

TEST_F(ShellTest, TypingFindsTheNextNameContainingTheTextAndWraps)
{
    for (const char *name : {"IMG_0001.jpg", "beach.jpg", "garden_img.png", "zoo.png"})
        writeFile(at(QLatin1String(name)), "x");
    TShellListView list;
    list.SetRoot(root);
    QAbstractItemView *view = list.ItemView();
    auto currentName = [&] { return view->currentIndex().data().toString(); };
    // Names sort without regard to case (beach, garden_img, IMG_0001, zoo), so row 0 is beach.jpg.
    list.SelectItem(0);
    ASSERT_EQ(currentName(), QStringLiteral("beach.jpg"));
    // The search is a case-insensitive substring match starting after the current item: from
    // beach, img first appears in garden_img.png.
    view->keyboardSearch(QStringLiteral("img"));
    EXPECT_EQ(currentName(), QStringLiteral("garden_img.png"));
    // Waiting past the keyboard input interval makes the next call a new search instead of
    // extending the typed text.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    view->keyboardSearch(QStringLiteral("IMG"));
    // Starting from garden_img, which itself contains IMG, the next match is IMG_0001.
    EXPECT_EQ(currentName(), QStringLiteral("IMG_0001.jpg"));
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    // After IMG_0001 only zoo.png follows, and it lacks EAC, so the search wraps to beach.jpg.
    view->keyboardSearch(QStringLiteral("EAC"));
    EXPECT_EQ(currentName(), QStringLiteral("beach.jpg")); // wrapped past the end
}

TEST_F(ShellTest, ThumbnailStyleAndBack)
{
    writeFile(at(QStringLiteral("a.png")), "not really");
    TShellListView list;
    list.SetRoot(root);
    const QModelIndex first = list.ItemView()->model()->index(0, 0);
    const QVariant icon = first.data(Qt::DecorationRole);
    EXPECT_EQ(icon.typeId(), QMetaType::QIcon);
    // Thumbnail style replaces the icon with a 120 by 120 pixmap, even for a file that is not a
    // real picture. Report style brings the icon back and shows a Modified column at index 3.
    list.SetViewStyleEx(vsExThumbnails);
    EXPECT_EQ(first.data(Qt::DecorationRole).typeId(), QMetaType::QPixmap);
    EXPECT_EQ(first.data(Qt::DecorationRole).value<QPixmap>().size(), QSize(120, 120));
    list.SetViewStyleEx(vsExReport);
    EXPECT_EQ(first.data(Qt::DecorationRole).typeId(), QMetaType::QIcon);
    EXPECT_EQ(list.ItemView()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Modified"));
}

TEST_F(ShellTest, SameFolderKeepsItsThumbnailsRefreshMakesThemAgain)
{
    for (const char *name : {"a.png", "b.png", "A.png"})
        writeFile(at(QLatin1String(name)), "x");
    TShellListView list;
    std::atomic<int> made{0};
    // The maker counts its calls in an atomic and returns a blank image.
    list.Thumbnails().SetMaker([&made](const QString &) {
        ++made;
        return tw::thumbnails::BlankThumbnail();
    });
    list.SetRoot(root);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.Thumbnails().Pending() == 0; }));
    EXPECT_EQ(made.load(), 3); // "a.png" and "A.png" are two files
    // Relisting the same folder reuses its thumbnails; draining the pool shows that no new call
    // was queued.
    list.Populate();
    list.Thumbnails().Pool().waitForDone();
    EXPECT_EQ(made.load(), 3);
    // Refresh discards the thumbnails, so all three are made again, for 6 in total.
    list.Refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.Thumbnails().Pending() == 0; }));
    EXPECT_EQ(made.load(), 6);
}

// A folder too big to list at once: `count` empty pictures named p00000.jpg upwards.
void fillFolder(const QString &folder, int count)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < count; ++i) {
        // Five-digit zero padding makes name order equal number order; for example, 42 gives
        // p00042.jpg.
        QFile file(QDir(folder).filePath(QStringLiteral("p%1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

// The view the user sees, at a size a window gives it, with thumbnails made instantly.
struct ShownList
{
    TShellListView list;
    std::atomic<int> made{0};

    ShownList()
    {
        // Thumbnails are made at once and counted. The list is shown at 800 by 600, so only part
        // of a big folder is visible.
        list.Thumbnails().SetMaker([this](const QString &) {
            ++made;
            return tw::thumbnails::BlankThumbnail();
        });
        list.SetViewStyleEx(vsExThumbnails);
        list.resize(800, 600);
        list.show();
    }
    bool listed(int seconds = 120) const
    {
        // Waits until Listing turns false, by default for up to 120 seconds.
        return QTest::qWaitFor([this] { return !list.Listing(); }, seconds * 1000);
    }
};

// Counts what the event loop does while entries arrive: timer ticks and paints of the
// view with some but not all of them in.
class BetweenBatches : public QObject
{
public:
    BetweenBatches(const TCustomShellListView &list, int total)
        : m_list(list)
        , m_total(total)
    {
        // Watches paint events on the viewport; eventFilter returns false, so painting goes on as
        // usual.
        m_list.ItemView()->viewport()->installEventFilter(this);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (partly())
                ++ticks;
        });
        // A zero-interval timer fires on each turn of the event loop, so ticks counts the turns
        // taken while the folder was partly listed.
        m_timer.start(0);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && partly())
            ++paints;
        return false;
    }
    int ticks = 0;
    int paints = 0;

private:
    // True only while some but not all entries are in; turns before the first entry or after the
    // last don't count.
    bool partly() const { return m_list.Count() > 0 && m_list.Count() < m_total; }
    const TCustomShellListView &m_list;
    const int m_total;
    QTimer m_timer;
};

TEST_F(ShellTest, ABigFolderArrivesInBatchesWhileTheWindowPaintsAndAnswers)
{
    // Beyond the entries listed at once come two full batches and 7 more.
    const int total = TCustomShellListView::kListedAtOnce + 2 * TCustomShellListView::kBatch + 7;
    fillFolder(at(QStringLiteral("big")), total);
    ShownList shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.list));
    BetweenBatches loop(shown.list, total);
    QSignalSpy listed(&shown.list, &TCustomShellListView::Listed);
    shown.list.SetRoot(at(QStringLiteral("big")));
    // The call comes back before the folder is in.
    EXPECT_TRUE(shown.list.Listing());
    EXPECT_LT(shown.list.Count(), total);
    ASSERT_TRUE(shown.listed());
    EXPECT_EQ(listed.count(), 1);
    // Ticks and paints between batches show that the event loop kept running while entries
    // arrived.
    EXPECT_GT(loop.ticks, 0);
    EXPECT_GT(loop.paints, 0);
    // Every entry once, in order.
    ASSERT_EQ(shown.list.Count(), total);
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(shown.list.GetFolder(i)->DisplayName(), QStringLiteral("p%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    // The first files' thumbnails are made without being asked for, the rest as shown.
    ASSERT_EQ(shown.list.Thumbnails().Count(), total);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.list.Thumbnails().Pending() == 0; }, 60000));
    // At least kMadeAtOnce thumbnails but fewer than half are made. Entry 0 has one; the entry at
    // total / 2, off screen, has none.
    EXPECT_GE(shown.made.load(), TThumbnailsImageList::kMadeAtOnce);
    EXPECT_LT(shown.made.load(), total / 2);
    EXPECT_TRUE(shown.list.Thumbnails().Made(0));
    EXPECT_FALSE(shown.list.Thumbnails().Made(total / 2));
}

TEST_F(ShellTest, AnotherFolderChosenWhileABigOneListsShowsOnlyTheOtherOne)
{
    // One full batch plus one entry after the first part, so the list passes through a partly
    // listed state.
    const int total = TCustomShellListView::kListedAtOnce + TCustomShellListView::kBatch + 1;
    fillFolder(at(QStringLiteral("big")), total);
    fillFolder(at(QStringLiteral("bigger")), total + 5);
    mkdir(QStringLiteral("small"));
    writeFile(at(QStringLiteral("small/only.png")), "x");
    ShownList shown;
    // Chosen before the first is in, and again between its batches.
    shown.list.SetRoot(at(QStringLiteral("big")));
    // Switching to small before big has arrived lists small at once and stops the big listing.
    shown.list.SetPath(at(QStringLiteral("small")));
    EXPECT_FALSE(shown.list.Listing());
    ASSERT_EQ(shown.list.Count(), 1);
    bool switched = false;
    QTimer user;
    // Fires once, on the first turn where big is partly in, and moves to bigger mid-listing.
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!switched && shown.list.Count() > 0 && shown.list.Listing()) {
            switched = true;
            shown.list.SetPath(at(QStringLiteral("bigger")));
        }
    });
    user.start(0);
    shown.list.SetPath(at(QStringLiteral("big")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return switched && !shown.list.Listing(); }, 120000));
    user.stop();
    // Only bigger's total + 5 entries remain, all from that folder and each name once, so no batch
    // of big was mixed in.
    ASSERT_EQ(shown.list.Count(), total + 5);
    QSet<QString> names;
    for (int i = 0; i < shown.list.Count(); ++i) {
        EXPECT_EQ(QFileInfo(shown.list.GetFolder(i)->PathName()).path(), at(QStringLiteral("bigger")));
        names.insert(shown.list.GetFolder(i)->DisplayName());
    }
    EXPECT_EQ(names.size(), total + 5);
    // Nothing of the stale listings lands later either.
    shown.list.SetPath(at(QStringLiteral("small")));
    // Returning to small and running the event loop 50 ms more leaves its single entry; a late
    // batch of bigger would raise the count.
    QTest::qWait(50);
    EXPECT_EQ(shown.list.Count(), 1);
}

// A folder's listing that is still on its way when another folder is chosen never lands
// in the other one: neither the listing read to its end but not yet handed over, nor a
// batch still to come, adds entries or ends the other folder's listing.
TEST_F(ShellTest, ALeftFoldersListingNeverLandsInTheFolderShownAfterIt)
{
    fillFolder(at(QStringLiteral("big")), TCustomShellListView::kListedAtOnce + TCustomShellListView::kBatch + 1);
    mkdir(QStringLiteral("small"));
    writeFile(at(QStringLiteral("small/only.png")), "x");
    ShownList shown;
    QSignalSpy listed(&shown.list, &TCustomShellListView::Listed);
    const auto showsTheSmallFolderOnly = [&] {
        EXPECT_FALSE(shown.list.Listing());
        ASSERT_EQ(shown.list.Count(), 1);
        EXPECT_EQ(shown.list.GetFolder(0)->PathName(), at(QStringLiteral("small/only.png")));
        EXPECT_EQ(listed.count(), 1);
    };

    // Read to its end while the window did not turn its event loop: the hand-over waits.
    shown.list.SetPath(at(QStringLiteral("big")));
    ASSERT_TRUE(shown.list.Listing());
    // Waiting on the reader lets the read finish on its thread while its result is still queued
    // for the event loop; SetPath must then drop that result.
    shown.list.Reader().waitForDone();
    shown.list.SetPath(at(QStringLiteral("small")));
    // 50 ms of event loop gives the queued hand-over its chance to land.
    QTest::qWait(50);
    showsTheSmallFolderOnly();

    // Between two batches.
    listed.clear();
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // More than one entry while still listing means at least one batch has landed and more are
        // still to come.
        if (shown.list.Count() > 1 && shown.list.Listing()) {
            user.stop();
            listed.clear();
            shown.list.SetPath(at(QStringLiteral("small")));
        }
    });
    user.start(0);
    shown.list.SetPath(at(QStringLiteral("big")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !user.isActive(); }, 60000));
    QTest::qWait(50);
    showsTheSmallFolderOnly();
}

TEST_F(ShellTest, F5OnABigFolderKeepsTheSelectedEntryEvenTheLastOne)
{
    const int total = TCustomShellListView::kListedAtOnce + TCustomShellListView::kBatch + 3;
    fillFolder(at(QStringLiteral("big")), total);
    ShownList shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.list));
    shown.list.SetRoot(at(QStringLiteral("big")));
    ASSERT_TRUE(shown.listed());
    // Rows 0, kBatch + 1 and the very last, each selected before pressing F5.
    for (const int row : {0, TCustomShellListView::kBatch + 1, total - 1}) {
        shown.list.SelectItem(row);
        const QString name = shown.list.SelectedFolder()->DisplayName();
        // F5 relists the folder; afterwards the same name must still be selected and the count
        // unchanged.
        QTest::keyClick(shown.list.ItemView(), Qt::Key_F5);
        ASSERT_TRUE(shown.listed());
        ASSERT_EQ(shown.list.Count(), total);
        ASSERT_NE(shown.list.SelectedFolder(), nullptr);
        EXPECT_EQ(shown.list.SelectedFolder()->DisplayName(), name);
    }
}

TEST_F(ShellTest, AListGoneWhileABigFolderIsReadIsClean)
{
    // One entry beyond kListedAtOnce makes the listing continue in the background after SetRoot.
    fillFolder(at(QStringLiteral("big")), TCustomShellListView::kListedAtOnce + 1);
    for (int i = 0; i < 3; ++i) {
        auto list = std::make_unique<TShellListView>();
        list->SetRoot(at(QStringLiteral("big")));
        EXPECT_TRUE(list->Listing());
        // The list is destroyed while still listing, then the event loop delivers whatever was
        // queued for it. The test passes if this neither crashes nor hangs, three times over.
        list.reset();
        QCoreApplication::processEvents();
    }
}

// The tree's file model types what it lists by the name alone: typing by contents
// reads every file, and while a big one is read the window waits on the type database.
TEST_F(ShellTest, TheFolderTreeTypesFilesByTheirNamesNeverByTheirContents)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A 4 by 4 PNG is written under names whose extensions don't say PNG.
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const QStringList names{QStringLiteral("picture.qzx"), QStringLiteral("notes.txt")};
    for (const QString &name : names)
        writeFile(at(name), png);
    const QMimeDatabase types;
    // By content, the MIME database calls picture.qzx a PNG, so typing by contents would show the
    // PNG comment.
    ASSERT_EQ(types.mimeTypeForFile(at(names.first())).name(), QStringLiteral("image/png"));

    TShellTreeView tree;
    // Shows files in the tree as well as folders.
    tree.SetObjectTypes(otFolders | otNonFolders);
    tree.SetRoot(root);
    // The root's node is the one selected; the model fills it in the background.
    const QAbstractItemModel &model = *tree.model();
    // Looks for name among the children of the current node, which is the root, and returns column
    // 2, the type text.
    const auto typeOf = [&](const QString &name) {
        const QModelIndex folder = tree.currentIndex();
        for (int row = 0; row < model.rowCount(folder); ++row)
            if (model.index(row, 0, folder).data().toString() == name)
                return model.index(row, 2, folder).data().toString();
        return QString();
    };
    ASSERT_EQ(tree.GetPath(), root);
    // Polls until the model has filled in both types.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(names.begin(), names.end(), [&](const QString &name) { return !typeOf(name).isEmpty(); });
    }));
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // Each type must match the extension-only lookup and differ from the PNG comment.
        EXPECT_EQ(typeOf(name), types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment());
        EXPECT_NE(typeOf(name), types.mimeTypeForName(QStringLiteral("image/png")).comment());
    }
}

QDropEvent dropOf(const QStringList &files, QPoint pos, QMimeData &data, Qt::KeyboardModifiers modifiers = {})
{
    QList<QUrl> urls;
    for (const QString &f : files)
        urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    // The caller keeps ownership of the QMimeData and the event only points at it, so data must
    // outlive the returned event.
    return QDropEvent(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
}

TEST_F(ShellTest, DroppingThreeFilesOnTheTreeTellsOnceWithThePoint)
{
    TShellTreeView tree;
    tree.resize(300, 300);
    tree.SetRoot(root);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    int calls = 0;
    QStringList got;
    QPoint where;
    Qt::DropAction action = Qt::IgnoreAction;
    // Receives the drop position as x and y, all files in one list, and the chosen action.
    tree.OnDropFiles = [&](QObject *, int x, int y, const QStringList &files, Qt::DropAction a) {
        ++calls;
        got = files;
        where = QPoint(x, y);
        action = a;
    };
    // Paths with a bar, a newline and a backslash must reach the handler unchanged.
    const QStringList files{QStringLiteral("/x/a|b.jpg"), QStringLiteral("/x/line\nbreak.jpg"),
                            QStringLiteral("/x/back\\slash.jpg")};
    QMimeData data;
    QDropEvent drop = dropOf(files, QPoint(20, 250), data, Qt::ControlModifier);
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(20, 250), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(tree.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QCoreApplication::sendEvent(tree.viewport(), &drop);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, files);
    EXPECT_EQ(where, QPoint(20, 250));
    // Ctrl picks copying out of the offered copy and move actions.
    EXPECT_EQ(action, Qt::CopyAction);
}

TEST_F(ShellTest, LinkedControlsFollowEachOther)
{
    mkdir(QStringLiteral("one/two"));
    TShellTreeView tree;
    TShellListView list;
    TShellComboBox combo;
    // Each link is answered from the other side: afterwards the list reports the tree, and the
    // combo reports the list.
    tree.SetShellListView(&list);
    tree.SetShellComboBox(&combo);
    list.SetShellComboBox(&combo);
    EXPECT_EQ(list.ShellTreeView(), &tree);
    EXPECT_EQ(combo.ShellListView(), &list);

    // A path set on the tree reaches the list and the combo.
    tree.SetPath(at(QStringLiteral("one/two")));
    EXPECT_EQ(list.Path(), at(QStringLiteral("one/two")));
    EXPECT_EQ(combo.GetPath(), at(QStringLiteral("one/two")));
    // After the list's Back, all three show one, and the combo's current item carries that path as
    // its data.
    list.Back();
    EXPECT_EQ(tree.GetPath(), at(QStringLiteral("one")));
    EXPECT_EQ(combo.GetPath(), at(QStringLiteral("one")));
    EXPECT_EQ(combo.currentData().toString(), at(QStringLiteral("one")));

    // A folder that vanished: its nearest existing parent.
    tree.SetPath(at(QStringLiteral("one/gone/deeper")));
    EXPECT_EQ(tree.GetPath(), at(QStringLiteral("one")));
    // Unlike the tree, the list throws EInvalidPath for a folder that doesn't exist.
    EXPECT_THROW(list.SetPath(at(QStringLiteral("gone"))), EInvalidPath);
}

// --- Moving and copying -------------------------------------------------------------

TEST_F(ShellTest, NamesWithBarsNewlinesAndBackslashesMoveIntact)
{
    mkdir(QStringLiteral("to"));
    QStringList sources;
    QStringList targets;
    for (const QString &name : {QStringLiteral("a|b.jpg"), QStringLiteral("line\nbreak.jpg"),
                                QStringLiteral("back\\slash.jpg")}) {
        writeFile(at(name), name.toUtf8());
        sources << at(name);
        targets << at(QStringLiteral("to/") + name);
    }
    // Execute returns how many items it moved: all 3, each keeping its bytes, with no dialog
    // shown.
    EXPECT_EQ(TShellFileOperation::Execute(nullptr, sources, targets, TShellFileOperation::foMove), 3);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        EXPECT_FALSE(QFileInfo::exists(sources[i]));
        EXPECT_EQ(readFile(targets[i]), QFileInfo(sources[i]).fileName().toUtf8());
    }
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(ShellTest, ReplacingAsksNoKeepsYesTrashesTheOldTarget)
{
    mkdir(QStringLiteral("to"));
    writeFile(at(QStringLiteral("p.jpg")), "new");
    writeFile(at(QStringLiteral("to/p.jpg")), "old");
    const QStringList from{at(QStringLiteral("p.jpg"))};
    const QStringList to{at(QStringLiteral("to/p.jpg"))};

    // The recorded dialog answers No, so the move is skipped: 0 are moved and both files keep
    // their contents.
    ui->answers.push_back(mrNo);
    EXPECT_EQ(TShellFileOperation::Execute(nullptr, from, to, TShellFileOperation::foMove), 0);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("p.jpg already exists in %1. Replace it?").arg(at(QStringLiteral("to"))));
    // The replace question offers Yes, No, Cancel and both to-all answers.
    EXPECT_EQ(ui->messages[0].buttons, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo | TMsgDlgBtn::mbCancel
                                           | TMsgDlgBtn::mbYesToAll | TMsgDlgBtn::mbNoToAll);
    EXPECT_EQ(readFile(at(QStringLiteral("to/p.jpg"))), "old");
    EXPECT_EQ(readFile(at(QStringLiteral("p.jpg"))), "new");

    // Answering Yes moves the new file in and sends the old target to the trash.
    ui->answers.push_back(mrYes);
    EXPECT_EQ(TShellFileOperation::Execute(nullptr, from, to, TShellFileOperation::foMove), 1);
    EXPECT_EQ(readFile(at(QStringLiteral("to/p.jpg"))), "new");
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("p.jpg"))));
    // The old one is in the trash, not gone.
    QStringList trashed;
    // Reads every file under Trash/files in the writable generic data location; exactly one of
    // them must hold old.
    for (QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files"));
         it.hasNext();) {
        const QString f = it.next();
        if (QFileInfo(f).isFile())
            trashed << readFile(f);
    }
    EXPECT_EQ(trashed, QStringList{QStringLiteral("old")});
}

TEST_F(ShellTest, AFolderIntoItselfIsRefusedOntoItsOwnPlaceDoesNothing)
{
    mkdir(QStringLiteral("f/sub"));
    writeFile(at(QStringLiteral("f/x.jpg")), "x");
    // Moving f below its own subfolder is refused with one message and moves nothing.
    EXPECT_EQ(TShellFileOperation::Execute(nullptr, {at(QStringLiteral("f"))}, {at(QStringLiteral("f/sub/f"))},
                                           TShellFileOperation::foMove),
              0);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("Cannot move or copy \"%1\" into itself.").arg(at(QStringLiteral("f"))));
    // Moving a file onto its own path returns 0 without a dialog and leaves the file as it was.
    EXPECT_EQ(TShellFileOperation::Execute(nullptr, {at(QStringLiteral("f/x.jpg"))}, {at(QStringLiteral("f/x.jpg"))},
                                           TShellFileOperation::foMove),
              0);
    EXPECT_EQ(readFile(at(QStringLiteral("f/x.jpg"))), "x");
    EXPECT_EQ(ui->messages.size(), 1u);
}

TEST_F(ShellTest, AMoveAcrossFileSystemsCopiesThenRemovesAndKeepsLinksAsLinks)
{
    mkdir(QStringLiteral("dir/inner"));
    // 3 MiB of patterned bytes, so a copy that drops or shifts data fails the comparison.
    QByteArray big(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    writeFile(at(QStringLiteral("dir/inner/big.jpg")), big);
    // A relative link, which after the move must still point into the moved tree.
    ASSERT_EQ(::symlink("inner/big.jpg", QFile::encodeName(at(QStringLiteral("dir/link.jpg"))).constData()), 0);
    mkdir(QStringLiteral("to"));

    tw::fileops::TFileTransfer transfer;
    int renames = 0;
    // The injected rename reports EXDEV, as when source and target are on different file systems,
    // which forces copy then remove.
    transfer.setRename([&](const QByteArray &, const QByteArray &) {
        ++renames;
        return EXDEV;
    });
    transfer.transfer(at(QStringLiteral("dir")), at(QStringLiteral("to/dir")), tw::fileops::TTransferKind::Move);
    // Rename is tried once, for the top folder only; the copy that follows doesn't retry it per
    // file.
    EXPECT_EQ(renames, 1);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("dir"))));
    EXPECT_EQ(readFile(at(QStringLiteral("to/dir/inner/big.jpg"))), big);
    // The link's target resolves under to/dir, so the relative link was copied as a link and not
    // as the file it points to.
    EXPECT_EQ(QFileInfo(at(QStringLiteral("to/dir/link.jpg"))).symLinkTarget(), at(QStringLiteral("to/dir/inner/big.jpg")));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("to/dir/link.jpg"))).isSymLink());
    // to holds only dir, with no hidden or temporary leftovers.
    EXPECT_EQ(QDir(at(QStringLiteral("to"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("dir")});
}

TEST_F(ShellTest, ACancelledCopyLeavesNothingBehind)
{
    writeFile(at(QStringLiteral("a.jpg")), QByteArray(1 << 20, 'a'));
    std::atomic<bool> cancel{true};
    // The cancel flag is already set, so transfer throws EAbort.
    tw::fileops::TFileTransfer transfer(&cancel);
    EXPECT_THROW(transfer.transfer(at(QStringLiteral("a.jpg")), at(QStringLiteral("b.jpg")), tw::fileops::TTransferKind::Copy),
                 EAbort);
    // Only the source remains: neither b.jpg nor any partial file.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a.jpg")});
}

TEST_F(ShellTest, ACopyFailingPartWayKeepsTheSourceAndLeavesNoPartialTarget)
{
    tw::test::TSmallFileSystem disk(256);
    // Without a mountable small file system, the test is skipped.
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    // 600 KiB of patterned bytes, which the test expects not to fit on the small disk.
    QByteArray photo(600 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < photo.size(); ++i)
        photo[i] = char(i * 13 + 5);
    writeFile(at(QStringLiteral("photo.jpg")), photo);
    mkdir(QStringLiteral("album"));
    writeFile(at(QStringLiteral("album/photo.jpg")), photo);

    // The message names the file as the user will know it, not its temporary copy.
    for (const QString &name : {QStringLiteral("photo.jpg"), QStringLiteral("album")}) {
        for (const auto kind : {TShellFileOperation::foCopy, TShellFileOperation::foMove}) {
            SCOPED_TRACE(name.toStdString());
            ui->messages.clear();
            // A real move to another file system: renaming fails, the copy runs out of room.
            EXPECT_EQ(TShellFileOperation::Execute(nullptr, {at(name)}, {disk.filePath(name)}, kind), 0);
            ASSERT_EQ(ui->messages.size(), 1u);
            const QString text = ui->messages[0].text;
            EXPECT_TRUE(text.contains(QStringLiteral("space"), Qt::CaseInsensitive)) << text.toStdString();
            // For the folder, the failing file is album/photo.jpg, and the message must name that
            // target path in native separators.
            const QString failed = disk.filePath(name == QLatin1String("album") ? QStringLiteral("album/photo.jpg")
                                                                             : QStringLiteral("photo.jpg"));
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(failed))) << text.toStdString();
            // The message must not contain the .part- marker of a temporary name.
            EXPECT_FALSE(text.contains(QStringLiteral(".part-"))) << text.toStdString();
            EXPECT_EQ(readFile(at(QStringLiteral("photo.jpg"))), photo);
            EXPECT_EQ(readFile(at(QStringLiteral("album/photo.jpg"))), photo);
            const QDir mount = QFileInfo(disk.filePath(QStringLiteral("photo.jpg"))).dir();
            // Both sources keep their bytes and the mounted disk is left empty.
            EXPECT_TRUE(mount.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        }
    }
}

TEST_F(ShellTest, NotifierTellsABurstOnce)
{
    TShellChangeNotifier notifier;
    // Watches the root alone, not its subfolders.
    notifier.SetWatchSubTree(false);
    notifier.SetRoot(root);
    QSignalSpy changes(&notifier, &TShellChangeNotifier::OnChange);
    for (int i = 0; i < 5; ++i)
        writeFile(at(QStringLiteral("f%1.jpg").arg(i)), "x");
    ASSERT_TRUE(changes.wait(5000));
    // After the first signal, waits three coalescing periods more so a second one would have time
    // to arrive; the five writes must give one OnChange.
    QTest::qWait(3 * TShellChangeNotifier::kCoalesceMs);
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
