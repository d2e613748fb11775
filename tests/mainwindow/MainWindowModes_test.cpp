/*
 * Drives the shown main window through its mode tabs, zoom boxes, wheel, keys, mouse and
 * drag-and-drop, and checks pictures, areas, palettes and saved layouts after each step. Each test
 * starts from the fixture's globals with the window shown and active. A
 * ScopedUserInterfaceRecorder captures messages, file dialogs and opened links, and it hands out
 * answers the test queued beforehand. Tool windows are found or made by name from one list and
 * kept in a map, so layout checks read the same forms the window places. Tear-down deletes every
 * tool window at once, before the fixture frees the window and the globals.
 */
#include "MainWindowFixture.h"
#include "BaseToolWindowForm.h"
#include "Branding.h"
#include "ColorManager.h"
#include "DragColorObject.h"
#include "JpegCodec.h"
#include "PolygonSelectionTool.h"
#include "toolWndAlbums.h"
#include "toolWndColor.h"
#include "toolWndColorPreview.h"
#include "toolWndHistory.h"
#include "toolWndTools.h"
#include "toolWndZonepic.h"
#include "DesktopIni.h"
#include "Desktops.h"
#include "DockingForm.h"
#include "TabHostForm.h"
#include "TinyButton.h"
#include "ImageViewer.h"
#include "ModeTabBar.h"
#include "Options.h"
#include "Program.h"
#include "QORAreas.h"
#include "QORComboBoxEx.h"
#include "StringTable.h"
#include "TestFiles.h"
#include "UserInterfaceRecorder.h"
#include "ZonepicAreaList.h"
#include "frmImage.h"
#include "frmToolToolBars.h"
#include "toolWndIndustry.h"
#include "toolWndHarmonies.h"
#include "toolWndMyColors.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <map>
#include <memory>

