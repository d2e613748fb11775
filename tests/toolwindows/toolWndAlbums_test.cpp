/*
 * Tests the albums tool window. Covered are its starting state, which files its folder list shows,
 * F5 refresh keeping the clicked picture, batched listing of large folders, folder memory while
 * hidden, the preview page, drag and drop between the list and the folder tree, and the saved tree
 * flag. AlbumsWindowTest builds a scratch folder with two JPEGs, one large BMP, a text file and an
 * empty destination, then creates the window under an owner widget. The recorder member captures
 * messages and opened URLs, so tests assert on them and no dialog or browser appears.
 * AlbumsMouseTest drives real mouse events and repeats its test in every list view style.
 */
#include "toolWndAlbums.h"

#include "ImageViewer.h"
#include "JpegCodec.h"
#include "Options.h"
#include "Registry.h"
#include "ShellComboBox.h"
#include "ShellListView.h"
#include "ShellTreeView.h"
#include "TempHomeTest.h"
#include "TestFiles.h"
#include "UserInterfaceRecorder.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

QImage solid(QSize size, QRgb colour)
{
    // The tests choose sizes so that the preview takes either the fit-to-window path or the
    // full-size path.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class AlbumsWindowTest : public tw::test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Every file the tests touch lives under root; the helper `at` builds paths inside it.
        root = tempPath(QStringLiteral("albums"));
        ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("pics/sub"))));
        ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("dest"))));
        // a.jpg and IMG.JPG hold real JPEG bytes. b.bmp, at 3000x2000, is too large to preview
        // unscaled. c.txt is a file that is not a picture.
        tw::test::writeFile(at(QStringLiteral("pics/a.jpg")), tw::document::encodeJpeg(solid({40, 30}, qRgb(200, 0, 0)), 90));
        ASSERT_TRUE(solid({3000, 2000}, qRgb(0, 0, 200)).save(at(QStringLiteral("pics/b.bmp")), "BMP"));
        tw::test::writeFile(at(QStringLiteral("pics/IMG.JPG")), tw::document::encodeJpeg(solid({64, 48}, qRgb(0, 200, 0)), 90));
        tw::test::writeFile(at(QStringLiteral("pics/c.txt")), "text");
        // The owner is created before the window and destroyed after it. TearDown deletes the
        // window first, so the parent never deletes it a second time.
        owner = std::make_unique<QWidget>();
        window = new TtoolWndAlbums(owner.get());
        window->resize(600, 500);
    }
    void TearDown() override
    {
        delete window;
        owner.reset();
        TempHomeTest::TearDown();
    }

    QString at(const QString &name) const { return QDir(root).filePath(name); }

    void showAt(const QString &folder)
    {
        // The folder is set before show: a hidden window only remembers it and navigates on show,
        // as SetAlbumsFolderWhileHiddenOnlyRemembers checks.
        window->SetAlbumsFolder(folder);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    int rowOf(const QString &name) const
    {
        // Display names are compared exactly, so case matters. Returns -1 when no entry has the
        // name.
        for (int i = 0; i < window->shlvFolder->Count(); ++i) {
            if (window->shlvFolder->GetFolder(i)->DisplayName() == name)
                return i;
        }
        return -1;
    }

    QString root;
    std::unique_ptr<QWidget> owner;
    TtoolWndAlbums *window = nullptr;
    // Records messages and opened URLs for the whole test in place of real dialogs.
    tw::test::ScopedUserInterfaceRecorder ui;
};

