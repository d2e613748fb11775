#include "MainWindowFixture.h"
// What the user does while a picture opens or the document is written away from the GUI
// thread: the window answers, nothing that changes the document is lost or taken for
// saved, a close waits for the file being written; and what Save writes over.

#include "Checkerboard.h"
#include "DocumentFixture.h"
#include "HeldWork.h"
#include "ImageViewer.h"
#include "MagicW.h"
#include "Options.h"
#include "Program.h"
#include "QORAreas.h"
#include "QORImage.h"
#include "SelectionTool.h"
#include "StringTable.h"
#include "TestFiles.h"
#include "UserInterfaceRecorder.h"
#include "frmImage.h"
#include "toolWndTools.h"
#include "toolWndZonepic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <cstdlib>

namespace {

class MainWindowWork : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        showMainWindow();
        Options->ApplyOnOpen = 0;
        document = tempPath(QStringLiteral("room.qor"));
        tw::test::Fixture f;
        f.jpeg = tw::test::fixtureJpeg(80, 60);
        f.channels = {tw::test::FixtureChannel{"Wall", "", -1, 0x00336699, {{0, 0, 40, 30}}, {}}};
        tw::test::writeFile(document, tw::test::buildDocument(f));
        other = tempPath(QStringLiteral("other.jpg"));
        tw::test::writeFile(other, tw::test::fixtureJpeg(64, 48));
        window->OpenDocument(document, true, QString(), false);
        ASSERT_EQ(window->FQORAreas->Count(), 1);
        ASSERT_FALSE(window->FModified);
    }

    // A rectangle marked with the rectangle tool in Prepare, client pixels.
    void mark(QPoint from, QPoint to)
    {
        toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiRectangle));
        TImageViewer *viewer = window->imgvMain;
        QTest::mousePress(viewer, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewer, (from + to) / 2);
        QTest::mouseMove(viewer, to);
        QTest::mouseRelease(viewer, Qt::LeftButton, {}, to);
    }

    // The viewer's point over the picture pixel `pixel`.
    QPoint clientAt(QPoint pixel) const
    {
        const TImageViewer *viewer = window->imgvMain;
        return viewer->ImageToWorkspace(pixel) - QPoint(viewer->GetOffsetX(), viewer->GetOffsetY());
    }

    // "New Zonepic Area" in the areas window, which offers it in Prepare.
    void newAreaInAreasWindow()
    {
        window->tsEdit->setCurrentIndex(TfrmImage::emPrepare);
        const qsizetype before = window->FQORAreas->Count();
        toolWndZonepic->UpdateActions(); // as its menu does when it opens
        ASSERT_TRUE(toolWndZonepic->NewZonepic1->isEnabled());
        toolWndZonepic->NewZonepic1->trigger();
        ASSERT_EQ(window->FQORAreas->Count(), before + 1);
        window->UpdateActions(); // as the event loop does when it runs dry
    }

    // The areas' names of the document file as it is on disk.
    QStringList areasOnDisk() const
    {
        TQORImage saved;
        saved.LoadFromFile(document);
        QStringList names;
        for (qsizetype i = 0; i < saved.GetAlphaChannels().Count(); ++i)
            names << saved.GetAlphaChannels().GetItem(i).GetAlphaName();
        return names;
    }

    // Every command that changes or replaces the document, as the menus show them.
    void expectDocumentCommandsOff()
    {
        for (QAction *a : {window->FileNew1, window->FileClose1, window->FileSave1, window->FileSaveAs1,
                           window->EditCut2, window->EditPaste2, window->EditUndo2, window->EditRedo1,
                           window->FileInfo1})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    }

    tw::test::ScopedUserInterfaceRecorder ui;
    QString document;
    QString other;
};

// The viewer's tools and the window's commands do nothing to the document while a
// picture opens over it: nothing is made that the open would throw away.
TEST_F(MainWindowWork, TheDocumentCannotBeChangedInTheWindowWhileAPictureOpens)
{
    window->tsEdit->setCurrentIndex(TfrmImage::emPrepare);
    QGuiApplication::clipboard()->setImage(filled(16, 12, qRgb(200, 10, 30)));
    THeldWork held;
    qsizetype areasWhileOpening = -1;
    held.whileHeld(window.get(), [&] {
        mark(QPoint(60, 60), QPoint(120, 110));
        QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
        areasWhileOpening = window->FQORAreas->Count();
        EXPECT_FALSE(window->FModified);
        expectDocumentCommandsOff();
    });
    ui->fileAnswers = {other};
    window->FileOpen1->trigger();
    ASSERT_TRUE(held.ran);
    EXPECT_EQ(areasWhileOpening, 1);
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_EQ(window->FileName(), other);
    EXPECT_EQ(window->FOriginalBitmap.size(), QSize(64, 48));
    EXPECT_FALSE(window->FModified);
}