namespace {

// The fill of most test pictures; a pixel that still equals it shows nothing was drawn or
// recoloured there.
constexpr QRgb kGrey = 0xFF808080;

// Converts a colour into the code string that areas store and that the areas list accepts when it
// is typed.
QString codeOf(TColor color)
{
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}


// Doubles as map keys and layout section names; shownToolWindows reports names in this order, so
// expected lists must follow it.
const char *const kToolWindows[] = {"toolWndColorPreview", "toolWndZonepic",  "toolWndAlbums",
                                    "toolWndHistory",      "toolWndColor",    "toolWndTools",
                                    "toolWndMyColors",     "toolWndHarmonies", "toolWndIndustry",
                                    "PixelSelectorDlg"};

class MainWindowModesTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The window must be active before tests click tabs or send keys, or the input would not
        // reach it.
        showMainWindow();
    }

    void TearDown() override
    {
        // Each tool window is queued for deletion, and the flush below deletes it now, before the
        // base class resets the window and frees the globals.
        for (TBaseToolWindowForm *form : TBaseToolWindowForm::GetToolWindowList())
            form->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindowFixture::TearDown();
    }

    // The tool windows there are, and stand-ins named as the others, so that the
    // layouts have something to place.
    void makeToolWindows()
    {
        // An existing tool window is used when one is found by name; otherwise a 120 x 90 docking
        // form with that name is made as a child of the window.
        for (const char *name : kToolWindows) {
            auto *real = qobject_cast<TDockingForm *>(TBaseToolWindowForm::FindWindowByName(QLatin1String(name)));
            toolWindows[name] = real ? real : new TDockingForm(window.get(), QLatin1String(name), QSize(120, 90));
        }
    }

    QStringList shownToolWindows() const
    {
        QStringList names;
        for (const char *name : kToolWindows) {
            // Checks availability rather than isVisible, so a palette that the layout marks shown
            // counts even when it is not exposed yet.
            if (toolWindows.at(name)->GetAvailable())
                names.append(QLatin1String(name));
        }
        return names;
    }

    void clickTab(int index)
    {
        // Clicks the centre of the tab, so the switch goes through the tab bar's own mouse
        // handling rather than a direct index change.
        QTest::mouseClick(window->tsEdit, Qt::LeftButton, {}, window->tsEdit->tabRect(index).center());
    }

    // What reaches the window when the viewer under the pointer leaves the wheel alone.
    void wheel(int delta)
    {
        // Point (20, 20) of the viewer, mapped into the window, because the event is sent to the
        // window itself rather than to the viewer.
        const QPointF at = window->imgvMain->mapTo(window.get(), QPointF(20, 20));
        // Vertical angle delta only; the zoom tests treat 120 as one notch.
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window.get(), &event);
    }

    // As a user types into a zoom box: a click into its text, Ctrl+A, the text and
    // Enter, each key sent to the box, which holds the keyboard focus.
    void typeInto(QComboBox *box, const QString &text)
    {
        // Clicking into the line edit must leave the focus on the box itself; the assertion stops
        // the test if it lands elsewhere.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->lineEdit()->geometry().center());
        ASSERT_EQ(QApplication::focusWidget(), box);
        // Ctrl+A selects the current text, so the typed text replaces the zoom shown rather than
        // being appended to it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        // Confirms the box holds exactly the typed text before Enter, so a completion or a
        // rejected key fails here rather than in the zoom check.
        ASSERT_EQ(box->currentText(), text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    void typeZoom(const QString &text) { typeInto(window->cbZoom, text); }
    QString toolZoomBox() const { return frmToolToolBars->tbZoom.cbZoom->currentText(); }

    // A drag with the left button in the viewer, client pixels.
    void drag(QPoint from, QPoint to)
    {
        TImageViewer *viewer = window->imgvMain;
        // Two moves, to the midpoint and then the end, so the tool sees motion before the release.
        QTest::mousePress(viewer, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewer, (from + to) / 2);
        QTest::mouseMove(viewer, to);
        QTest::mouseRelease(viewer, Qt::LeftButton, {}, to);
    }

    static bool savedVisible(const QString &file, const QString &section)
    {
        // Reads the layout file from DesktopFolder; a missing file or key reads as false, so an
        // unsaved palette counts as hidden.
        return TDesktopIni::ReadFile(QDir(DesktopFolder()).filePath(file))
            .ReadBool(section, QStringLiteral("Visible"), false);
    }

    tw::test::ScopedUserInterfaceRecorder ui;
    std::map<QString, TDockingForm *> toolWindows;
};

TEST_F(MainWindowModesTest, ModeSwitchesKeepTheZoomAndTheScrollPosition)
{
    openPicture(filled(3000, 2000, kGrey));
    TImageViewer *viewer = window->imgvMain;
    // Zoom 200 and scroll positions 700 and 300 are chosen to fit inside a 3000 x 2000 picture, so
    // no switch can clamp them.
    viewer->SetZoom(200);
    viewer->horizontalScrollBar()->setValue(700);
    viewer->verticalScrollBar()->setValue(300);
    // Tab index equals the edit mode; this order enters each mode from two different modes.
    for (const int mode : {1, 2, 0, 2, 1}) {
        SCOPED_TRACE(mode);
        clickTab(mode);
        ASSERT_EQ(window->editMode(), mode);
        EXPECT_EQ(viewer->zoom(), 200.0);
        EXPECT_EQ(viewer->horizontalScrollBar()->value(), 700);
        EXPECT_EQ(viewer->verticalScrollBar()->value(), 300);
        // The viewer's own x offset has to match the horizontal scroll bar, not only the bar
        // itself.
        EXPECT_EQ(viewer->GetOffsetX(), 700);
    }
    EXPECT_EQ(window->cbZoom->currentText(), QStringLiteral("200%"));
}

TEST_F(MainWindowModesTest, PrepareToColorizeCopiesThePreparePictureAndColorizeKeepsItsOwn)
{
    openPicture(filled(40, 30, kGrey));
    clickTab(TfrmImage::emPrepare);
    // Bitmap() gives write access to the picture shown in Prepare; the marker tells whether the
    // switch below copies it.
    window->imgvMain->Bitmap().setPixel(1, 1, 0xFF0000FF);
    // Entering Colorize copies the Prepare picture, so the marker shows in the viewer, in the
    // Colorize bitmap and in the Prepare bitmap alike.
    clickTab(TfrmImage::emColorize);
    EXPECT_EQ(window->imgvMain->bitmap().pixel(1, 1), 0xFF0000FF);
    EXPECT_EQ(window->GetColorizeBitmap().pixel(1, 1), 0xFF0000FF);
    EXPECT_EQ(window->PrepareBitmap().pixel(1, 1), 0xFF0000FF);

    // A recoloured Colorize picture waits for the next visit; Prepare shows its own.
    window->imgvMain->Bitmap().setPixel(2, 2, 0xFF00FF00);
    // The green pixel drawn in Colorize is not copied back: Prepare still shows grey at (2, 2),
    // while the Colorize bitmap keeps the change.
    clickTab(TfrmImage::emPrepare);
    EXPECT_EQ(window->imgvMain->bitmap().pixel(2, 2), kGrey);
    EXPECT_EQ(window->GetColorizeBitmap().pixel(2, 2), 0xFF00FF00);
    clickTab(TfrmImage::emOriginal);
    EXPECT_EQ(window->imgvMain->bitmap().pixel(1, 1), kGrey);
    EXPECT_EQ(window->originalBitmap().pixel(1, 1), kGrey);
}

TEST_F(MainWindowModesTest, NoModeChangeWhileALayoutIsLoading)
{
    openPicture(filled(40, 30, kGrey));
    // While this global is set, both the tab click and SetEditMode are ignored and the tab stays
    // on Original.
    DesktopLoading = true;
    clickTab(TfrmImage::emPrepare);
    window->SetEditMode(TfrmImage::emColorize);
    DesktopLoading = false;
    EXPECT_EQ(window->tsEdit->currentIndex(), TfrmImage::emOriginal);
    // The same call succeeds once the flag is cleared, which shows the refusal came from the flag
    // alone.
    window->SetEditMode(TfrmImage::emColorize);
    EXPECT_EQ(window->tsEdit->currentIndex(), TfrmImage::emColorize);
}

TEST_F(MainWindowModesTest, EachModeLoadsItsLayoutAndHiddenPalettesStayHiddenAcrossSwitches)
{
    makeToolWindows();
    clickTab(TfrmImage::emPrepare);
    // Prepare's layout shows only these two palettes.
    EXPECT_EQ(shownToolWindows(), (QStringList{QStringLiteral("toolWndZonepic"), QStringLiteral("toolWndTools")}));

    // Full screen hides every palette, and the mode switch that follows must not bring any back.
    window->ViewFullScreen->trigger();
    EXPECT_TRUE(window->ViewFullScreen->isChecked());
    EXPECT_TRUE(shownToolWindows().isEmpty());
    clickTab(TfrmImage::emColorize);
    EXPECT_TRUE(shownToolWindows().isEmpty());

    // Shown again: the layout of the mode that is current now.
    window->ViewFullScreen->trigger();
    EXPECT_FALSE(window->ViewFullScreen->isChecked());
    // On leaving full screen, the palettes shown are those of Colorize, the mode now current, not
    // those of Prepare.
    EXPECT_EQ(shownToolWindows(), (QStringList{QStringLiteral("toolWndZonepic"), QStringLiteral("toolWndAlbums"),
                                               QStringLiteral("toolWndHarmonies"), QStringLiteral("toolWndIndustry")}));
}

// Every palette that rolls up, floating or as a tab host, comes back at the size it had,
// however often the user rolls it up by its caption button, and the layout stores that size.
TEST_F(MainWindowModesTest, EveryPaletteKeepsItsSizeAcrossRollUpsAndTheLayoutStoresIt)
{
    makeToolWindows();
    ui->answers.push_back(mrNo); // the colour window's first show: no material download
    // The layout the window's first show asked for is loaded, and the tab hosts it let go
    // of are freed, before the user makes a host of their own.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A tab host the user made by dropping the history onto the areas, and the layout's
    // host of the harmonies and the industry colours, shown by the View menu.
    toolWindows["toolWndZonepic"]->show();
    toolWindows["toolWndHistory"]->show();
    // Dropping the history onto the areas window puts both into one tab host; the assertion stops
    // the test if no host is made.
    ASSERT_TRUE(TBaseToolWindowForm::DropToolWindow(toolWindows["toolWndHistory"], toolWindows["toolWndZonepic"]));
    window->ViewHarmonies1->trigger();
    // Where the user sees a palette: floating, or as its tab host.
    const auto placedOf = [](TDockingForm *form) -> TBaseToolWindowForm * {
        // A docked form is seen through its tab host, so the host is what gets rolled up and
        // sized.
        if (TTabHostForm *host = form->HostDockSite())
            return host;
        return form;
    };
    QList<QPointer<TBaseToolWindowForm>> rolled;
    for (const char *name : kToolWindows) {
        TDockingForm *form = toolWindows.at(name);
        TBaseToolWindowForm *placed = placedOf(form);
        // Only floating forms are shown one by one; docked forms appear with their host.
        if (!form->IsDocked())
            form->show();
        // Each host is added once, however many forms it carries.
        if (!rolled.contains(placed))
            rolled.append(placed);
    }
    // Both tab hosts must be in the list, or the test would exercise floating windows only.
    ASSERT_TRUE(rolled.contains(toolWindows["toolWndZonepic"]->HostDockSite()));
    ASSERT_TRUE(rolled.contains(toolWindows["toolWndHarmonies"]->HostDockSite()));

    // Held as the user sees them: a window freed meanwhile fails here, never clicked.
    std::map<QString, QSize> sizes;
    // QPointer turns null if the form is deleted, so a freed window fails an assertion and is
    // never clicked.
    for (const QPointer<TBaseToolWindowForm> &form : std::as_const(rolled)) {
        const std::string name = form ? form->objectName().toStdString() : std::string("?");
        ASSERT_TRUE(form && QTest::qWaitForWindowExposed(form)) << name;
        // Posted layout events are flushed before the size is recorded, so the recorded size is
        // the one the window settles at.
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(form) << name << " was freed while it showed";
        const QSize opened = form->size();
        sizes[form->objectName()] = opened;
        // Three rounds catch a size that drifts a little with each roll-up.
        for (int round = 0; round < 3; ++round) {
            QTest::mouseClick(form->btnMinimize(), Qt::LeftButton);
            ASSERT_TRUE(form->Minimized()) << name;
            // Rolled up, the window is exactly as tall as its caption.
            EXPECT_EQ(form->height(), TBaseToolWindowForm::CaptionHeight()) << name;
            QTest::mouseClick(form->btnMinimize(), Qt::LeftButton);
            ASSERT_FALSE(form->Minimized()) << name;
            QCoreApplication::sendPostedEvents();
            ASSERT_TRUE(form) << name << " was freed while it was rolled up";
            EXPECT_EQ(form->size(), opened) << name << " after " << round + 1 << " roll-ups";
        }
    }

    // The layout is saved to a temporary file, so the saved mode layouts stay untouched.
    const QString path = QDir(DesktopFolder()).filePath(TempDesktopFile);
    SaveDesktop(path);
    const TDesktopIni saved = TDesktopIni::ReadFile(path);
    for (const char *name : kToolWindows) {
        TDockingForm *form = toolWindows.at(name);
        const TBaseToolWindowForm *placed = placedOf(form);
        ASSERT_TRUE(sizes.count(placed->objectName())) << name;
        // A docked form is stored under its own name, '@', and the host's objectName; a floating
        // form is stored under its name alone.
        const QString section = form->IsDocked() ? QLatin1String(name) + QLatin1Char('@') + placed->objectName()
                                                 : QLatin1String(name);
        const QSize expected = sizes[placed->objectName()];
        // Default -1, so a missing key fails instead of matching a size by chance.
        EXPECT_EQ(saved.ReadInteger(section, QStringLiteral("Width"), -1), expected.width()) << name;
        EXPECT_EQ(saved.ReadInteger(section, QStringLiteral("Height"), -1), expected.height()) << name;
    }
}

TEST_F(MainWindowModesTest, TheAlbumsWindowIsMadeOnceWithTheOptionsFolderAndSavedInTheLayout)
{
    int albums = 0;
    // Counts every tool window named toolWndAlbums, so a second copy made by a mode switch or a
    // layout load would show up here.
    for (TBaseToolWindowForm *form : TBaseToolWindowForm::GetToolWindowList())
        albums += form->objectName() == QLatin1String("toolWndAlbums");
    EXPECT_EQ(albums, 1);
    ASSERT_NE(toolWndAlbums, nullptr);
    EXPECT_EQ(toolWndAlbums->Owner(), window.get());
    EXPECT_EQ(toolWndAlbums->AlbumsFolder(), Options->AlbumsFolder);
    EXPECT_TRUE(window->ViewAlbums1->isEnabled());
    // The colour grabber is not part of the program yet: the picker button is off.
    EXPECT_EQ(toolWndAlbums->btnColorPicker->isEnabled(), window->ViewColorGrabber1->isEnabled());
    // No tab was clicked, so the window is still in Original, and closing it writes the Original
    // layout file read below.
    ASSERT_TRUE(window->close());
    const TDesktopIni saved = TDesktopIni::ReadFile(QDir(DesktopFolder()).filePath(OriginalDesktopFile));
    EXPECT_TRUE(saved.SectionNames().contains(QStringLiteral("toolWndAlbums")));
}

TEST_F(MainWindowModesTest, ClosingWithThePalettesHiddenKeepsTheModesLayout)
{
    makeToolWindows();
    clickTab(TfrmImage::emPrepare);
    // Palettes hidden by full screen must not be saved as hidden in Prepare's layout when the
    // window closes.
    window->ViewFullScreen->trigger();
    ASSERT_TRUE(window->close());
    EXPECT_TRUE(savedVisible(PrepareDesktopFile, QStringLiteral("toolWndZonepic")));
    EXPECT_TRUE(savedVisible(PrepareDesktopFile, QStringLiteral("toolWndTools")));
}

// Keys with Ctrl reach the menus while the viewer has the focus, as they do after
// clicking the tabs.
TEST_F(MainWindowModesTest, CtrlSInTheViewerSavesAsAfterClickingTheTabs)
{
    openPicture(filled(40, 30, kGrey));
    // Marking the document modified and updating the actions enables saving, so Ctrl+S has
    // something to do.
    window->FModified = true;
    window->UpdateActions();
    // One queued file answer for each Ctrl+S; each save opens exactly one dialog.
    ui->fileAnswers = {QString(), QString()};
    window->imgvMain->setFocus();
    QTest::keyClick(window->imgvMain, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ui->fileDialogs.size(), 1u);

    // Clicking a tab moves the focus to the tab bar; Ctrl+S must work from there as well as from
    // the viewer.
    QTest::mouseClick(window->tsEdit, Qt::LeftButton, {}, window->tsEdit->tabRect(0).center());
    ASSERT_TRUE(window->tsEdit->hasFocus());
    QTest::keyClick(window->tsEdit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ui->fileDialogs.size(), 2u);
}

// Ctrl+Z straight after a stroke undoes it and keeps the tool; a plain letter picks a
// tool; a letter with Shift, Ctrl or Alt picks none.
TEST_F(MainWindowModesTest, CtrlZInTheViewerUndoesAndOnlyPlainLettersPickTools)
{
    openPicture(filled(200, 150, kGrey));
    clickTab(TfrmImage::emPrepare);
    window->imgvMain->setFocus();
    // A plain M picks the rectangle tool.
    QTest::keyClick(window->imgvMain, Qt::Key_M);
    ASSERT_EQ(toolWndTools->CurrentToolIndex(), int(tiRectangle));
    // The drag draws one area in Prepare.
    drag(QPoint(10, 10), QPoint(60, 40));
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    ASSERT_TRUE(window->imgvMain->hasFocus());

    // Ctrl+Z straight after the stroke removes the area and must not be read as the plain Z that
    // picks a tool.
    QTest::keyClick(window->imgvMain, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->FQORAreas->Count(), 0);
    EXPECT_EQ(toolWndTools->CurrentToolIndex(), int(tiRectangle));

    const struct
    {
        Qt::KeyboardModifiers modifiers;
        int tool;
    } rows[] = {
        {Qt::ShiftModifier, tiRectangle},
        {Qt::AltModifier, tiRectangle},
        {Qt::ControlModifier | Qt::ShiftModifier, tiRectangle},
        {Qt::NoModifier, tiZoomIn},
    };
    // The modified rows come first and each expects the rectangle tool to stay; the plain Z comes
    // last, so its switch to zoom-in affects no other row.
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.modifiers));
        QTest::keyClick(window->imgvMain, Qt::Key_Z, row.modifiers);
        EXPECT_EQ(toolWndTools->CurrentToolIndex(), row.tool);
    }
    // No warning is shown for any of these keys.
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(MainWindowModesTest, TheWheelZoomsByTwoAndAHalfPerNotch)
{
    openPicture(filled(40, 30, kGrey));
    // A fresh picture opens at 100%.
    ASSERT_EQ(window->imgvMain->zoom(), 100.0);
    // One notch adds 2.5 zoom points: 100 becomes 102.5.
    wheel(120);
    EXPECT_EQ(window->imgvMain->zoom(), 102.5);
    EXPECT_EQ(window->cbZoom->currentText(), QStringLiteral("102.5%"));
    // A touchpad's small steps add up to one notch.
    wheel(40);
    wheel(40);
    EXPECT_EQ(window->imgvMain->zoom(), 102.5);
    // Three steps of 40 add up to 120, one notch, so the third step moves the zoom: 102.5 becomes
    // 105.
    wheel(40);
    EXPECT_EQ(window->imgvMain->zoom(), 105.0);
    // -240 is two notches down: 105 becomes 100.
    wheel(-240);
    EXPECT_EQ(window->imgvMain->zoom(), 100.0);
    window->imgvMain->SetZoom(1599);
    // 1599 + 2.5 is above the top of the range, so the zoom stops at 1600.
    wheel(120);
    EXPECT_EQ(window->imgvMain->zoom(), 1600.0);
}

