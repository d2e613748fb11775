#include "FakePictureHost.h"
#include "HeldWork.h"
#include "MoveUndo.h"
#include "PasteUndo.h"
#include "SelectionUndo.h"
#include "UndoManager.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <deque>

namespace {

// A command that records what was done to it, and its own end, in a shared log.
class LoggingCommand : public TUndoCommand
{
public:
    LoggingCommand(QString name, QStringList &log) : m_name(std::move(name)), m_log(log) {}
    ~LoggingCommand() override { m_log.append(QStringLiteral("free ") + m_name); }
    bool Undo(TImageViewer &) override
    {
        m_log.append(QStringLiteral("undo ") + m_name);
        return true;
    }
    bool Redo(TImageViewer &) override
    {
        m_log.append(QStringLiteral("redo ") + m_name);
        return true;
    }
    QString GetDescription() const override { return m_name; }

private:
    QString m_name;
    QStringList &m_log;
};

class UndoManagerTest : public ::testing::Test
{
protected:
    int add(const char *name) { return manager.Add(std::make_unique<LoggingCommand>(QLatin1String(name), log)); }
    QStringList names() const
    {
        QStringList list;
        for (int i = 0; i < manager.Count(); ++i)
            list.append(manager.GetCommand(i)->GetDescription());
        return list;
    }
    TImageViewer &viewer() { return *host.viewer(); }

    // A selection step as the main window records it from a selection tool's change.
    void recordSelection(TQORArea &area, const QRegion &after, bool newArea = false)
    {
        auto undo = std::make_unique<TSelectionUndo>(host);
        undo->NewArea = newArea;
        undo->SetArea(area.id());
        if (!newArea)
            undo->SetRectsBefore(area.GetRectangles());
        area.BuildArea(after, true);
        undo->SetRectsAfter(area.GetRectangles());
        manager.Add(std::move(undo));
    }