TEST_F(AlbumsWindowTest, IdentityAndStartingState)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("toolWndAlbums"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Image Color Palette"));
    EXPECT_EQ(window->HelpContext(), 2028);
    EXPECT_EQ(toolWndAlbums, window);
    EXPECT_FALSE(window->AcceptsClients());
    EXPECT_FALSE(window->IsDockSite());
    EXPECT_FALSE(window->FormDockOver());
    EXPECT_TRUE(window->Panel2->isHidden());
    EXPECT_FALSE(window->shtvFolders->isHidden());
    EXPECT_EQ(window->shlvFolder->ViewStyleEx(), vsExThumbnails);
    EXPECT_FALSE(window->shlvFolder->AutoNavigate);
    EXPECT_EQ(window->Refresh1->shortcut(), QKeySequence(Qt::Key_F5));
    // No colour grabber in the program: the button stays disabled.
    EXPECT_FALSE(window->btnColorPicker->isEnabled());
    // The zoom actions stay disabled until a picture is previewed.
    for (QAction *a : {window->ZoomIn1, window->ZoomOut1, window->ZoomToFit1})
        EXPECT_FALSE(a->isEnabled());
    // Triggering the action records one opened URL with the recorder instead of opening a browser.
    window->SearchImages1->trigger();
    ASSERT_EQ(ui->openedUrls.size(), 1u);
    EXPECT_EQ(ui->openedUrls[0], QUrl(QStringLiteral("https://www.tintwise.com/pictures/")));
}

TEST_F(AlbumsWindowTest, ThePickerButtonFollowsTheGrabberAction)
{
    // The picker button mirrors the enabled state of whichever action is set and triggers it when
    // clicked.
    QAction grabber(QStringLiteral("Color &Grabber"));
    int runs = 0;
    QObject::connect(&grabber, &QAction::triggered, [&] { ++runs; });
    grabber.setEnabled(false);
    window->SetColorGrabberAction(&grabber);
    EXPECT_FALSE(window->btnColorPicker->isEnabled());
    grabber.setEnabled(true);
    EXPECT_TRUE(window->btnColorPicker->isEnabled());
    window->btnColorPicker->click();
    EXPECT_EQ(runs, 1);
}

TEST_F(AlbumsWindowTest, ListsThePicturesOnly)
{
    showAt(at(QStringLiteral("pics")));
    EXPECT_EQ(window->shlvFolder->Path(), at(QStringLiteral("pics")));
    // c.txt must be missing. Sorting avoids depending on list order, and the case-sensitive sort
    // puts IMG.JPG before the lowercase names.
    QStringList names;
    for (int i = 0; i < window->shlvFolder->Count(); ++i)
        names << window->shlvFolder->GetFolder(i)->DisplayName();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("IMG.JPG"), QStringLiteral("a.jpg"), QStringLiteral("b.bmp")}));
}

// F5 on the list shows the folder again and keeps the picture clicked, wherever it sits
// in the list.
TEST_F(AlbumsWindowTest, F5KeepsTheSelectedPictureTheLastOneToo)
{
    showAt(at(QStringLiteral("pics")));
    ASSERT_EQ(window->shlvFolder->Count(), 3);
    QAbstractItemView *view = window->shlvFolder->ItemView();
    // Each row is clicked in turn, the last one included, and F5 must keep that same entry
    // selected.
    for (int row = 0; row < window->shlvFolder->Count(); ++row) {
        SCOPED_TRACE(row);
        const QModelIndex index = view->model()->index(row, 0);
        // scrollTo brings the entry into view first, so its visual rect lies inside the viewport
        // for the click.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        ASSERT_NE(window->shlvFolder->SelectedFolder(), nullptr);
        const QString name = window->shlvFolder->SelectedFolder()->DisplayName();
        ASSERT_EQ(name, window->shlvFolder->GetFolder(row)->DisplayName());
        QTest::keyClick(view, Qt::Key_F5);
        ASSERT_NE(window->shlvFolder->SelectedFolder(), nullptr);
        EXPECT_EQ(window->shlvFolder->SelectedFolder()->DisplayName(), name);
    }
}