TEST_F(MainWindowModesTest, TheZoomBoxTakesItemsAndTypedNumbers)
{
    openPicture(filled(40, 30, kGrey));
    // Emits the activated signal directly, as choosing item 6 from the list would.
    window->cbZoom->activated(6); // "200%"
    EXPECT_EQ(window->imgvMain->zoom(), 200.0);
    typeZoom(QStringLiteral("33.333%"));
    // The typed value is kept exactly as typed; only the text in the box is rounded to two
    // decimals.
    EXPECT_EQ(window->imgvMain->zoom(), 33.333);
    EXPECT_EQ(window->cbZoom->currentText(), QStringLiteral("33.33%"));
    // A typed value does not add an item to the list.
    EXPECT_EQ(window->cbZoom->count(), 12); // nothing inserted
    EXPECT_TRUE(ui->messages.empty());

    // 2000 is out of range and "abc%" does not parse; each gives one message, and the zoom stays
    // at 33.333.
    typeZoom(QStringLiteral("2000"));
    typeZoom(QStringLiteral("abc%"));
    ASSERT_EQ(ui->messages.size(), 2u);
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("Zoom value can only be between 1 and 1600."));
    EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtError);
    // The message quotes the text with the percent sign removed.
    EXPECT_EQ(ui->messages[1].text, QStringLiteral("'abc' is not a valid floating point value"));
    EXPECT_EQ(window->imgvMain->zoom(), 33.333);
}