// A change that still reaches the document while a picture opens (here from the areas
// window) is asked about before the picture replaces it: Cancel keeps the document with
// the change, No drops it for the picture, Yes saves it first.
TEST_F(MainWindowWork, AChangeMadeElsewhereWhileAPictureOpensIsAskedAboutFirst)
{
    struct Case
    {
        int answer;
        bool pictureOpens;
        QStringList onDisk;
    };
    const Case cases[] = {
        {mrCancel, false, {QStringLiteral("Wall")}},
        {mrNo, true, {QStringLiteral("Wall")}},
        {mrYes, true, {QStringLiteral("Wall"), QStringLiteral("Area 2")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        window->FModified = false;
        window->OpenDocument(document, true, QString(), false);
        ASSERT_FALSE(window->FModified);
        ui->messages.clear();
        THeldWork held;
        held.whileHeld(window.get(), [&] { newAreaInAreasWindow(); });
        Options->AddRecentFile(other);
        window->UpdateRecentMenu();
        ui->answers = {c.answer};
        // File > Open Recent > the picture.
        window->Reopen1->actions().first()->trigger();
        ASSERT_TRUE(held.ran);
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].text, LoadStr(1044).replace(QLatin1String("%s"), document));
        if (c.pictureOpens) {
            EXPECT_EQ(window->FileName(), other);
            EXPECT_EQ(window->FQORAreas->Count(), 0);
        } else {
            EXPECT_EQ(window->FileName(), document);
            EXPECT_EQ(window->FQORAreas->Count(), 2);
            EXPECT_TRUE(window->FModified);
        }
        EXPECT_EQ(areasOnDisk(), c.onDisk);
    }
}

// Saving encodes and writes away from the GUI thread: the window goes on handling
// events (a timer ticks) while the file is not yet written, the document cannot be
// changed in the window, and a change made elsewhere meanwhile stays to be saved.
TEST_F(MainWindowWork, TheWindowAnswersWhileSavingAndAChangeMadeMeanwhileStaysUnsaved)
{
    newAreaInAreasWindow();
    ASSERT_TRUE(window->FModified);
    const QByteArray before = tw::test::readFile(document);
    window->tsEdit->setCurrentIndex(TfrmImage::emPrepare);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    THeldWork held;
    held.whileHeld(window.get(), [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }));
        EXPECT_EQ(tw::test::readFile(document), before);
        expectDocumentCommandsOff();
        mark(QPoint(60, 60), QPoint(120, 110));
        EXPECT_EQ(window->FQORAreas->Count(), 2);
        newAreaInAreasWindow();
    });
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(held.ran);
    EXPECT_EQ(areasOnDisk(), (QStringList{QStringLiteral("Wall"), QStringLiteral("Area 2")}));
    EXPECT_EQ(window->FQORAreas->Count(), 3);
    EXPECT_TRUE(window->FModified);
    EXPECT_TRUE(window->FileSave1->isEnabled());

    // Closing asks about it.
    ui->answers = {mrNo};
    window->FileExit1->trigger();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, LoadStr(1044).replace(QLatin1String("%s"), document));
}

// Exit or the close box while the document is written: the save finishes, the file is
// the new document whole, and the window closes after it.
TEST_F(MainWindowWork, AClosedWindowFinishesTheSaveFirst)
{
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox);
        if (!window)
            showMainWindow();
        window->OpenDocument(document, true, QString(), false);
        newAreaInAreasWindow();
        const qsizetype areas = window->FQORAreas->Count();
        bool closed = false;
        QObject::connect(window.get(), &TfrmImage::formClosed, [&] { closed = true; });
        THeldWork held;
        held.whileHeld(window.get(), [&] {
            if (closeBox)
                window->close();
            else
                window->FileExit1->trigger();
            EXPECT_FALSE(closed);
        });
        window->FileSave1->trigger();
        ASSERT_TRUE(held.ran);
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }));
        EXPECT_TRUE(ui->messages.empty());
        EXPECT_EQ(areasOnDisk().size(), areas);
        window.reset();
    }
}