// A folder too big to list at once: the window shows and answers while its pictures
// arrive, every picture arrives once, and F5 keeps the clicked one.
TEST_F(AlbumsWindowTest, ABigFolderArrivesWhileTheWindowAnswersAndF5KeepsTheClickedPicture)
{
    // The count exceeds what one listing pass plus one batch hold by 11, so listing needs at least
    // one more step after the first batch.
    const int pictures = TCustomShellListView::kListedAtOnce + TCustomShellListView::kBatch + 11;
    const QString big = at(QStringLiteral("big"));
    ASSERT_TRUE(QDir().mkpath(big));
    for (int i = 0; i < pictures; ++i) {
        // Empty files are named with five-digit zero padding, so text order equals numeric order
        // and index i must read p followed by i padded. Every tenth index also adds a .txt file,
        // which the list must skip.
        QFile(QDir(big).filePath(QStringLiteral("p%1.jpg").arg(i, 5, 10, QLatin1Char('0')))).open(QIODevice::WriteOnly);
        if (i % 10 == 0)
            QFile(QDir(big).filePath(QStringLiteral("n%1.txt").arg(i))).open(QIODevice::WriteOnly);
    }
    // A zero-interval timer fires only while the event loop runs. ticks above 0 therefore shows
    // the loop kept turning while Listing() was true.
    int ticks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (window->shlvFolder->Listing())
            ++ticks;
    });
    probe.start(0);
    showAt(big);
    TCustomShellListView *list = window->shlvFolder;
    // Waits up to 120 seconds for the listing to finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->Listing(); }, 120000));
    EXPECT_GT(ticks, 0);
    ASSERT_EQ(list->Count(), pictures);
    for (int i = 0; i < pictures; ++i)
        ASSERT_EQ(list->GetFolder(i)->DisplayName(), QStringLiteral("p%1.jpg").arg(i, 5, 10, QLatin1Char('0')));

    QAbstractItemView *view = list->ItemView();
    const QModelIndex index = view->model()->index(pictures - 1, 0);
    // The view lays its entries out a batch at a time too.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        view->scrollTo(index);
        return view->viewport()->rect().contains(view->visualRect(index).center());
    }, 120000));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    ASSERT_NE(list->SelectedFolder(), nullptr);
    const QString name = list->SelectedFolder()->DisplayName();
    ASSERT_EQ(name, list->GetFolder(pictures - 1)->DisplayName());
    QTest::keyClick(view, Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->Listing(); }, 120000));
    ASSERT_EQ(list->Count(), pictures);
    ASSERT_NE(list->SelectedFolder(), nullptr);
    EXPECT_EQ(list->SelectedFolder()->DisplayName(), name);
}

TEST_F(AlbumsWindowTest, SetAlbumsFolderWhileHiddenOnlyRemembers)
{
    // The tree starts at root, to show that a hidden window does not move it.
    window->shtvFolders->SetRoot(root);
    window->SetAlbumsFolder(at(QStringLiteral("pics")));
    EXPECT_EQ(window->AlbumsFolder(), at(QStringLiteral("pics")));
    EXPECT_EQ(window->shtvFolders->GetPath(), root);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->shtvFolders->GetPath(), at(QStringLiteral("pics")));
    EXPECT_EQ(window->ShellComboBox1->GetPath(), at(QStringLiteral("pics")));
    // Exact paths: another case is another folder; a vanished one shows its parent.
    window->SetAlbumsFolder(at(QStringLiteral("pics/gone")));
    EXPECT_EQ(window->AlbumsFolder(), at(QStringLiteral("pics/gone")));
    EXPECT_EQ(window->shtvFolders->GetPath(), at(QStringLiteral("pics")));
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AlbumsWindowTest, DoubleClickShowsLargeFittedSmallAtFullSizeBackEmpties)
{
    showAt(at(QStringLiteral("pics")));
    // The entry is selected directly and the double-click handler is called as a slot, without
    // mouse events.
    window->shlvFolder->SelectItem(rowOf(QStringLiteral("b.bmp")));
    window->shlvFolderDblClick();
    EXPECT_EQ(window->pgcMain->currentWidget(), window->tsPreview);
    EXPECT_EQ(window->ImageViewer1->bitmap().size(), QSize(3000, 2000));
    // Zoom below 100 means the 3000x2000 picture was fitted to the viewer.
    EXPECT_LT(window->ImageViewer1->zoom(), 100.0);
    EXPECT_TRUE(window->ZoomIn1->isEnabled());

    // Back returns to the list, empties the viewer and disables the zoom actions again.
    window->btnClose->click();
    EXPECT_EQ(window->pgcMain->currentWidget(), window->tsShellListView);
    EXPECT_TRUE(window->ImageViewer1->bitmap().isNull());
    EXPECT_FALSE(window->ZoomToFit1->isEnabled());

    window->shlvFolder->SelectItem(rowOf(QStringLiteral("IMG.JPG")));
    window->shlvFolderDblClick();
    EXPECT_EQ(window->ImageViewer1->bitmap().size(), QSize(64, 48));
    // 64x48 fits the viewer, so it is shown at 100 percent.
    EXPECT_EQ(window->ImageViewer1->zoom(), 100.0);
    EXPECT_EQ(window->btnClose->text(), QStringLiteral("&Back"));
    // The Back button's right edge ends two pixels short of the panel's content width.
    EXPECT_EQ(window->btnClose->geometry().right() + 1, window->Panel4->contentsRect().width() - 2);
}