// Whatever is typed into either zoom box and confirmed with Enter is the zoom, also
// text that is no item and text an item begins with; both boxes then show it.
TEST_F(MainWindowModesTest, TypedZoomValuesApplyInBothBoxesAndBothFollowTheZoom)
{
    openPicture(filled(40, 30, kGrey));
    const struct
    {
        const char *typed;
        double zoom;
        const char *shown;
    } rows[] = {
        {"37", 37.0, "37%"},
        {"12.5%", 12.5, "12.5%"},
        {"20", 20.0, "20%"},
        {"50%", 50.0, "50%"},
        {"1600", 1600.0, "1600%"},
    };
    // The first pass uses the workspace box; the second presses Z in the viewer, which picks the
    // zoom tool and shows the tool bar's box.
    for (const bool toolBox : {false, true}) {
        QComboBox *box = window->cbZoom;
        if (toolBox) {
            window->imgvMain->setFocus();
            QTest::keyClick(window->imgvMain, Qt::Key_Z);
            box = frmToolToolBars->tbZoom.cbZoom;
            ASSERT_TRUE(box->isVisible());
        }
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(row.typed) + (toolBox ? " in the tool's box" : " in the workspace box"));
            // Each row starts from 100%, so a row whose text fails to apply cannot pass by
            // matching the zoom left by the row before.
            window->imgvMain->SetZoom(100.0);
            // "20" is the start of the "200%" item; it must apply as 20 and must not be completed
            // to 200.
            typeInto(box, QLatin1String(row.typed));
            EXPECT_EQ(window->imgvMain->zoom(), row.zoom);
            EXPECT_EQ(window->cbZoom->currentText(), QLatin1String(row.shown));
            EXPECT_EQ(toolZoomBox(), QLatin1String(row.shown));
        }
        typeInto(box, QStringLiteral("2000"));
        // Messages accumulate over both passes, so the workspace pass leaves one and the tool pass
        // adds a second.
        ASSERT_EQ(ui->messages.size(), toolBox ? 2u : 1u);
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("Zoom value can only be between 1 and 1600."));
        // The last row set 1600 and the refused 2000 leaves it there.
        EXPECT_EQ(window->imgvMain->zoom(), 1600.0);
    }

    // A wheel notch shows in both boxes.
    window->imgvMain->SetZoom(37.0);
    // 37 + 2.5 is 39.5, and both boxes show it.
    wheel(120);
    EXPECT_EQ(window->cbZoom->currentText(), QStringLiteral("39.5%"));
    EXPECT_EQ(toolZoomBox(), QStringLiteral("39.5%"));
}