// SIGTERM while the document is written, as the program handles it: the save finishes
// first, and the file is the new document whole when the program has ended.
TEST_F(MainWindowWork, TerminationDuringASaveEndsWithTheNewFileWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            newAreaInAreasWindow();
            TTerminationSignals termination;
            THeldWork held;
            QObject::connect(&termination, &TTerminationSignals::terminationRequested, window.get(), [&] {
                termination.Answered();
                window->QueueCloseRequest();
                held.release();
            });
            bool closed = false;
            QObject::connect(window.get(), &TfrmImage::formClosed, [&] { closed = true; });
            QTimer::singleShot(0, window.get(), [] { ::raise(SIGTERM); });
            window->FileSave1->trigger();
            if (!held.entered)
                std::_Exit(3);
            if (!QTest::qWaitFor([&] { return closed; }))
                std::_Exit(2);
            std::_Exit(areasOnDisk().size() == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("were not saved")));
}

// Another program replaced or rewrote the document's file since it was opened: Save asks
// before writing over it and keeps that file when the answer is No. The program's own
// saves never ask.
TEST_F(MainWindowWork, SaveAsksBeforeWritingOverAFileAnotherProgramChanged)
{
    tw::test::Fixture theirs;
    theirs.jpeg = tw::test::fixtureJpeg(80, 60);
    theirs.channels = {tw::test::FixtureChannel{"Roof", "", -1, 0x00112233, {{0, 0, 40, 30}}, {}}};
    const QByteArray theirBytes = tw::test::buildDocument(theirs);
    const QString question =
        QStringLiteral("The file \"%1\" was changed by another program since it was %2.\n\nDo you want to replace it?");

    // Replaced by a new file (a new identity), then rewritten in place at the same size.
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace);
        window->OpenDocument(document, true, QString(), false);
        if (inPlace) {
            QFile file(document);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const QByteArray same = tw::test::readFile(document);
            file.write(same);
            file.close();
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
            file.close();
        } else {
            const QString replacement = document + QStringLiteral(".new");
            tw::test::writeFile(replacement, theirBytes);
            ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(document).constData()),
                      0);
        }
        const QByteArray onDisk = tw::test::readFile(document);
        newAreaInAreasWindow();
        ui->messages.clear();
        ui->answers = {mrNo};
        window->FileSave1->trigger();
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].text, question.arg(document, QStringLiteral("opened")));
        EXPECT_EQ(tw::test::readFile(document), onDisk);
        EXPECT_TRUE(window->FModified);

        ui->answers = {mrYes};
        window->FileSave1->trigger();
        EXPECT_EQ(ui->messages.size(), 2u);
        EXPECT_FALSE(window->FModified);
        EXPECT_EQ(areasOnDisk().size(), 2);

        // Its own save, and saving again: no question.
        newAreaInAreasWindow();
        window->FileSave1->trigger();
        EXPECT_EQ(ui->messages.size(), 2u);
        EXPECT_EQ(areasOnDisk().size(), 3);

        // Changed after that save: asked in those words.
        tw::test::writeFile(document + QStringLiteral(".new"), theirBytes);
        ASSERT_EQ(::rename(QFile::encodeName(document + QStringLiteral(".new")).constData(),
                           QFile::encodeName(document).constData()),
                  0);
        newAreaInAreasWindow();
        ui->answers = {mrNo};
        window->FileSave1->trigger();
        ASSERT_EQ(ui->messages.size(), 3u);
        EXPECT_EQ(ui->messages[2].text, question.arg(document, QStringLiteral("last saved")));
        EXPECT_EQ(tw::test::readFile(document), theirBytes);

        // Back to the fixture for the next round.
        tw::test::writeFile(document + QStringLiteral(".new"), tw::test::readFile(document));
        window->FModified = false;
        tw::test::Fixture f;
        f.jpeg = tw::test::fixtureJpeg(80, 60);
        f.channels = {tw::test::FixtureChannel{"Wall", "", -1, 0x00336699, {{0, 0, 40, 30}}, {}}};
        tw::test::writeFile(document, tw::test::buildDocument(f));
    }
}