    FakePictureHost host{QSize(100, 80)};
    QStringList log;
    TUndoManager manager{host};
};

TEST_F(UndoManagerTest, StartsEmptyAndRefusesToUndoOrRedoNothing)
{
    EXPECT_EQ(manager.Caret(), -1);
    EXPECT_FALSE(manager.CanUndo());
    EXPECT_FALSE(manager.CanRedo());
    EXPECT_THROW(manager.Undo(viewer()), EInvalidOperation);
    EXPECT_THROW(manager.Redo(viewer()), EInvalidOperation);
}

TEST_F(UndoManagerTest, TwoUndosLeaveOnlyTheLastUndoneCommandToRedo)
{
    add("A");
    add("B");
    EXPECT_EQ(add("C"), 2);
    manager.Undo(viewer());
    manager.Undo(viewer());
    EXPECT_EQ(log, (QStringList{"undo C", "undo B", "free C"}));
    EXPECT_EQ(names(), (QStringList{"A", "B"}));
    EXPECT_EQ(manager.Caret(), 0);
    ASSERT_TRUE(manager.CanRedo());
    manager.Redo(viewer());
    EXPECT_EQ(log.last(), QStringLiteral("redo B"));
    EXPECT_EQ(manager.Caret(), 1);
    EXPECT_FALSE(manager.CanRedo());
    EXPECT_TRUE(manager.CanUndo());
    EXPECT_EQ(host.modifiedCount, 3);
}

TEST_F(UndoManagerTest, AddingAfterAnUndoDropsTheUndoneCommand)
{
    add("A");
    add("B");
    manager.Undo(viewer());
    EXPECT_EQ(add("C"), 1);
    EXPECT_EQ(names(), (QStringList{"A", "C"}));
    EXPECT_EQ(manager.Caret(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("free B")));
    EXPECT_FALSE(manager.CanRedo());
}

TEST_F(UndoManagerTest, UndoingEverythingLeavesTheCaretAtMinusOne)
{
    add("A");
    manager.Undo(viewer());
    EXPECT_EQ(manager.Caret(), -1);
    EXPECT_FALSE(manager.CanUndo());
    EXPECT_TRUE(manager.CanRedo());
    manager.Clear();
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_FALSE(manager.CanRedo());
    EXPECT_EQ(log.last(), QStringLiteral("free A"));
}

TEST_F(UndoManagerTest, SelectionStepsPutTheAreaBackAndSelectIt)
{
    TQORArea &area = host.addRectArea(QStringLiteral("Wall"), QRect(0, 0, 10, 10), false);
    recordSelection(area, QRegion(0, 0, 10, 10) + QRegion(20, 20, 5, 5));
    area.SetSelected(false);
    manager.Undo(viewer());
    EXPECT_EQ(area.region(), QRegion(0, 0, 10, 10));
    EXPECT_EQ(host.GetSelectedArea(), &area);
    manager.Redo(viewer());
    EXPECT_EQ(area.region(), QRegion(0, 0, 10, 10) + QRegion(20, 20, 5, 5));
    EXPECT_EQ(host.modifiedCount, 2);
}

TEST_F(UndoManagerTest, ANewAreaIsDeletedByUndoAndMadeAnewByRedo)
{
    TQORAreas &areas = *host.areas();
    host.addRectArea(QStringLiteral("Area 1"), QRect(0, 0, 5, 5), false);
    TQORArea &made = host.AddArea(nullptr);
    made.SetChannelName(QStringLiteral("Area 2"));
    recordSelection(made, QRegion(30, 30, 8, 4), true);
    const TQORArea::Id firstId = made.id();

    manager.Undo(viewer());
    ASSERT_EQ(areas.Count(), 1);
    EXPECT_EQ(host.refreshCount, 1);
    EXPECT_EQ(host.GetSelectedArea(), nullptr);

    manager.Redo(viewer());
    ASSERT_EQ(areas.Count(), 2);
    const TQORArea &again = areas.GetItem(1);
    EXPECT_NE(again.id(), firstId);
    EXPECT_EQ(again.GetChannelName(), QStringLiteral("Area 2"));
    EXPECT_EQ(again.region(), QRegion(30, 30, 8, 4));
    EXPECT_TRUE(again.GetSelected());

    // The command now refers to the area it made.
    manager.Undo(viewer());
    EXPECT_EQ(areas.Count(), 1);
    EXPECT_EQ(areas.GetItem(0).GetChannelName(), QStringLiteral("Area 1"));
}

// A redo gives the area the very rectangles and region it had before the undo, shared
// and not built again; a shape that no longer fits (changed meanwhile by other means, or
// on a picture of another size) is made from the step's own list instead.
TEST_F(UndoManagerTest, ARedoPutsBackTheShapeTheUndoTookWithoutBuildingItAgain)
{
    const QRegion shape = QRegion(30, 30, 8, 4) + QRegion(50, 10, 3, 3);
    enum class Meanwhile { nothing, areaChanged, pictureResized };
    for (const bool newArea : {true, false}) {
        for (const Meanwhile meanwhile : {Meanwhile::nothing, Meanwhile::areaChanged, Meanwhile::pictureResized}) {
            SCOPED_TRACE(testing::Message() << (newArea ? "new area" : "area changed") << ", meanwhile "
                                            << int(meanwhile));
            FakePictureHost host{QSize(100, 80)};
            TUndoManager manager{host};
            TQORAreas &areas = *host.areas();
            TQORArea &area = newArea ? host.AddArea(nullptr)
                                     : host.addRectArea(QStringLiteral("Wall"), QRect(0, 0, 10, 10), true);
            auto undo = std::make_unique<TSelectionUndo>(host);
            undo->NewArea = newArea;
            undo->SetArea(area.id());
            if (!newArea)
                undo->SetRectsBefore(area.GetRectangles());
            area.BuildArea(shape, true);
            undo->SetRectsAfter(area.GetRectangles());
            manager.Add(std::move(undo));
            const QRegion before = area.region();
            const TRectCollection rectsBefore = area.GetRectangles();
            if (meanwhile == Meanwhile::areaChanged)
                area.BuildArea(shape + QRegion(0, 70, 5, 5), true);

            manager.Undo(*host.viewer());
            if (meanwhile == Meanwhile::pictureResized)
                areas.SetPictureSize(QSize(52, 32));
            manager.Redo(*host.viewer());
            const TQORArea &again = areas.GetItem(areas.Count() - 1);
            EXPECT_TRUE(again.GetRectangles() == rectsBefore);
            if (meanwhile == Meanwhile::pictureResized) {
                EXPECT_EQ(again.region(), shape & QRect(0, 0, 52, 32));
            } else {
                EXPECT_EQ(again.region(), shape);
            }
            // Shared with the shape the area had, not a copy.
            const bool shared = again.region().begin() == before.begin()
                                && again.GetRectangles().items().data() == rectsBefore.items().data();
            EXPECT_EQ(shared, meanwhile == Meanwhile::nothing);
        }
    }
}

TEST_F(UndoManagerTest, AStepOfADeletedAreaChangesNothingButTheCaretMoves)
{
    TQORArea &area = host.addRectArea(QStringLiteral("Wall"), QRect(0, 0, 10, 10), true);
    recordSelection(area, QRegion(0, 0, 20, 20));
    host.areas()->Delete(0);
    const int modified = host.modifiedCount;
    manager.Undo(viewer());
    EXPECT_EQ(manager.Caret(), -1);
    EXPECT_EQ(host.areas()->Count(), 0);
    EXPECT_EQ(host.modifiedCount, modified);
    manager.Redo(viewer());
    EXPECT_EQ(manager.Caret(), 0);
    EXPECT_EQ(host.areas()->Count(), 0);
}

TEST_F(UndoManagerTest, PasteStepsPutThePictureIntoTheViewerAndTheDocument)
{
    const QImage before = viewer().bitmap();
    QImage pasted(30, 20, QImage::Format_RGB32);
    pasted.fill(Qt::red);
    auto undo = std::make_unique<TPasteUndo>();
    undo->SetBitmapBefore(before);
    undo->SetBitmapAfter(pasted);
    EXPECT_EQ(undo->GetDescription(), QStringLiteral("Paste"));
    manager.Add(std::move(undo));
    viewer().SetBitmap(pasted);

    manager.Undo(viewer());
    EXPECT_EQ(viewer().bitmap(), before);
    EXPECT_EQ(host.originalBitmap(), before);
    EXPECT_EQ(host.pictureReplacedCount, 1);
    manager.Redo(viewer());
    EXPECT_EQ(viewer().bitmap(), pasted);
    EXPECT_EQ(host.originalBitmap(), pasted);
    EXPECT_EQ(viewer().pictureRect().size(), QSize(30, 20));
}

TEST(RectChunksTest, KeepsTheListExactlyAndSharesEqualHeadsAndTails)
{
    TRectCollection rects;
    for (int i = 0; i < 10'000; ++i)
        rects.Add().setRect({i, 0, i + 1, 1});
    const TRectChunks first(rects);
    EXPECT_EQ(first.chunkCount(), 10u);
    EXPECT_TRUE(first == rects);

    // One rectangle inserted in the middle: the chunks before and after it are kept.
    TRectCollection inserted;
    for (int i = 0; i < 10'000; ++i) {
        if (i == 5'500)
            inserted.Add().setRect({-1, -1, 0, 0});
        inserted.Add().setRect({i, 0, i + 1, 1});
    }
    const TRectChunks second(inserted, &first);
    EXPECT_TRUE(second == inserted);
    EXPECT_FALSE(second == rects);
    EXPECT_EQ(second.toCollection(), inserted);
    EXPECT_EQ(second.sharedChunks(first), 9u);

    const TRectChunks empty(TRectCollection(), &first);
    EXPECT_EQ(empty.Count(), 0u);
    EXPECT_EQ(empty.toCollection().Count(), 0);
}

// A list that has nothing in common with the one before it (a new area, a shape made
// anew) holds the collection's own rectangles instead of a copy: two lists of the same
// collection share every chunk, and a change of the collection afterwards leaves them
// as they were.
TEST(RectChunksTest, AListOfAWholeCollectionSharesItsRectanglesUntilItChanges)
{
    TRectCollection rects;
    for (int i = 0; i < 10'000; ++i)
        rects.Add().setRect({i, 0, i + 1, 1});
    const TRectCollection was = rects;
    const TRectChunks first(rects);
    EXPECT_EQ(first.chunkCount(), 10u);
    const TRectChunks second(rects);
    EXPECT_EQ(second.sharedChunks(first), 10u);
    rects.SetItem(5'000, TRectCollectionItem({-1, -1, 0, 0}));
    EXPECT_TRUE(first == was);
    EXPECT_TRUE(second == was);
    EXPECT_FALSE(first == rects);
}

// Two steps of the same area one after the other, each shape made anew (as the wand's
// clicks make them): the second step's "before" is the first step's "after" chunk for
// chunk, and its "after" is the area's own rectangles, shared, not a copy of them.
TEST_F(UndoManagerTest, ASecondStepOfAnAreaSharesTheFirstStepsListAndTheAreasRectangles)
{
    TQORArea &area = host.AddArea(nullptr);
    area.SetSelected(true);
    const auto stripes = [](int offset) {
        QRegion region;
        for (int y = 0; y < 60; ++y)
            region += QRect((y * 7 + offset) % 50, y, 20, 1);
        return region;
    };
    recordSelection(area, stripes(0), true);
    recordSelection(area, stripes(3));
    ASSERT_EQ(manager.Count(), 2);
    const auto &first = dynamic_cast<const TSelectionUndo &>(*manager.GetCommand(0));
    const auto &second = dynamic_cast<const TSelectionUndo &>(*manager.GetCommand(1));
    EXPECT_TRUE(second.RectsBefore().sharesEveryChunk(first.RectsAfter()));
    EXPECT_TRUE(second.RectsAfter().sharesEveryChunk(TRectChunks(area.GetRectangles())));
    EXPECT_TRUE(second.RectsAfter() == area.GetRectangles());
    manager.Undo(viewer());
    EXPECT_EQ(area.region(), stripes(0));
}

// A thousand small edits of a 10,000-rectangle area hold about a chunk per edit, not
// ten thousand rectangles per edit, and each one still undoes exactly.
TEST_F(UndoManagerTest, AThousandStepsOnALargeAreaShareTheirUnchangedRectangles)
{
    TQORArea &area = host.AddArea(nullptr);
    area.SetSelected(true);
    TRectCollection rects;
    for (int i = 0; i < 10'000; ++i)
        rects.Add().setRect({(i % 100) * 3, i / 100 * 3, (i % 100) * 3 + 2, i / 100 * 3 + 2});
    area.SetRectangles(rects);
    // The lists of the last steps, to check their undo.
    std::deque<TRectCollection> history{rects};
    for (int step = 0; step < 1'000; ++step) {
        auto undo = std::make_unique<TSelectionUndo>(host);
        undo->SetArea(area.id());
        undo->SetRectsBefore(rects);
        rects.SetItem((step * 7919) % 10'000, TRectCollectionItem({step, 400, step + 1, 401}));
        area.SetRectangles(rects);
        undo->SetRectsAfter(rects);
        manager.Add(std::move(undo));
        history.push_back(rects);
        if (history.size() > 11)
            history.pop_front();
    }
    ASSERT_EQ(manager.Count(), 1'000);
    for (int i = 1; i < manager.Count(); ++i) {
        const auto &step = dynamic_cast<const TSelectionUndo &>(*manager.GetCommand(i));
        const auto &previous = dynamic_cast<const TSelectionUndo &>(*manager.GetCommand(i - 1));
        ASSERT_EQ(step.RectsBefore().sharedChunks(previous.RectsAfter()), step.RectsBefore().chunkCount());
        ASSERT_GE(step.RectsAfter().sharedChunks(step.RectsBefore()) + 1, step.RectsAfter().chunkCount());
    }
    for (int i = 9; i >= 0; --i) {
        manager.Undo(viewer());
        ASSERT_EQ(area.GetRectangles(), history[std::size_t(i)]);
    }
}

// Undo of a selection step gives the area back the list it had and its region, both
// made away from the GUI thread: they grow with the area.
TEST_F(UndoManagerTest, ASelectionsUndoMakesTheShapeAwayFromTheGuiThread)
{
    TQORArea &area = host.AddArea(nullptr);
    const QRegion was = QRegion(10, 10, 30, 20).united(QRegion(15, 35, 5, 5));
    area.BuildArea(was, true);
    host.SelectArea(&area);
    const TRectCollection before = area.GetRectangles();
    recordSelection(area, was.united(QRegion(50, 40, 10, 10)));
    const TWorkCount work;
    manager.Undo(viewer());
    EXPECT_EQ(work.count, 1);
    EXPECT_TRUE(area.GetRectangles() == before);
    EXPECT_EQ(area.region(), was);
}

// The main window refuses work away from the GUI thread while other work runs on the
// document; a redo whose work is refused stays to be redone, the area unchanged.
class RefusingHost : public FakePictureHost
{
public:
    using FakePictureHost::FakePictureHost;
    void RunSelectionWork(const std::function<void()> &work) override
    {
        if (refuse)
            throw EAbort();
        FakePictureHost::RunSelectionWork(work);
    }
    bool refuse = false;
};

TEST(UndoManagerRefusedWork, ARedoWhoseWorkIsRefusedStaysToBeRedone)
{
    RefusingHost host{QSize(100, 80)};
    TUndoManager manager{host};
    TQORArea &area = host.addRectArea(QStringLiteral("A"), QRect(10, 10, 20, 20), true);
    area.BuildArea(QRegion(15, 10, 20, 20), true);
    auto step = std::make_unique<TMoveUndo>(host);
    step->SetArea(area.id());
    step->SetOffset(QPoint(5, 0));
    manager.Add(std::move(step));
    manager.Undo(*host.viewer());
    ASSERT_EQ(area.region(), QRegion(10, 10, 20, 20));
    // Changed another way since: the redo moves again, away from the GUI thread.
    area.BuildArea(QRegion(10, 10, 20, 20), true);
    host.refuse = true;
    EXPECT_THROW(manager.Redo(*host.viewer()), EAbort);
    EXPECT_EQ(manager.Caret(), -1);
    EXPECT_TRUE(manager.CanRedo());
    EXPECT_EQ(area.region(), QRegion(10, 10, 20, 20));
    host.refuse = false;
    manager.Redo(*host.viewer());
    EXPECT_EQ(manager.Caret(), 0);
    EXPECT_EQ(area.region(), QRegion(15, 10, 20, 20));
}

} // namespace