TEST_F(AlbumsWindowTest, DraggingPicturesOntoATreeFolderMovesThemWithCtrlCopies)
{
    window->shtvFolders->SetRoot(root);
    showAt(at(QStringLiteral("pics")));
    // Shows the tree pane, Panel2, which is hidden at start.
    window->ViewFolders1->trigger();
    ASSERT_FALSE(window->Panel2->isHidden());
    // Lets the tree lay out, so PathRect returns the real rect of the dest node.
    QTest::qWait(0);
    const QPoint dest = window->shtvFolders->PathRect(at(QStringLiteral("dest"))).center();
    ASSERT_FALSE(window->shtvFolders->PathRect(at(QStringLiteral("dest"))).isEmpty());
    // Drag-over accepts only sources belonging to this window, such as the list's item view or the
    // tree.
    QObject *source = window->shlvFolder->ItemView();

    // Ctrl held: copied.
    window->shlvFolder->SelectItem(rowOf(QStringLiteral("a.jpg")));
    // The handlers are called directly with a position and modifiers; Ctrl must switch the drop to
    // copy.
    ASSERT_TRUE(window->shtvFoldersDragOver(source, dest, Qt::ControlModifier));
    EXPECT_TRUE(window->CopyOnDrop());
    window->shtvFoldersDragDrop(source, dest);
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("dest/a.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("pics/a.jpg"))));

    // Two selected, no Ctrl: moved.
    window->shlvFolder->SelectItem(rowOf(QStringLiteral("IMG.JPG")));
    // The second argument adds to the selection, so both pictures are dragged.
    window->shlvFolder->SelectItem(rowOf(QStringLiteral("b.bmp")), true);
    ASSERT_TRUE(window->shtvFoldersDragOver(source, dest, Qt::NoModifier));
    EXPECT_FALSE(window->CopyOnDrop());
    window->shtvFoldersDragDrop(source, dest);
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("dest/IMG.JPG"))));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("dest/b.bmp"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("pics/IMG.JPG"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("pics/b.bmp"))));
    // After the move, only a.jpg is left in pics.
    EXPECT_EQ(window->shlvFolder->Count(), 1);

    // Not from this window, or not over a node: refused.
    QObject stranger;
    EXPECT_FALSE(window->shtvFoldersDragOver(&stranger, dest, Qt::NoModifier));
    // A point near the bottom-left of the viewport lies below the few nodes under root, so no node
    // is hit.
    EXPECT_FALSE(window->shtvFoldersDragOver(source, QPoint(5, window->shtvFolders->viewport()->height() - 3),
                                             Qt::NoModifier));
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AlbumsWindowTest, DraggingTheTreeFolderMovesItAndTheTreeFollows)
{
    window->shtvFolders->SetRoot(root);
    showAt(at(QStringLiteral("pics")));
    window->ViewFolders1->trigger();
    QTest::qWait(0);
    const QPoint dest = window->shtvFolders->PathRect(at(QStringLiteral("dest"))).center();
    // With the tree as the source, its own selected folder, pics, is dragged. Both the tree and
    // the list must follow it to its new path.
    ASSERT_TRUE(window->shtvFoldersDragOver(window->shtvFolders, dest, Qt::NoModifier));
    window->shtvFoldersDragDrop(window->shtvFolders, dest);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("pics"))));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("dest/pics/a.jpg"))));
    EXPECT_EQ(window->shtvFolders->GetPath(), at(QStringLiteral("dest/pics")));
    EXPECT_EQ(window->shlvFolder->Path(), at(QStringLiteral("dest/pics")));
}