TEST_F(MainWindowModesTest, PrepareFramesTheAreasWithStripes)
{
    openPicture(filled(100, 60, kGrey));
    // At 100% with no scrolling, viewer pixels match picture pixels, so the grab below can be read
    // at picture coordinates.
    ASSERT_EQ(window->imgvMain->zoom(), 100.0);
    TQORArea &area = window->AddArea(nullptr);
    // QRegion takes x, y, width and height, so the area spans 10..49 by 10..29.
    area.BuildArea(QRegion(10, 10, 40, 20), true);
    clickTab(TfrmImage::emPrepare);
    QImage shot = window->imgvMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(10, 10), 0xFF000000);
    // Along the frame's top edge the stripe colour at (14, 10) differs from the one at the corner;
    // the interior at (20, 20) keeps the picture.
    EXPECT_EQ(shot.pixel(14, 10), 0xFFFFFFFF);
    EXPECT_EQ(shot.pixel(20, 20), kGrey);

    window->SelectArea(&area);
    EXPECT_EQ(window->GetSelectedArea(), &area);
    shot = window->imgvMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Selecting the area redraws its frame in the selection colour; the inside is still left
    // untouched.
    EXPECT_EQ(shot.pixel(14, 10), 0xFFFF1000);
    EXPECT_EQ(shot.pixel(20, 20), kGrey);

    // Original shows the picture alone.
    clickTab(TfrmImage::emOriginal);
    shot = window->imgvMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(10, 10), kGrey);
}