// Reopening a document from the recent list and applying its stored colours changes
// nothing: Save stays off and closing does not ask.
TEST_F(MainWindowWork, AReopenedDocumentWithItsColoursAppliedIsUnchanged)
{
    window->OpenDocument(other, false, QString(), false);
    Options->ApplyOnOpen = 1;
    Options->AddRecentFile(document);
    window->UpdateRecentMenu();
    window->Reopen1->actions().first()->trigger();
    ASSERT_EQ(window->FileName(), document);
    EXPECT_NE(window->GetColorizeBitmap(), window->FOriginalBitmap); // the colours are shown
    EXPECT_FALSE(window->FModified);
    EXPECT_FALSE(window->FileSave1->isEnabled());
    bool closed = false;
    QObject::connect(window.get(), &TfrmImage::formClosed, [&] { closed = true; });
    window->FileExit1->trigger();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(ui->messages.empty());
}

// The magic wand on a rough wall in Prepare, no area selected.
class MainWindowWand : public MainWindowWork
{
protected:
    void SetUp() override
    {
        MainWindowWork::SetUp();
        openPicture(roughWall(600, 400));
        window->tsEdit->setCurrentIndex(TfrmImage::emPrepare);
        toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiMagicWand));
        SelectionCombineMode = scmAdd;
        ASSERT_EQ(window->FQORAreas->Count(), 0);
    }

    void click() { QTest::mouseClick(window->imgvMain, Qt::LeftButton, {}, clientAt(kPixel)); }
    // The area a click must make.
    QRegion expected() const
    {
        const QImage &picture = window->imgvMain->bitmap();
        return TMagicW::Run(picture, kPixel.x(), kPixel.y(), 20, picture.pixel(kPixel)).value_or(QRegion());
    }

    static constexpr QPoint kPixel{300, 200};
};

// The click's work runs away from the GUI thread: the window's timers go on and the
// document's commands are off until the area is made. The area, its undo and its redo
// have the rectangles the wand's region gives.
TEST_F(MainWindowWand, AClickWorksAwayFromTheGuiThreadAndUndoAndRedoKeepItsRectangles)
{
    const QRegion region = expected();
    ASSERT_GT(region.rectCount(), 500);
    TRectCollection rects;
    rects.appendRegion(region);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    qsizetype areasDuring = -1;
    THeldWork held;
    held.whileHeld(window.get(), [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }));
        expectDocumentCommandsOff();
        areasDuring = window->FQORAreas->Count();
    });
    click();
    ASSERT_TRUE(held.ran);
    EXPECT_EQ(areasDuring, 0);
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    EXPECT_EQ(window->FQORAreas->GetItem(0).region(), region);
    EXPECT_TRUE(window->FQORAreas->GetItem(0).GetRectangles() == rects);
    EXPECT_TRUE(window->FModified);
    window->UpdateActions(); // as the event loop does when it runs dry
    ASSERT_TRUE(window->EditUndo2->isEnabled());
    window->EditUndo2->trigger();
    EXPECT_EQ(window->FQORAreas->Count(), 0);
    window->UpdateActions();
    window->EditRedo1->trigger();
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    EXPECT_TRUE(window->FQORAreas->GetItem(0).GetRectangles() == rects);
    EXPECT_EQ(window->FQORAreas->GetItem(0).region(), region);
    EXPECT_TRUE(ui->messages.empty());
}

// Exit or the close box during a click: the click's area is made first, then the close
// asks about it as about any change.
TEST_F(MainWindowWand, AClosedWindowMakesTheClicksAreaFirstAndAsksAboutIt)
{
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox);
        if (!window) {
            showMainWindow();
            openPicture(roughWall(600, 400));
            window->tsEdit->setCurrentIndex(TfrmImage::emPrepare);
            toolWndTools->AllBtnClick(toolWndTools->ToolButton(tiMagicWand));
        }
        bool closed = false;
        qsizetype areasWhenClosed = -1;
        QObject::connect(window.get(), &TfrmImage::formClosed, [&] {
            closed = true;
            areasWhenClosed = window->FQORAreas->Count();
        });
        ui->messages.clear();
        ui->answers = {mrNo};
        THeldWork held;
        held.whileHeld(window.get(), [&] {
            if (closeBox)
                window->close();
            else
                window->FileExit1->trigger();
            EXPECT_FALSE(closed);
        });
        click();
        ASSERT_TRUE(held.ran);
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }));
        EXPECT_EQ(areasWhenClosed, 1);
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].text, LoadStr(1044).replace(QLatin1String("%s"), window->FileName()));
        window.reset();
    }
}