TEST_F(AlbumsWindowTest, DroppingFromOutsideOnEmptyTreeSpaceSaysSoOnANodeMovesOrCopiesAsAsked)
{
    window->shtvFolders->SetRoot(root);
    showAt(at(QStringLiteral("pics")));
    window->ViewFolders1->trigger();
    QTest::qWait(0);
    // The source file lies outside root, as a drop from another program would.
    const QString outside = tempPath(QStringLiteral("outside.jpg"));
    tw::test::writeFile(outside, "photo");

    // The drop proposes what its keys say: Ctrl copies, Shift moves.
    auto drop = [&](QPoint pos, Qt::KeyboardModifiers keys) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(outside)});
        QDropEvent event(QPointF(pos), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        // A drop reaches the widget that accepted the drag's entry.
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        // Qt sends a drop only to a widget that accepted the drag's entry, so the enter event goes
        // first and must be accepted.
        QCoreApplication::sendEvent(window->shtvFolders->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QCoreApplication::sendEvent(window->shtvFolders->viewport(), &event);
    };
    // Dropping on empty tree space shows one message and leaves the file where it was.
    drop(QPoint(5, window->shtvFolders->viewport()->height() - 3), Qt::ShiftModifier);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("Please make a node selection."));
    EXPECT_TRUE(QFileInfo::exists(outside));

    const QPoint dest = window->shtvFolders->PathRect(at(QStringLiteral("dest"))).center();
    drop(dest, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_EQ(tw::test::readFile(at(QStringLiteral("dest/outside.jpg"))), "photo");
    // Removes the copy so the following move does not find an existing file in dest.
    QFile::remove(at(QStringLiteral("dest/outside.jpg")));
    drop(dest, Qt::ShiftModifier);
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(tw::test::readFile(at(QStringLiteral("dest/outside.jpg"))), "photo");
}

TEST_F(AlbumsWindowTest, TheTreesOwnFlagIsSavedAndRead)
{
    EXPECT_FALSE(window->shtvFolders->isHidden());
    window->shtvFolders->hide();
    // Deleting the window saves the tree's hidden state under AlbumsTools as ShowFolders false.
    delete window;
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(GetRegistryBaseKey() + QStringLiteral("\\AlbumsTools"), false));
        EXPECT_FALSE(ReadBoolDef(registry, QStringLiteral("ShowFolders"), true));
        // Sets the flag back to true, to show that the next window reads it.
        registry.WriteBool(QStringLiteral("ShowFolders"), true);
    }
    // The pane is hidden at start, but the tree inside it keeps its own flag.
    window = new TtoolWndAlbums(owner.get());
    EXPECT_TRUE(window->Panel2->isHidden());
    EXPECT_FALSE(window->shtvFolders->isHidden());
    // Deleting again saves the tree's own flag, now true.
    delete window;
    window = new TtoolWndAlbums(owner.get());
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(GetRegistryBaseKey() + QStringLiteral("\\AlbumsTools"), false));
    EXPECT_TRUE(ReadBoolDef(registry, QStringLiteral("ShowFolders"), false));
}