TEST_F(MainWindowModesTest, HitTestsFollowTheViewNotTheLastPaint)
{
    // The picture is larger than the viewport, so the scroll position set below takes effect.
    openPicture(filled(2000, 1500, kGrey));
    TQORArea &first = window->AddArea(nullptr);
    first.BuildArea(QRegion(100, 100, 50, 50), true);
    TQORArea &locked = window->AddArea(nullptr);
    locked.BuildArea(QRegion(300, 100, 50, 50), true);
    // Locked areas are skipped by FindUnlockedAreaAt but still found by FindAreaAt.
    locked.SetLocked(true);
    window->imgvMain->SetZoom(100);
    EXPECT_EQ(window->FindUnlockedAreaAt(120, 120), &first);
    EXPECT_EQ(window->FindUnlockedAreaAt(320, 120), nullptr);
    EXPECT_EQ(window->FindAreaAt(320, 120), &locked);
    // Zoomed and scrolled without a paint in between.
    window->imgvMain->SetZoom(200);
    window->imgvMain->horizontalScrollBar()->setValue(100);
    // No repaint happens between the zoom change and the hit test, so the hit test must use the
    // current view: (120 + 100) / 2 = 110 and 220 / 2 = 110, which lies inside the first area at
    // 100..149.
    EXPECT_EQ(window->FindUnlockedAreaAt(120, 220), &first); // picture (110, 110)
    // (20 + 100) / 2 = 60, left of the first area, so nothing is found.
    EXPECT_EQ(window->FindUnlockedAreaAt(20, 220), nullptr); // picture (60, 110)
}