// SIGTERM during a click, as the program handles it: the click's area is made, then the
// program ends as it does with any unsaved change.
TEST_F(MainWindowWand, TerminationDuringAClickEndsOnceTheAreaIsMade)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TTerminationSignals termination;
            THeldWork held;
            QObject::connect(&termination, &TTerminationSignals::terminationRequested, window.get(), [&] {
                termination.Answered();
                window->QueueCloseRequest();
                held.release();
            });
            qsizetype areasWhenClosed = -1;
            QObject::connect(window.get(), &TfrmImage::formClosed,
                             [&] { areasWhenClosed = window->FQORAreas->Count(); });
            QTimer::singleShot(0, window.get(), [] { ::raise(SIGTERM); });
            click();
            if (!held.entered)
                std::_Exit(3);
            if (!QTest::qWaitFor([&] { return areasWhenClosed >= 0; }))
                std::_Exit(2);
            std::_Exit(areasWhenClosed == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("were not saved"));
}

// A rough wall in Prepare with one selected area of more rectangles than a selection
// combines on the GUI thread, and the rectangle tool in add mode.
class MainWindowLargeArea : public MainWindowWork
{
protected:
    void SetUp() override
    {
        MainWindowWork::SetUp();
        openPicture(roughWall(600, 400));
        window->tsEdit->setCurrentIndex(TfrmImage::emPrepare);
        TQORArea &area = window->AddArea(nullptr);
        area.BuildArea(board, true);
        window->SelectArea(&area);
        window->RefreshAreaList();
        window->FModified = false;
        SelectionCombineMode = scmAdd;
    }
    TQORArea &area() const { return window->FQORAreas->GetItem(0); }
    // The picture's rectangle (50,100)-(150,250), right and bottom exclusive, dragged.
    void dragRectangle() { mark(clientAt(kFrom), clientAt(kTo)); }
    // What the drag marks, as the tool takes the corners.
    QRegion marked() const
    {
        const TImageViewer *viewer = window->imgvMain;
        const QPoint offset(viewer->GetOffsetX(), viewer->GetOffsetY());
        return QRegion(QRect(viewer->WorkspaceToImage(clientAt(kFrom) + offset),
                             viewer->WorkspaceToImage(clientAt(kTo) + offset) - QPoint(1, 1)));
    }

    static constexpr QPoint kFrom{50, 100};
    static constexpr QPoint kTo{150, 250};
    const QRegion board = checkerboardRegion(TPictureHost::kRectsCombinedAtOnce);
};

// The rectangle's combination with the large area runs away from the GUI thread: the
// timers go on, the document's commands are off and the area is as it was until the
// combination is made. The area, its undo and its redo then hold the plain union.
TEST_F(MainWindowLargeArea, ARectangleWorksAwayFromTheGuiThreadAndUndoAndRedoKeepTheUnion)
{
    const QRegion expected = board.united(marked());
    ASSERT_NE(expected, board);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    QRegion during;
    THeldWork held;
    held.whileHeld(window.get(), [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }));
        expectDocumentCommandsOff();
        during = area().region();
    });
    dragRectangle();
    ASSERT_TRUE(held.ran);
    EXPECT_EQ(during, board);
    ASSERT_EQ(window->FQORAreas->Count(), 1);
    EXPECT_EQ(area().region(), expected);
    EXPECT_TRUE(window->FModified);
    window->UpdateActions(); // as the event loop does when it runs dry
    ASSERT_TRUE(window->EditUndo2->isEnabled());
    window->EditUndo2->trigger();
    EXPECT_EQ(area().region(), board);
    window->UpdateActions();
    window->EditRedo1->trigger();
    EXPECT_EQ(area().region(), expected);
    EXPECT_TRUE(ui->messages.empty());
}

// Exit during the combination: the area is made first, then the close asks about it.
TEST_F(MainWindowLargeArea, ExitMakesTheAreaFirstAndAsksAboutIt)
{
    bool closed = false;
    QRegion whenClosed;
    QObject::connect(window.get(), &TfrmImage::formClosed, [&] {
        closed = true;
        whenClosed = area().region();
    });
    ui->answers = {mrNo};
    THeldWork held;
    held.whileHeld(window.get(), [&] {
        window->FileExit1->trigger();
        EXPECT_FALSE(closed);
    });
    dragRectangle();
    ASSERT_TRUE(held.ran);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }));
    EXPECT_EQ(whenClosed, board.united(marked()));
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, LoadStr(1044).replace(QLatin1String("%s"), window->FileName()));
}

} // namespace