// The user's way to a picture: a click on its cell in whichever style the list shows,
// then a double click or a right click there.
class AlbumsMouseTest : public AlbumsWindowTest, public ::testing::WithParamInterface<TViewStyleEx>
{
protected:
    QAbstractItemView *view() const { return window->shlvFolder->ItemView(); }

    // Scrolls the entry into view and processes events, so the visual rect read afterwards is laid
    // out.
    QPoint cellOf(const QString &name)
    {
        const QModelIndex index = view()->model()->index(rowOf(name), 0);
        view()->scrollTo(index);
        QCoreApplication::processEvents();
        return view()->visualRect(index).center();
    }

    void doubleClick(const QString &name)
    {
        // A single click selects the entry before the double click opens it.
        const QPoint at = cellOf(name);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, at);
    }

    // Right-clicks the entry through the window, as the platform delivers it, and
    // answers the menu's entries; `choose` is run from the open menu.
    QStringList rightClick(const QString &name, const std::function<void(QMenu &)> &choose)
    {
        const QPoint at = cellOf(name);
        QStringList texts;
        // The single-shot timer fires from inside the open menu's event loop, so the menu can be
        // read and answered before the right click returns.
        QTimer inMenu;
        inMenu.setSingleShot(true);
        QObject::connect(&inMenu, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // If no popup is open, the timer just returns and texts stays empty.
            if (!menu)
                return;
            for (QAction *a : menu->actions()) {
                if (!a->isSeparator())
                    texts << a->text();
            }
            choose(*menu);
        });
        inMenu.start(0);
        QWidget *top = view()->window();
        // The click goes to the top-level window handle at the point mapped into it, so it takes
        // the platform's route to the context menu.
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, view()->viewport()->mapTo(top, at));
        return texts;
    }
};

TEST_P(AlbumsMouseTest, AClickedEntryIsTheSelectedOneForThePreviewAndTheMenu)
{
    showAt(at(QStringLiteral("pics")));
    // The style is changed after showing, and events are processed so the view lays out in the new
    // style before any click.
    window->shlvFolder->SetViewStyleEx(GetParam());
    QCoreApplication::processEvents();

    doubleClick(QStringLiteral("b.bmp"));
    ASSERT_EQ(window->pgcMain->currentWidget(), window->tsPreview);
    EXPECT_EQ(window->ImageViewer1->bitmap().size(), QSize(3000, 2000));
    EXPECT_LT(window->ImageViewer1->zoom(), 100.0);
    window->btnClose->click();
    ASSERT_EQ(window->pgcMain->currentWidget(), window->tsShellListView);

    doubleClick(QStringLiteral("IMG.JPG"));
    ASSERT_EQ(window->pgcMain->currentWidget(), window->tsPreview);
    EXPECT_EQ(window->ImageViewer1->bitmap().size(), QSize(64, 48));
    EXPECT_EQ(window->ImageViewer1->zoom(), 100.0);
    window->btnClose->click();

    // The menu belongs to the entry under the mouse; Open hands it to the desktop.
    const QStringList texts = rightClick(QStringLiteral("a.jpg"), [](QMenu &menu) {
        // Makes the first entry, Open, the active one and presses Return on it.
        menu.setActiveAction(menu.actions().value(0));
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Open"), QStringLiteral("Rena&me"), QStringLiteral("Move to &Trash")}));
    ASSERT_EQ(ui->openedUrls.size(), 1u);
    EXPECT_EQ(ui->openedUrls[0], QUrl::fromLocalFile(at(QStringLiteral("pics/a.jpg"))));
    EXPECT_TRUE(ui->messages.empty());
}

// Runs the mouse test once per list view style, five styles in all.
INSTANTIATE_TEST_SUITE_P(EveryViewStyle, AlbumsMouseTest,
                         ::testing::Values(vsExThumbnails, vsExIcon, vsExSmallIcon, vsExList, vsExReport));

} // namespace