TEST_F(MainWindowModesTest, ViewMenuOffersOnlyWhatThereIsAndTheTabsShowTheModeInMaroon)
{
    // The colour windows are part of the program: each entry shows its window. The
    // colour-library windows exist with the data module the colour window made.
    for (auto [a, shown] : {std::pair<QAction *, TDockingForm *>{window->ViewColor1, toolWndColor},
                            {window->ViewHistory1, toolWndHistory},
                            {window->ViewPreview1, toolWndColorPreview},
                            {window->ViewHarmonies1, toolWndHarmonies},
                            {window->ViewIndustryColors1, toolWndIndustry}}) {
        ASSERT_TRUE(a->isEnabled()) << a->text().toStdString();
        ASSERT_NE(shown, nullptr) << a->text().toStdString();
        // Triggering an entry must make its window available, not merely leave the entry enabled.
        a->trigger();
        EXPECT_TRUE(shown->GetAvailable()) << a->text().toStdString();
    }
    // Shown, My Colors would ask who is working; here it is only offered.
    ASSERT_NE(toolWndMyColors, nullptr);
    EXPECT_TRUE(window->ViewMyColors1->isEnabled());
    // The albums window is part of the program: its entry shows it.
    ASSERT_TRUE(window->ViewAlbums1->isEnabled());
    window->ViewAlbums1->trigger();
    ASSERT_NE(toolWndAlbums, nullptr);
    EXPECT_TRUE(toolWndAlbums->GetAvailable());
    EXPECT_TRUE(window->ViewColorGrabber1->isEnabled());
    // Zoom In stays disabled until a picture is open.
    EXPECT_FALSE(window->ViewZoomIn1->isEnabled());
    openPicture(filled(40, 30, kGrey));
    EXPECT_TRUE(window->ViewZoomIn1->isEnabled());
    EXPECT_EQ(window->ViewFullScreen->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+F12")));
    EXPECT_EQ(window->ViewActualPixels1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+0")));
    // The brand's second link.
    EXPECT_EQ(window->ViewColorChartLink1->text(), Branding->GetLink2Caption());
    EXPECT_TRUE(window->ViewColorChartLink1->isVisible());
    // The recorder captures the URL instead of opening it.
    window->ViewColorChartLink1->trigger();
    ASSERT_EQ(ui->openedUrls.size(), 1u);
    EXPECT_EQ(ui->openedUrls[0], QUrl(Branding->GetLink2URL()));

    // The status bar entry toggles; triggered once from shown, it hides the bar.
    window->ViewStatusBar1->trigger();
    EXPECT_FALSE(window->statusBar()->isVisible());

    const QImage tabs = window->tsEdit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Scans every pixel of one tab's rectangle in the grab for the active-tab colour; only the
    // current tab, Original at index 0, may contain it.
    auto maroonIn = [&](int index) {
        const QRect r = window->tsEdit->tabRect(index);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (tabs.pixel(x, y) == TModeTabBar::ActiveColor)
                    return true;
        return false;
    };
    EXPECT_TRUE(maroonIn(0));
    EXPECT_FALSE(maroonIn(1));
}

TEST_F(MainWindowModesTest, MarkingToolsAreRefusedInOriginalAndWorkInPrepare)
{
    openPicture(filled(200, 150, kGrey));
    ASSERT_TRUE(toolWndTools && toolWndTools->GetCurrentTool());
    // The hand tool is current at start, so the rectangle tool is chosen explicitly through its
    // button.
    ASSERT_EQ(toolWndTools->CurrentToolIndex(), tiHand);
    toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiRectangle));
    drag(QPoint(10, 10), QPoint(60, 40));
    // In Original the drag gives exactly one warning with an OK button, adds no area and leaves
    // the document unmodified.
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text,
              QStringLiteral("You must have prepare mode selected to perform the current operation."));
    EXPECT_EQ(ui->messages[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(ui->messages[0].buttons, TMsgDlgButtons(TMsgDlgBtn::mbOK));
    EXPECT_EQ(window->FQORAreas->Count(), 0);
    EXPECT_FALSE(window->FModified);

    clickTab(TfrmImage::emPrepare);
    drag(QPoint(10, 10), QPoint(60, 40));
    // Still only one message, so Prepare adds no new warning.
    EXPECT_EQ(ui->messages.size(), 1u);
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    // The drag from (10, 10) to (60, 40) gives x 10, y 10, width 50 and height 30.
    EXPECT_EQ(window->FQORAreas->GetItem(0).GetAreaRect(), QRect(10, 10, 50, 30));
    EXPECT_TRUE(window->FModified);
    // The areas window shows the new area.
    EXPECT_EQ(toolWndZonepic->ZonepicAreaList1->Items().Count(), 1);
}

TEST_F(MainWindowModesTest, AClickInColorizePicksTheAreaLockedOrNot)
{
    openPicture(filled(200, 150, kGrey));
    TQORArea &first = window->AddArea(nullptr);
    first.BuildArea(QRegion(10, 10, 50, 50), true);
    TQORArea &second = window->AddArea(nullptr);
    second.BuildArea(QRegion(100, 10, 50, 50), true);
    second.SetLocked(true);
    // Navigation tools (the hand at start) scroll in Colorize; the others pick.
    toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiRectangle));
    clickTab(TfrmImage::emColorize);
    // The locked second area is selected by a click in Colorize, unlike the hit test used for
    // marking.
    QTest::mouseClick(window->imgvMain, Qt::LeftButton, {}, QPoint(120, 30));
    EXPECT_EQ(window->GetSelectedArea(), &second);
    QTest::mouseClick(window->imgvMain, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(window->GetSelectedArea(), &first);
    EXPECT_FALSE(second.GetSelected());
    // A click where no area lies clears the selection.
    QTest::mouseClick(window->imgvMain, Qt::LeftButton, {}, QPoint(80, 100));
    EXPECT_EQ(window->GetSelectedArea(), nullptr);
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(MainWindowModesTest, UndoTakesBackThePolygonsLastPoint)
{
    openPicture(filled(200, 150, kGrey));
    clickTab(TfrmImage::emPrepare);
    window->imgvMain->setFocus();
    // A plain P picks the polygon tool; the cast checks that the current tool really is one.
    QTest::keyClick(window->imgvMain, Qt::Key_P);
    auto *polygon = dynamic_cast<TPolygonSelectionTool *>(toolWndTools->GetCurrentTool());
    ASSERT_NE(polygon, nullptr);
    for (const QPoint p : {QPoint(10, 10), QPoint(80, 10), QPoint(80, 60)})
        QTest::mouseClick(window->imgvMain, Qt::LeftButton, {}, p);
    ASSERT_EQ(polygon->PointCount(), 3);
    // The undo action's state is refreshed only when UpdateActions runs, so it is called before
    // each check.
    window->UpdateActions();
    ASSERT_TRUE(window->EditUndo2->isEnabled());
    window->EditUndo2->trigger();
    EXPECT_EQ(polygon->PointCount(), 2);
    window->EditUndo2->trigger();
    window->UpdateActions();
    // After two undos one point remains, and undo is disabled at that point, as redo is.
    EXPECT_EQ(polygon->PointCount(), 1);
    EXPECT_FALSE(window->EditUndo2->isEnabled());
    EXPECT_FALSE(window->EditRedo1->isEnabled());
}

TEST_F(MainWindowModesTest, AColourDroppedOnAnAreaRecoloursIt)
{
    openPicture(filled(200, 150, kGrey));
    TQORArea &area = window->AddArea(nullptr);
    area.BuildArea(QRegion(10, 10, 50, 50), true);
    TQORArea &locked = window->AddArea(nullptr);
    locked.BuildArea(QRegion(100, 10, 50, 50), true);
    locked.SetLocked(true);
    // The areas list is refreshed so it holds both areas before the drops.
    window->RefreshAreaList();
    clickTab(TfrmImage::emColorize);
    const QString code = codeOf(TColor::fromRgb(200, 40, 10));

    auto dropAt = [&](QPoint p) {
        // The payload outlives both events and is deleted here, after they have been handled.
        auto *payload = new TDragColorObject;
        payload->AddColor(QStringLiteral("Red"), code, QString());
        QDragEnterEvent enter(p, Qt::CopyAction, payload, Qt::LeftButton, {});
        QApplication::sendEvent(window->imgvMain, &enter);
        bool accepted = enter.isAccepted();
        // The drop is sent only after the enter event was accepted, as a drag would behave.
        if (accepted) {
            QDropEvent drop(QPointF(p), Qt::CopyAction, payload, Qt::LeftButton, {});
            QApplication::sendEvent(window->imgvMain, &drop);
        }
        delete payload;
        return accepted;
    };
    // The enter event is refused over a locked area and over empty picture alike.
    EXPECT_FALSE(dropAt(QPoint(120, 30))); // locked
    EXPECT_FALSE(dropAt(QPoint(80, 100))); // no area
    EXPECT_TRUE(dropAt(QPoint(30, 30)));
    EXPECT_EQ(area.GetQOR(), code);
    // Only the area's pixels are recoloured; (80, 100) outside it keeps the grey.
    EXPECT_NE(window->GetColorizeBitmap().pixel(30, 30), kGrey);
    EXPECT_EQ(window->GetColorizeBitmap().pixel(80, 100), kGrey);
    // The locked area never receives a code.
    EXPECT_TRUE(locked.GetQOR().isEmpty());
    EXPECT_TRUE(window->FModified);
}

TEST_F(MainWindowModesTest, EndToEndMarkTypeACodeSaveAndReopen)
{
    QImage photo = filled(240, 160, 0xFF9090A0);
    const QString path = tempPath(QStringLiteral("house.jpg"));
    // Written as a JPEG at quality 95, so the picture opens as a photograph rather than as a saved
    // document.
    tw::test::writeFile(path, tw::document::encodeJpeg(photo, 95));
    window->OpenDocument(path, true, QString(), false);
    const QRgb before = window->GetColorizeBitmap().pixel(50, 50);

    clickTab(TfrmImage::emPrepare);
    toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiRectangle));
    // From (20, 20) to (120, 100): the area becomes QRect(20, 20, 100, 80), which the reopened
    // document must restore.
    drag(QPoint(20, 20), QPoint(120, 100));
    ASSERT_EQ(window->FQORAreas->Count(), 1);

    clickTab(TfrmImage::emColorize);
    TZonepicAreaList *list = toolWndZonepic->ZonepicAreaList1;
    toolWndZonepic->show();
    toolWndZonepic->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(toolWndZonepic));
    // A click 40 pixels from the right end of the list's first row, at y 15, starts editing the
    // code.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->ClientToWidget(QPoint(list->PaintBuffer().width() - 40, 15)));
    ASSERT_TRUE(list->IsEditing());
    const QString code = codeOf(TColor::fromRgb(40, 120, 200));
    // The code is typed without its dashes; the stored code must still equal the code with dashes.
    QTest::keyClicks(list->Editor(), QString(code).remove(QLatin1Char('-')));
    QTest::keyClick(list->Editor(), Qt::Key_Return);
    EXPECT_EQ(window->FQORAreas->GetItem(0).GetQOR(), code);
    const QRgb after = window->GetColorizeBitmap().pixel(50, 50);
    EXPECT_NE(after, before);
    EXPECT_GT(qBlue(after), qRed(after));
    // (200, 140) lies outside the area, so the recoloured picture still matches the original
    // there.
    EXPECT_EQ(window->GetColorizeBitmap().pixel(200, 140), window->originalBitmap().pixel(200, 140));

    // The answer has no extension; the save appends .qor, as the existence check below requires.
    ui->fileAnswers = {tempPath(QStringLiteral("house"))};
    window->FileSave1Execute();
    const QString saved = tempPath(QStringLiteral("house.qor"));
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_FALSE(window->FModified);

    // With ApplyOnOpen on, reopening switches to Colorize and applies the stored codes again.
    Options->ApplyOnOpen = 1;
    window->FileClose1Execute();
    window->OpenDocument(saved, true, QString(), false);
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    EXPECT_EQ(window->FQORAreas->GetItem(0).GetQOR(), code);
    EXPECT_EQ(window->FQORAreas->GetItem(0).GetAreaRect(), QRect(20, 20, 100, 80));
    EXPECT_EQ(window->editMode(), TfrmImage::emColorize);
    EXPECT_EQ(toolWndZonepic->ZonepicAreaList1->Items().Count(), 1);
    // Applied again on opening.
    EXPECT_GT(qBlue(window->GetColorizeBitmap().pixel(50, 50)), qRed(window->GetColorizeBitmap().pixel(50, 50)));
}

} // namespace

TEST_F(MainWindowModesTest, WithoutMaterialLibrariesTheDownloadIsOfferedOnceARun)
{
    // A fresh machine: no cache of the material libraries. The user shows the colour
    // window and the colour chip in Colorize, declines, and switches modes.
    ui->answers.push_back(mrNo);
    // Colorize is entered first, so showing the colour windows below takes place in Colorize.
    clickTab(TfrmImage::emColorize);
    QCoreApplication::sendPostedEvents();
    window->ViewColor1->trigger();
    window->ViewPreview1->trigger();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(toolWndColor && toolWndColor->isVisible());
    ASSERT_TRUE(toolWndColorPreview && toolWndColorPreview->isVisible());
    // Three round trips through Prepare: none of them may ask the question again or hide the
    // colour window.
    for (int i = 0; i < 3; ++i) {
        clickTab(TfrmImage::emPrepare);
        QCoreApplication::sendPostedEvents();
        clickTab(TfrmImage::emColorize);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(toolWndColor->isVisible()) << i;
    }
    int asked = 0;
    for (const auto &message : ui->messages)
        asked += message.text == LoadStr(1005) ? 1 : 0;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ui->messages.size(), 1u);
    // The user declined, so no material library is listed.
    EXPECT_EQ(toolWndColor->cbExMaterials->count(), 0);
}

TEST_F(MainWindowModesTest, AQuestionLeftForTheLoopWaitsUntilTheOpenedPictureIsShown)
{
    // As at a first start with a photograph named on the command line: the layout shows
    // the colour window, whose question about the missing material libraries is left
    // for the event loop, and the photograph opens before the loop is back. The open's
    // wait answers events, but the question waits for the picture, then comes once.
    ui->answers.push_back(mrNo);
    // The question is left for the event loop, so it has not been shown yet when the picture
    // starts opening.
    window->ViewColor1->trigger();
    ASSERT_TRUE(toolWndColor && toolWndColor->isVisible());
    const QString path = openPicture(filled(64, 48, kGrey));
    EXPECT_EQ(window->FileName(), path);
    EXPECT_TRUE(window->FHasImage);
    // Right after the open, with the picture shown, the question has still not appeared.
    EXPECT_TRUE(ui->messages.empty());
    // It arrives once the loop runs, and it uses the single queued answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui->messages.empty(); }));
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, LoadStr(1005));
    EXPECT_TRUE(ui->answers.empty());
}
