/*
 * Drives the My Colors tool window end to end against a live colour-library service, with a second
 * client seeding users, harmonies and colours behind the window's back. The fixture builds one
 * user tree per test, stores the login choice in the registry, and opens the window parented to a
 * throwaway owner widget. TDialogScript answers the modal dialogs the window opens, in order, and
 * a user-interface recorder answers message boxes and records launches. Results are checked three
 * ways: in the window's tree and datasets, in raw queries against the service, and in widget
 * geometry and grabbed pixels for the layout cases.
 */
#include "../libraries/PictureAreasHost.h"
#include "ApplyColorsDlg.h"
#include "BaseToolWindowForm.h"
#include "ChooseColorDlg.h"
#include "ColorNameDlg.h"
#include "ClientDataSet.h"
#include "ColorLibConnection.h"
#include "ColorManager.h"
#include "CurrentColorSpy.h"
#include "DBColorScheme.h"
#include "DragColorObject.h"
#include "LoginDlg.h"
#include "MixwellStub.h"
#include "ManageUsersDlg.h"
#include "Options.h"
#include "PrivateBus.h"
#include "ReconcileErrorDlg.h"
#include "Registry.h"
#include "StringTable.h"
#include "TabHostForm.h"
#include "ToolWindowTitleBar.h"
#include "DataModuleFixture.h"
#include "UserInterfaceRecorder.h"
#include "dmUserColors.h"
#include "toolWndHistory.h"
#include "toolWndZonepic.h"
#include "toolWndMyColors.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QStatusBar>

#include <deque>

namespace {

using namespace tw;

// Registry subkey under the base key where the window keeps its stored UserID and AutoLogin flag.
const QString kSettings = QStringLiteral("\\MyColorsTools");

using test::TCurrentColorSpy;

// Answers modal dialogs as they come up, in order: each expected dialog is handed to its
// handler (from the event loop, so that dialogs it opens are answered too); any other
// dialog is rejected and its title recorded.
class TDialogScript : public QObject
{
public:
    // Polling starts at once, so dialogs opened while the constructor's owner is still setting up
    // are caught; the timer keeps firing inside nested modal loops, which is what lets dialogs
    // opened from a handler be answered too.
    TDialogScript()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &TDialogScript::poll);
        m_timer.start();
    }
    // Queues a handler typed on the dialog class; it is wrapped so that a dialog of another class
    // makes the wrapper return false, and poll then rejects that dialog and records it as
    // unexpected.
    template <class D>
    void expect(std::function<void(D &)> handler)
    {
        m_handlers.push_back([handler](QDialog &d) {
            auto *typed = qobject_cast<D *>(&d);
            if (!typed)
                return false;
            handler(*typed);
            return true;
        });
    }
    // True once every queued handler has been taken by some dialog, whether or not its class
    // matched.
    bool done() const { return m_handlers.empty(); }

    // Titles of every dialog seen, in the order they became visible.
    std::vector<QString> shown;
    // Titles of dialogs that had no handler left or whose handler's class did not match; each of
    // these was rejected.
    std::vector<QString> unexpected;

private:
    // Scans all top-level widgets for visible dialogs not met before; each new one is recorded and
    // paired with the front handler, which is consumed even if its class then fails to match.
    void poll()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (!dialog || !dialog->isVisible() || m_seen.contains(dialog))
                continue;
            m_seen.append(dialog);
            shown.push_back(dialog->windowTitle());
            // The dialog may close and be freed before the queued call runs; the QPointer turns
            // that into a null check instead of a dangling reference.
            QPointer<QDialog> guard(dialog);
            std::function<bool(QDialog &)> handler;
            if (!m_handlers.empty()) {
                handler = std::move(m_handlers.front());
                m_handlers.pop_front();
            }
            // Queued rather than called here, so the handler runs from the event loop; a handler
            // that opens another modal dialog then blocks in its own loop while this timer keeps
            // polling for the next one.
            QMetaObject::invokeMethod(
                this,
                [this, guard, handler] {
                    if (!guard)
                        return;
                    if (!handler || !handler(*guard)) {
                        unexpected.push_back(guard->windowTitle());
                        guard->reject();
                    }
                },
                Qt::QueuedConnection);
        }
    }

    QTimer m_timer;
    std::deque<std::function<bool(QDialog &)>> m_handlers;
    // Guarded pointers, so a freed dialog's entry turns null instead of matching a new dialog that
    // reuses its address.
    QList<QPointer<QDialog>> m_seen;
};

// Fixture on top of DataModuleTest: SetUp seeds the service through a second client, and the
// helpers read the window's tree and colour dataset or write the registry settings the window
// reads at start-up.
class toolWndMyColorsTest : public test::DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Seeding needs the base fixture's bus and service, so a fatal failure there stops here.
        if (HasFatalFailure())
            return;
        // A second client on the same bus, so the seed data and any concurrent writes reach the
        // window only through the service.
        other = std::make_unique<TColorLibConnection>(bus->client(QStringLiteral("other")));
        seed = std::make_unique<TdmUserColors>(*other);
        seed->cdsUsers.Open();
        // The last argument is the password: ann needs "Secret" to log in, bob has none, so
        // deleting bob asks no password.
        ann = seed->AddUser(seed->cdsUsers, QStringLiteral("ann"), QString(), QStringLiteral("Secret"));
        bob = seed->AddUser(seed->cdsUsers, QStringLiteral("bob"), QString(), QString());
        // Seeded tree for ann: Walls and doors at top level, Trim under Walls, Edge under Trim,
        // and Gone at top level already flagged deleted; bob gets one top-level harmony that ann
        // must never see.
        walls = addProject(ann, 0, QStringLiteral("Walls"));
        doors = addProject(ann, 0, QStringLiteral("doors"));
        trim = addProject(ann, walls, QStringLiteral("Trim"));
        edge = addProject(ann, trim, QStringLiteral("Edge"));
        gone = addProject(ann, 0, QStringLiteral("Gone"), 1);
        addProject(bob, 0, QStringLiteral("Bob's"));
        // Three colour codes built from RGB triples, used by the tests as stored codes and as drag
        // payload codes.
        TColorManager::RGBtoQOR(51, 102, 153, blue, true);
        TColorManager::RGBtoQOR(200, 40, 40, red, true);
        TColorManager::RGBtoQOR(20, 160, 60, green, true);
        owner = std::make_unique<QWidget>();
    }
    // The window goes before its owner, and the QPointer makes this a no-op when a test already
    // deleted it; the seeding objects then go in reverse of their creation, before the base
    // fixture tears down the service they use.
    void TearDown() override
    {
        delete window.data();
        owner.reset();
        seed.reset();
        other.reset();
        DataModuleTest::TearDown();
    }

    // Adds one harmony row for `user` under `parent` (0 for top level) and returns its id, which
    // comes from the second client's GetNextProjectID. The row is posted on cdsProjects after
    // locating the user, and sent by applying cdsUsers' updates.
    int addProject(int user, int parent, const QString &name, int deleted = 0)
    {
        EXPECT_TRUE(seed->cdsUsers.Locate(QStringLiteral("UserID"), user));
        TClientDataSet &p = seed->cdsProjects;
        const int id = other->GetNextProjectID();
        p.Append();
        p.setValue(QStringLiteral("ProjectID"), id);
        p.setValue(QStringLiteral("ParentID"), parent);
        p.setValue(QStringLiteral("UserID"), user);
        p.setValue(QStringLiteral("Name"), name);
        p.setValue(QStringLiteral("Deleted"), deleted);
        p.Post();
        seed->cdsUsers.ApplyUpdates(TdmUserColors::maxErrors);
        return id;
    }
    // Stores a colour through the second client; its id is taken from the service.
    int addColor(int user, int project, const QString &name, const QString &code)
    {
        // AddUserColor adds to whichever user and harmony rows are current, so both are located
        // first; a failed locate shows as a test failure rather than a colour filed elsewhere.
        EXPECT_TRUE(seed->cdsUsers.Locate(QStringLiteral("UserID"), user));
        EXPECT_TRUE(seed->cdsProjects.Locate(QStringLiteral("ProjectID"), project));
        // Stays -1 if AddUserColor does not set the id.
        int id = -1;
        seed->AddUserColor(name, code, id, QString());
        seed->cdsUsers.ApplyUpdates(TdmUserColors::maxErrors);
        return id;
    }
    // Writes the stored login the window reads when it opens, creating the key if needed; Flush
    // makes it visible to the window's own registry reads.
    static void settings(int userId, bool autoLogin)
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(GetRegistryBaseKey() + kSettings, true));
        registry.WriteInteger(QStringLiteral("UserID"), userId);
        registry.WriteBool(QStringLiteral("AutoLogin"), autoLogin);
        ASSERT_TRUE(registry.Flush());
    }
    // Empty when the settings key does not exist, so a test can tell "never written" from a stored
    // -1.
    static std::optional<int> storedUserId()
    {
        TRegistry registry;
        if (!registry.OpenKey(GetRegistryBaseKey() + kSettings, false))
            return std::nullopt;
        return registry.ReadInteger(QStringLiteral("UserID"));
    }
    // Walls holds five dark colours, on which the captions are white.
    void addFiveDarkColors()
    {
        // Five is the most a harmony takes in these tests, so Walls ends up full.
        const char *const names[] = {"Dark one", "Dark two", "Dark three", "Dark four", "Dark five"};
        QString dark;
        TColorManager::RGBtoQOR(30, 30, 60, dark, true);
        for (const char *name : names)
            addColor(ann, walls, QLatin1String(name), dark);
    }
    // Inside `frame` (the window, or the tab host it is docked in) the five swatches show
    // whole with their captions, the colour bar lies clear of them, and a right-click low on
    // the last swatch picks it, not the bar.
    void expectTheBarBelowWholeSwatches(QWidget *frame)
    {
        // Helper for the layout tests; `frame` must be an ancestor of the grid and the bar, or the
        // parent walks in shownOf never reach it.
        TDBColorScheme *grid = window->DBColorScheme2;
        const auto inFrame = [&](const QWidget *w, const QRect &r) {
            // Maps a rect given in `w`'s coordinates into the frame's coordinates, keeping its
            // size.
            return QRect(w->mapTo(frame, r.topLeft()), r.size());
        };
        // What the frame shows of a control: its parents up to the frame cut it off.
        const auto shownOf = [&](const QWidget *w) {
            QRect r = inFrame(w, w->rect());
            // Each ancestor clips what shows, e.g. a grid 400 high inside a scroll area 300 high
            // keeps only the 300 rows the area shows.
            for (const QWidget *p = w->parentWidget(); p != frame; p = p->parentWidget())
                r &= inFrame(p, p->rect());
            return r & frame->rect();
        };
        const QRect bar = inFrame(window->tbColors, window->tbColors->rect());
        ASSERT_TRUE(window->tbColors->isVisible());
        // The bar itself must be shown whole, not clipped by the frame or its parents.
        EXPECT_EQ(shownOf(window->tbColors), bar);
        const QRect shown = shownOf(grid);
        const QFontMetrics fm = grid->fontMetrics();
        const int name = colors().fieldIndex(QStringLiteral("Name"));
        ASSERT_EQ(grid->Identifiers().size(), 5u);
        for (const TDBColorScheme::TRecordIdentifier &swatch : grid->Identifiers()) {
            // Identifier rects are relative to the grid's contents, so they are shifted by the
            // contents rect's top-left before mapping.
            const QRect r = inFrame(grid, swatch.rect.translated(grid->contentsRect().topLeft()));
            const QString caption = colors().valueAt(swatch.record, name).toString();
            SCOPED_TRACE(caption.toStdString());
            EXPECT_TRUE(shown.contains(r));
            EXPECT_FALSE(r.intersects(bar));
            // The swatch keeps 25 pixels for the colour, and the rest must hold one text line; the
            // width keeps 4 pixels of margin around the caption.
            EXPECT_GE(r.height() - 25, fm.height());
            EXPECT_GE(r.width() - 4, fm.horizontalAdvance(caption));
        }
        // A right-click on the lower third of a bottom-row swatch (the last) picks it.
        const TDBColorScheme::TRecordIdentifier &last = grid->Identifiers().back();
        const QRect r = inFrame(grid, last.rect.translated(grid->contentsRect().topLeft()));
        // One sixth of the height above the bottom: for a swatch 90 high that is 15 pixels up,
        // inside its lower third, where the bar would sit if it overlapped.
        const QPoint low(r.center().x(), r.bottom() - r.height() / 6);
        // The point must hit the grid itself, not the bar or another child lying over it.
        QWidget *under = frame->childAt(low);
        ASSERT_EQ(under, grid);
        // Moves the cursor away first so that only the click can put it on the last record.
        colors().First();
        QTest::mouseClick(under, Qt::RightButton, {}, under->mapFrom(frame, low));
        // RecNo counts from 1 while identifier records count from 0.
        EXPECT_EQ(colors().RecNo() - 1, last.record);
    }
    // The window, shown, with the login message handled.
    void open(TCurrentColor *currentColor = nullptr, TPictureHost *host = nullptr)
    {
        // Registry settings must already be written: the constructor reads them and decides
        // between auto-login and the Manage Users dialog.
        window = new TtoolWndMyColors(owner.get(), module->connUCL, currentColor, host);
        window->resize(300, 500);
        window->show();
        // A few passes let queued start-up work (login, tree load) run before the caller checks
        // anything.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // Opens logged in as `user` through auto-login; the assert stops a test whose login fell back
    // to a dialog.
    void openAs(int user)
    {
        settings(user, true);
        open();
        ASSERT_EQ(window->FUserID, user);
    }
    // The single top-level "My Colors" node; harmonies hang below it.
    QTreeWidgetItem *root() const { return window->tvSchemes->topLevelItem(0); }
    // Captions of the direct children in tree order; a null parent gives an empty list, so a
    // failed child() lookup does not crash the next check.
    static QStringList texts(QTreeWidgetItem *parent)
    {
        QStringList list;
        for (int i = 0; parent && i < parent->childCount(); ++i)
            list << parent->child(i)->text(0);
        return list;
    }
    // First direct child with the caption; a miss is recorded as a failure and returns null.
    static QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        ADD_FAILURE() << "no node " << text.toStdString();
        return nullptr;
    }
    // Goes through SelectNode, so the window loads that harmony's colours as a user's click would.
    void select(QTreeWidgetItem *node) { window->tvSchemes->SelectNode(node); }
    // The colour rows of the harmony currently selected in the window.
    TClientDataSet &colors() const { return window->lcldmUserColors->cdsUserColors; }
    // Sorted, so checks do not depend on the order the service returns rows in.
    QStringList colorNames() const
    {
        QStringList list;
        const int name = colors().fieldIndex(QStringLiteral("Name"));
        for (int r = 0; r < colors().RecordCount(); ++r)
            list << colors().valueAt(r, name).toString();
        list.sort();
        return list;
    }
    // Builds a drag object holding the given colours, as the grid's own drags and drops use.
    static std::unique_ptr<TDragColorObject> payload(const std::vector<TDragColor> &entries)
    {
        auto p = std::make_unique<TDragColorObject>();
        for (const TDragColor &c : entries)
            p->AddColor(c.Name, c.Code, c.MaterialName);
        return p;
    }

    std::unique_ptr<TColorLibConnection> other;
    std::unique_ptr<TdmUserColors> seed;
    std::unique_ptr<QWidget> owner;
    // Guarded, because some tests delete the window themselves or hand it to a tab host.
    QPointer<TtoolWndMyColors> window;
    // Ids filled by SetUp; -1 until then.
    int ann = -1, bob = -1, walls = -1, doors = -1, trim = -1, edge = -1, gone = -1;
    QString blue, red, green;
};

// A stored user with auto-login opens straight into that user's harmonies, without a dialog.
TEST_F(toolWndMyColorsTest, AutoLoginWithAStoredUserOpensItsHarmoniesWithoutADialog)
{
    TDialogScript script;
    settings(ann, true);
    open();
    EXPECT_TRUE(script.shown.empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("My Colors"));
    EXPECT_EQ(window->HelpContext(), 2020);
    EXPECT_EQ(toolWndMyColors, window.data());
    EXPECT_TRUE(window->FAutoLogin);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Username: ann"));
    ASSERT_EQ(window->tvSchemes->topLevelItemCount(), 1);
    EXPECT_EQ(root()->text(0), QStringLiteral("My Colors"));
    // The root carries no record id, so selecting it shows the empty page.
    EXPECT_FALSE(TQORTreeView::NodeRecordId(root()));
    // Sorted by name; deleted harmonies and other users' stay out.
    EXPECT_EQ(texts(root()), (QStringList{"doors", "Walls"}));
    EXPECT_TRUE(window->NewHarmony1->isEnabled());
    EXPECT_FALSE(window->DeleteHarmony1->isEnabled()); // nothing selected

    QTreeWidgetItem *wallsNode = child(root(), QStringLiteral("Walls"));
    // Children load on expansion; Edge sits one level deeper under Trim, so it is not listed here.
    wallsNode->setExpanded(true);
    EXPECT_EQ(texts(wallsNode), QStringList{"Trim"});
    select(wallsNode);
    // Selecting a harmony switches to the colour page and moves cdsProjects onto its row.
    EXPECT_EQ(window->pgcProperties->currentWidget(), window->tsUserColors);
    EXPECT_EQ(window->lcldmUserColors->cdsProjects.value(QStringLiteral("ProjectID")).toInt(), walls);
    select(root());
    EXPECT_EQ(window->pgcProperties->currentWidget(), window->tsEmpty);
    EXPECT_TRUE(script.unexpected.empty());
}

// Without auto-login the Manage Users dialog opens on the stored user; cancelling logs nobody in,
// and OK followed by the login dialog logs in and stores the choice.
TEST_F(toolWndMyColorsTest, WithoutAutoLoginManageUsersOpensAndItsOKLogsIn)
{
    settings(ann, false);
    TDialogScript script;
    int positioned = -1;
    script.expect<TManageUsersDlg>([&](TManageUsersDlg &d) {
        // The dialog opens already placed on the stored user.
        positioned = d.SelectedUserID();
        d.btnCancel->click();
    });
    open();
    EXPECT_EQ(script.shown, std::vector<QString>{"Manage Users"});
    EXPECT_EQ(positioned, ann);
    // Cancelled before anybody logged in: no harmonies of anybody show.
    EXPECT_EQ(window->StatusText(), QString());
    ASSERT_EQ(window->tvSchemes->topLevelItemCount(), 1);
    EXPECT_EQ(root()->childCount(), 0);
    EXPECT_FALSE(window->NewHarmony1->isEnabled());

    script.expect<TManageUsersDlg>([&](TManageUsersDlg &d) { d.btnOK->click(); });
    script.expect<TLoginDlg>([](TLoginDlg &login) {
        login.edtPassword->setText(QStringLiteral("Secret"));
        login.chkAutoLogin->setChecked(true);
        login.accept();
    });
    // The handlers were queued before triggering, so both dialogs, the second opened from the
    // first, are answered in turn.
    window->ManageUsers1->trigger();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(script.unexpected.empty());
    EXPECT_EQ(window->StatusText(), QStringLiteral("Username: ann"));
    EXPECT_EQ(texts(root()), (QStringList{"doors", "Walls"}));
    EXPECT_TRUE(window->NewHarmony1->isEnabled());
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(GetRegistryBaseKey() + kSettings, false));
    // OK with auto-login checked stored ann and the flag, so the next start skips the dialogs.
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("UserID")), ann);
    EXPECT_EQ(registry.ReadBool(QStringLiteral("AutoLogin")), true);
}

// Deleting the logged-in user and then cancelling leaves the window with no user, an empty tree
// and a stored id of -1.
TEST_F(toolWndMyColorsTest, CancelAfterDeletingTheCurrentUserLeavesNoUser)
{
    openAs(bob);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Username: bob"));
    EXPECT_EQ(texts(root()), QStringList{"Bob's"});

    test::ScopedUserInterfaceRecorder recorder;
    // Answers the delete confirmation with Yes.
    recorder->answers = {mrYes};
    TDialogScript script;
    script.expect<TManageUsersDlg>([&](TManageUsersDlg &d) {
        EXPECT_EQ(d.SelectedUserID(), bob);
        // Both clicks run inside one handler: delete confirms through the recorder, then cancel
        // closes the dialog.
        d.btnDelete->click(); // bob has no password: no prompt
        d.btnCancel->click();
    });
    window->ManageUsers1->trigger();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(script.unexpected.empty());
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, QStringLiteral("Are you sure you want to delete user 'bob'?"));
    EXPECT_EQ(window->FUserID, -1);
    ASSERT_EQ(window->tvSchemes->topLevelItemCount(), 1);
    EXPECT_EQ(root()->text(0), QStringLiteral("My Colors"));
    EXPECT_EQ(root()->childCount(), 0);
    EXPECT_EQ(window->StatusText(), QString());
    EXPECT_FALSE(window->NewHarmony1->isEnabled());
    EXPECT_EQ(storedUserId(), -1);
    // The user row stays in the service, flagged deleted.
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT Deleted FROM Users WHERE UserID = %1").arg(bob)), QStringLiteral("1"));
}

// Two dropped colours and a colour added by another client in between end with three distinct ids,
// all stored.
TEST_F(toolWndMyColorsTest, EachDroppedColourTakesItsOwnIdWhileAnotherClientAddsColours)
{
    openAs(ann);
    // No handlers are queued, so a reconcile dialog would be rejected and show up in `shown`.
    TDialogScript script; // a refused row would come back in the reconcile dialog
    select(child(root(), QStringLiteral("Walls")));
    ASSERT_TRUE(colors().Active());
    ASSERT_EQ(colors().RecordCount(), 0);

    // Between the two colours of the drop, the other client takes the next id and stores
    // a colour under it.
    int taken = -1;
    // Fires as the drop inserts its first row; the guard makes the other client store exactly one
    // colour, between the drop's two rows.
    const auto connection = QObject::connect(&colors(), &TClientDataSet::rowsInserted, [&] {
        if (taken == -1)
            taken = addColor(ann, doors, QStringLiteral("Theirs"), red);
    });
    window->DBColorScheme2DragDrop(nullptr, payload({{QStringLiteral("Sky"), blue, QString()},
                                                     {QStringLiteral("Leaf"), green, QString()}})
                                                .get());
    QObject::disconnect(connection);
    ASSERT_NE(taken, -1);

    EXPECT_EQ(colorNames(), (QStringList{"Leaf", "Sky"}));
    // No pending changes: the drop applied both rows to the service.
    EXPECT_EQ(colors().ChangeCount(), 0);
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT Name FROM UserColors WHERE ProjectID = %1 ORDER BY Name").arg(walls)),
              QStringLiteral("Leaf\nSky"));
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT Name FROM UserColors WHERE ColorID = %1").arg(taken)),
              QStringLiteral("Theirs"));
    // Two dropped colours plus the other client's make three; any id collision would make this
    // less.
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT count(DISTINCT ColorID) FROM UserColors")), QStringLiteral("3"));
    EXPECT_TRUE(script.shown.empty());
}

// A harmony holding three colours takes only two more from a drop, with one warning; an entry
// whose code does not decode adds nothing.
TEST_F(toolWndMyColorsTest, ADropStopsAtFiveColoursWithOneMessageAndSkipsCodesThatDoNotDecode)
{
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        addColor(ann, walls, name, blue);
    openAs(ann);
    select(child(root(), QStringLiteral("Walls")));
    ASSERT_EQ(colors().RecordCount(), 3);
    EXPECT_TRUE(window->AddColor1->isEnabled());

    test::ScopedUserInterfaceRecorder recorder;
    // The code is the material name when there is one; one that does not decode is skipped.
    window->DBColorScheme2DragDrop(nullptr, payload({{QStringLiteral("Bad"), QStringLiteral("XXXX"), QString()},
                                                     {QStringLiteral("d"), QStringLiteral("not a code"), red},
                                                     {QStringLiteral("e"), green, QString()},
                                                     {QStringLiteral("f"), blue, QString()}})
                                                .get());
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text,
              QStringLiteral("You have reached the maximum number of colors for this harmony."));
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(colorNames(), (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT QOR || '|' || OriginalMaterialName FROM UserColors WHERE Name = 'd'")),
              red + QStringLiteral("|d"));
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT count(*) FROM UserColors WHERE ProjectID = %1").arg(walls)),
              QStringLiteral("5"));

    // Five: no more colours, by any way.
    EXPECT_FALSE(window->AddColor1->isEnabled());
    window->DBColorScheme2DragDrop(nullptr, payload({{QStringLiteral("g"), green, QString()}}).get());
    EXPECT_EQ(recorder->messages.size(), 2u);
    EXPECT_EQ(colors().RecordCount(), 5);
    select(child(root(), QStringLiteral("doors")));
    // The limit counts per harmony: doors, with none, takes colours again.
    EXPECT_TRUE(window->AddColor1->isEnabled());
}

// Colours dragged out of the grid are refused when dropped back on the same grid, but are accepted
// by another harmony through the normal drop events.
TEST_F(toolWndMyColorsTest, ColoursDraggedFromTheSwatchesAreNotDroppedBackButOthersAre)
{
    addColor(ann, walls, QStringLiteral("Sky"), blue);
    openAs(ann);
    QTreeWidgetItem *doorsNode = child(root(), QStringLiteral("doors"));
    select(doorsNode);
    // With no colour rows, starting a drag yields no drag object.
    EXPECT_EQ(window->DBColorScheme2StartDrag(), nullptr); // an empty harmony drags nothing

    select(child(root(), QStringLiteral("Walls")));
    std::unique_ptr<TDragColorObject> dragged;
    // Captures the drag object instead of running a real drag; the object is owned here from then
    // on.
    window->DBColorScheme2->SetDragRunner([&](TDragColorObject *p) { dragged.reset(p); });
    // Lets the grid lay out the freshly loaded rows so Identifiers has rects.
    QApplication::processEvents();
    ASSERT_FALSE(window->DBColorScheme2->Identifiers().empty());
    const QPoint at = window->DBColorScheme2->Identifiers().front().rect.center();
    QTest::mousePress(window->DBColorScheme2, Qt::LeftButton, {}, at);
    // A 30-pixel move is past the drag start distance, so the press-move-release starts a drag
    // from the first swatch.
    QTest::mouseMove(window->DBColorScheme2, at + QPoint(30, 30));
    QTest::mouseRelease(window->DBColorScheme2, Qt::LeftButton, {}, at + QPoint(30, 30));
    ASSERT_TRUE(dragged);
    ASSERT_EQ(dragged->Colors().size(), 1u);
    EXPECT_EQ(dragged->Colors()[0].Name, QStringLiteral("Sky"));
    EXPECT_EQ(dragged->Colors()[0].Code, blue);
    EXPECT_EQ(dragged->Colors()[0].MaterialName, QString());

    // Drag-over from the grid itself is refused, and a drop from it adds no row.
    EXPECT_FALSE(window->DBColorScheme2DragOver(window->DBColorScheme2, dragged.get()));
    window->DBColorScheme2DragDrop(window->DBColorScheme2, dragged.get());
    EXPECT_EQ(colors().RecordCount(), 1);

    // From elsewhere it arrives, through the swatches' own drop handling.
    select(doorsNode);
    // Synthetic enter and drop events, so the grid's own event handling decides to accept rather
    // than the handler being called directly.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
    QApplication::sendEvent(window->DBColorScheme2, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
    QApplication::sendEvent(window->DBColorScheme2, &drop);
    EXPECT_EQ(colorNames(), QStringList{"Sky"});
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT count(*) FROM UserColors WHERE ProjectID = %1").arg(doors)),
              QStringLiteral("1"));
}

// A new harmony is stored at once under the selected one, with ParentID, UserID and a Deleted flag
// of 0; it keeps an edited name across a reload, and without a selection goes to the top level.
TEST_F(toolWndMyColorsTest, ANewHarmonyIsStoredNotDeletedAndKeepsItsNameAfterAReload)
{
    openAs(ann);
    QTreeWidgetItem *wallsNode = child(root(), QStringLiteral("Walls"));
    select(wallsNode);
    window->NewHarmony1->trigger();
    QTreeWidgetItem *created = window->tvSchemes->currentItem();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->text(0), QStringLiteral("<new harmony>"));
    EXPECT_EQ(created->parent(), wallsNode);
    // The parent's stored children came first.
    EXPECT_EQ(texts(wallsNode), (QStringList{"<new harmony>", "Trim"}));
    // The new node carries the id of its stored row.
    const int id = int(*TQORTreeView::NodeRecordId(created));
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT ParentID || '|' || UserID || '|' || quote(Deleted) FROM UserProjects "
                                    "WHERE ProjectID = %1")
                         .arg(id)),
              QStringLiteral("%1|%2|0").arg(walls).arg(ann));

    // Setting the text stands in for the inline editor committing; the window saves the name and
    // re-sorts.
    created->setText(0, QStringLiteral("Ceiling")); // the editor's commit
    QApplication::processEvents();
    EXPECT_EQ(texts(wallsNode), (QStringList{"Ceiling", "Trim"}));
    // The renamed node stays selected after the re-sort.
    EXPECT_EQ(window->tvSchemes->currentItem(), created);
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT Name FROM UserProjects WHERE ProjectID = %1").arg(id)),
              QStringLiteral("Ceiling"));

    // A fresh load from the service shows the stored name, not just the edited caption.
    window->ReloadTree();
    wallsNode = child(root(), QStringLiteral("Walls"));
    wallsNode->setExpanded(true);
    EXPECT_EQ(texts(wallsNode), (QStringList{"Ceiling", "Trim"}));

    // Without a selection it goes to the top level.
    select(nullptr);
    window->NewHarmony1->trigger();
    EXPECT_EQ(window->tvSchemes->currentItem()->parent(), root());
}

// Deleting a harmony flags it and every harmony below it, after a confirmation that warns about
// subharmonies.
TEST_F(toolWndMyColorsTest, DeletingAHarmonyFlagsItsWholeSubtree)
{
    openAs(ann);
    QTreeWidgetItem *wallsNode = child(root(), QStringLiteral("Walls"));
    select(wallsNode);
    test::ScopedUserInterfaceRecorder recorder;
    // First confirmation No, second Yes.
    recorder->answers = {mrNo, mrYes};
    window->DeleteHarmony1->trigger();
    // After the No only Gone, seeded as deleted, is flagged.
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT count(*) FROM UserProjects WHERE Deleted = 1")), QStringLiteral("1"));
    window->DeleteHarmony1->trigger();
    ASSERT_EQ(recorder->messages.size(), 2u);
    EXPECT_EQ(recorder->messages[1].text,
              QStringLiteral("Are you sure you want to delete harmony 'Walls'?\n\n\rNote: Deleting this harmony will "
                             "also delete all subharmonies contained within. This operaion is not reversible."));
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT ProjectID FROM UserProjects WHERE Deleted = 1 ORDER BY ProjectID")),
              QStringLiteral("%1\n%2\n%3\n%4").arg(walls).arg(trim).arg(edge).arg(gone));
    EXPECT_EQ(texts(root()), QStringList{"doors"});
    // The deleted node's place goes to the root, and a reload agrees with the tree.
    EXPECT_EQ(window->tvSchemes->currentItem(), root());
    window->ReloadTree();
    EXPECT_EQ(texts(root()), QStringList{"doors"});
}

// Double-clicking a swatch hands its stored code to the current-colour object for all views;
// without that object the window throws.
TEST_F(toolWndMyColorsTest, DoubleClickMakesTheStoredCodeCurrentAndNeedsTheColourWindow)
{
    addColor(ann, walls, QStringLiteral("Sky"), blue);
    settings(ann, true);
    TCurrentColorSpy spy;
    open(&spy);
    select(child(root(), QStringLiteral("Walls")));
    window->DBColorScheme2DblClick();
    ASSERT_EQ(spy.calls.size(), 1u);
    // The colour passed is the one decoded from the stored code, and the code goes along
    // unchanged.
    EXPECT_EQ(spy.calls[0].color, TColorManager::QORtoTColor(blue, true));
    EXPECT_EQ(spy.calls[0].code, blue);
    EXPECT_EQ(spy.calls[0].views, TSyncViews(TSyncView::svAll));

    window->CopyQOR1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), blue);

    // The formulation program is looked for each time the colours menu opens.
    test::ScopedUserInterfaceRecorder recorder;
    // Each time the menu opens the window checks for the formulation program, so installing the
    // stub between two openings turns the action on.
    emit window->mnuColors->aboutToShow();
    EXPECT_FALSE(window->FormulateColor1->isEnabled());
    const QString program = tempPath(QStringLiteral("mixwell"));
    test::installMixwellStub(program);
    emit window->mnuColors->aboutToShow();
    ASSERT_TRUE(window->FormulateColor1->isEnabled());
    window->FormulateColor1->trigger();
    ASSERT_EQ(recorder->launches.size(), 1u);
    // The launch carries the -QOR switch followed by the selected colour's code.
    EXPECT_EQ(recorder->launches[0].arguments, (QStringList{QStringLiteral("-QOR"), blue}));

    delete window.data();
    // Reopened without a current-colour object.
    open(nullptr);
    select(child(root(), QStringLiteral("Walls")));
    try {
        window->DBColorScheme2DblClick();
        ADD_FAILURE() << "no error without the colour window";
    } catch (const Exception &e) {
        // The error names the colour tool window that is not there.
        EXPECT_TRUE(e.message().contains(QStringLiteral("toolWndColor")));
    }
}

// With a picture host both preview actions work: Preview Color lists only the current colour,
// Preview lists the whole harmony, and afterwards the harmony is whole again with the same colour
// current.
TEST_F(toolWndMyColorsTest, PreviewListsTheHarmonyAndTheColoursMenuTheCurrentColourAlone)
{
    addColor(ann, walls, QStringLiteral("Sky"), blue);
    addColor(ann, walls, QStringLiteral("Leaf"), green);
    settings(ann, true);
    // An 8x8 picture is enough for the window to offer previews.
    PictureAreasHost host(QImage(8, 8, QImage::Format_RGB32));
    open(nullptr, &host);
    select(child(root(), QStringLiteral("Walls")));
    window->UpdateActions();
    ASSERT_TRUE(window->Preview1->isEnabled());
    ASSERT_TRUE(window->PreviewColor1->isEnabled());
    // Makes Leaf current so the single-colour preview has a known colour to list.
    ASSERT_TRUE(colors().Locate(QStringLiteral("Name"), QStringLiteral("Leaf")));

    TDialogScript script;
    std::vector<QStringList> listed;
    // Records each dialog's rows as "name code", sorted, then cancels.
    const auto list = [&](TApplyColorsDlg &d) {
        QStringList rows;
        for (int r = 0; r < d.cdsColorAssc->RecordCount(); ++r)
            rows << d.cdsColorAssc->valueAt(r, d.cdsColorAssc->fieldIndex(QStringLiteral("ColorName"))).toString()
                    + QLatin1Char(' ')
                    + d.cdsColorAssc->valueAt(r, d.cdsColorAssc->fieldIndex(QStringLiteral("QOR"))).toString();
        rows.sort();
        listed.push_back(rows);
        d.btnCancel->click();
    };
    script.expect<TApplyColorsDlg>(list);
    window->PreviewColor1->trigger();
    // The whole harmony is back, with the same colour current.
    EXPECT_EQ(colorNames(), (QStringList{"Leaf", "Sky"}));
    // The single-colour preview narrowed the dataset, and cancelling must lift the filter and keep
    // Leaf current.
    EXPECT_FALSE(colors().Filtered());
    EXPECT_EQ(colors().value(QStringLiteral("Name")).toString(), QStringLiteral("Leaf"));
    script.expect<TApplyColorsDlg>(list);
    window->Preview1->trigger();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(script.unexpected.empty());
    EXPECT_EQ(script.shown, (std::vector<QString>{"Apply Colors to Image", "Apply Colors to Image"}));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], QStringList{QStringLiteral("Leaf ") + green});
    EXPECT_EQ(listed[1], (QStringList{QStringLiteral("Leaf ") + green, QStringLiteral("Sky ") + blue}));

    // Without a picture there is nothing to preview on.
    delete window.data();
    open();
    select(child(root(), QStringLiteral("Walls")));
    window->UpdateActions();
    // Without a picture host both preview actions stay off.
    EXPECT_FALSE(window->Preview1->isEnabled());
    EXPECT_FALSE(window->PreviewColor1->isEnabled());
}

// The selected path survives the docking clean-up, and the next reload selects that harmony again.
TEST_F(toolWndMyColorsTest, DockingKeepsTheTreeAndTheNextReloadSelectsWhatWasSelected)
{
    openAs(ann);
    QTreeWidgetItem *wallsNode = child(root(), QStringLiteral("Walls"));
    wallsNode->setExpanded(true);
    select(child(wallsNode, QStringLiteral("Trim")));
    // Called as docking does; the tree and its selection must remain.
    TBaseToolWindowForm::ClearIndustryHarmonyItems(window);
    // The path from the top level down to the selection, Walls then Trim.
    EXPECT_EQ(window->FIDList(), (QList<quint32>{quint32(walls), quint32(trim)}));
    EXPECT_EQ(window->tvSchemes->currentItem()->text(0), QStringLiteral("Trim"));
    // Moving the selection away before reloading shows the reload uses the kept path, not the
    // current item.
    select(root());
    window->ReloadTree();
    ASSERT_TRUE(window->tvSchemes->currentItem());
    EXPECT_EQ(window->tvSchemes->currentItem()->text(0), QStringLiteral("Trim"));
    EXPECT_EQ(window->lcldmUserColors->cdsProjects.value(QStringLiteral("ProjectID")).toInt(), trim);
}

// A stored user deleted by another client is not logged in automatically; Manage Users opens
// instead.
TEST_F(toolWndMyColorsTest, AStoredUserDeletedElsewhereIsNotLoggedInAutomatically)
{
    int current = -1;
    ASSERT_TRUE(seed->cdsUsers.Locate(QStringLiteral("UserID"), ann));
    // Deleted through the second client before the window starts.
    seed->DeleteUser(seed->cdsUsers, current);
    settings(ann, true);
    TDialogScript script;
    script.expect<TManageUsersDlg>([](TManageUsersDlg &d) { d.btnCancel->click(); });
    open();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(window->FUserID, -1);
    EXPECT_EQ(window->StatusText(), QString());
    ASSERT_EQ(window->tvSchemes->topLevelItemCount(), 1);
    EXPECT_EQ(root()->childCount(), 0);
    EXPECT_FALSE(window->NewHarmony1->isEnabled());
}

// Adding a colour asks for a code, then a name, and stores the pair; renaming and deleting act on
// the current colour.
TEST_F(toolWndMyColorsTest, AddRenameAndDeleteAColour)
{
    openAs(ann);
    select(child(root(), QStringLiteral("doors")));
    TDialogScript script;
    script.expect<TChooseColorDlg>([this](TChooseColorDlg &d) {
        d.edtQOR->setText(red);
        d.btnOK->click();
    });
    script.expect<TColorNameDlg>([](TColorNameDlg &d) {
        EXPECT_EQ(d.edtInput->text(), QString());
        d.edtInput->setText(QStringLiteral("Brick"));
        d.btnOK->click();
    });
    window->AddColor1->trigger();
    EXPECT_EQ(colorNames(), QStringList{"Brick"});
    // A colour chosen this way stores an empty original material name, shown by quote() as ''.
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT Name || '|' || QOR || '|' || quote(OriginalMaterialName) FROM "
                                          "UserColors WHERE ProjectID = %1")
                               .arg(doors)),
              QStringLiteral("Brick|%1|''").arg(red));

    script.expect<TColorNameDlg>([](TColorNameDlg &d) {
        // The rename dialog opens on the current name.
        EXPECT_EQ(d.edtInput->text(), QStringLiteral("Brick"));
        d.edtInput->setText(QStringLiteral("Clay"));
        d.btnOK->click();
    });
    window->RenameColor1->trigger();
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT Name FROM UserColors WHERE ProjectID = %1").arg(doors)),
              QStringLiteral("Clay"));

    test::ScopedUserInterfaceRecorder recorder;
    // Answers the delete confirmation with Yes.
    recorder->answers = {mrYes};
    window->DeleteColor1->trigger();
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, QStringLiteral("Are you sure you want to delete color 'Clay'?"));
    EXPECT_TRUE(colors().IsEmpty());
    // Zero across the whole table: nothing else held colours in this test.
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT count(*) FROM UserColors")), QStringLiteral("0"));
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(script.unexpected.empty());
}

// The other client fills the harmony while this window still counts three: the
// service refuses the colours past five, the reconcile dialog names each, and the
// window shows the five stored ones.
TEST_F(toolWndMyColorsTest, ColoursAnotherClientAddedMeanwhileKeepTheHarmonyAtFive)
{
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        addColor(ann, walls, name, blue);
    openAs(ann);
    select(child(root(), QStringLiteral("Walls")));
    ASSERT_EQ(colors().RecordCount(), 3);
    // Two more colours arrive through the other client while the window still shows three rows, so
    // its local check lets both dropped colours through.
    addColor(ann, walls, QStringLiteral("d"), red);
    addColor(ann, walls, QStringLiteral("e"), red);

    TDialogScript script;
    QStringList refused;
    // One reconcile dialog per refused row; Skip drops that row.
    for (int i = 0; i < 2; ++i)
        script.expect<TReconcileErrorDlg>([&](TReconcileErrorDlg &d) {
            refused << d.lblMessage->text();
            d.btnSkip->click();
        });
    test::ScopedUserInterfaceRecorder recorder;
    const auto dragged = payload({{QStringLiteral("f"), green, QString()}, {QStringLiteral("g"), green, QString()}});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
    QApplication::sendEvent(window->DBColorScheme2, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
    QApplication::sendEvent(window->DBColorScheme2, &drop);

    EXPECT_TRUE(script.done());
    EXPECT_TRUE(script.unexpected.empty());
    const QString full = QStringLiteral("You have reached the maximum number of colors for this harmony.");
    EXPECT_EQ(refused, (QStringList{full, full}));
    // The refusals come through reconcile dialogs only, with no separate warning message.
    EXPECT_TRUE(recorder->messages.empty());
    EXPECT_EQ(serviceQuery(QStringLiteral("SELECT count(*) FROM UserColors WHERE ProjectID = %1").arg(walls)),
              QStringLiteral("5"));
    // Read again: the same harmony, with what the service holds.
    EXPECT_EQ(window->tvSchemes->currentItem(), child(root(), QStringLiteral("Walls")));
    EXPECT_EQ(colorNames(), (QStringList{"a", "b", "c", "d", "e"}));
    // Skipped rows are not left pending.
    EXPECT_EQ(colors().ChangeCount(), 0);
    EXPECT_FALSE(window->AddColor1->isEnabled());
}

} // namespace

// At its construction size and at 365x325, the floating window shows all five swatches whole, each
// with room for its caption and painted in its stored colour.
TEST_F(toolWndMyColorsTest, FloatingTheSwatchPaneShowsAHarmonysFiveColoursWithTheirNames)
{
    const QString codes[] = {red, blue, green, blue, red};
    const char *const names[] = {"Autumn Leaf", "Harbour Blue", "Sandstone", "Olive Grove", "Brick Red"};
    for (int i = 0; i < 5; ++i)
        addColor(ann, walls, QLatin1String(names[i]), codes[i]);
    settings(ann, true);
    // Built directly rather than through open(), so each size can be set before showing.
    window = new TtoolWndMyColors(owner.get(), module->connUCL, nullptr, nullptr);
    // Floating at the size it is made with, then at the size of a mode's layout.
    for (const QSize size : {window->size(), QSize(365, 325)}) {
        SCOPED_TRACE(size.height());
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        select(child(root(), QStringLiteral("Walls")));
        ASSERT_EQ(colors().RecordCount(), 5);
        TDBColorScheme *grid = window->DBColorScheme2;
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_TRUE(grid->isVisible());
        // What the window shows of the grid.
        QRect shown = grid->rect();
        QPoint offset;
        for (const QWidget *p = grid; !p->isWindow(); p = p->parentWidget()) {
            offset += p->pos();
            shown &= p->parentWidget()->rect().translated(-offset);
        }
        ASSERT_EQ(grid->Identifiers().size(), 5u);
        const QFontMetrics fm = grid->fontMetrics();
        const int name = colors().fieldIndex(QStringLiteral("Name"));
        const int qor = colors().fieldIndex(QStringLiteral("QOR"));
        for (const TDBColorScheme::TRecordIdentifier &swatch : grid->Identifiers()) {
            const QRect r = swatch.rect.translated(grid->contentsRect().topLeft());
            const QString caption = colors().valueAt(swatch.record, name).toString();
            EXPECT_TRUE(shown.contains(r)) << caption.toStdString();
            // The caption line under the colour has the room its text needs.
            EXPECT_GE(r.height() - 25, fm.height()) << caption.toStdString();
            EXPECT_GE(r.width() - 4, fm.horizontalAdvance(caption)) << caption.toStdString();
            // Decodes the stored code for the expected fill colour.
            const TColor color = TColorManager::QORtoTColor(colors().valueAt(swatch.record, qor).toString(), true);
            // Samples 12 pixels below the swatch top, in the coloured part above the caption;
            // alpha is forced opaque because the grabbed pixel may carry a different alpha than
            // toQRgb.
            EXPECT_EQ(shot.pixel(grid->mapTo(window.data(), QPoint(r.center().x(), r.top() + 12))) | 0xFF000000u,
                      color.toQRgb())
                << caption.toStdString();
        }
        // Hidden before the next size, so the next show exposes the window afresh.
        window->hide();
    }
}

// The colour bar lies below the swatches at every size the window takes: the size it is
// made with, its floating size in the layouts and a smaller one a user drags it to. Each
// swatch and its caption show whole, and a right-click low on a bottom-row swatch lands
// on that swatch, not on the bar.
TEST_F(toolWndMyColorsTest, TheColourBarNeverCoversASwatchAtAnySize)
{
    // Dark swatches, whose captions are drawn in white.
    addFiveDarkColors();
    settings(ann, true);
    window = new TtoolWndMyColors(owner.get(), module->connUCL, nullptr, nullptr);
    for (const QSize size : {window->size(), QSize(365, 325), QSize(240, 200)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        select(child(root(), QStringLiteral("Walls")));
        ASSERT_EQ(colors().RecordCount(), 5);
        QApplication::processEvents();
        // A size below the minimum is raised to it, e.g. 240x200 becomes the minimum where that is
        // larger in either direction.
        EXPECT_EQ(window->size(), size.expandedTo(window->minimumSize()));
        if (size == QSize(365, 325)) {
            // The layouts' floating size must fit without being raised.
            EXPECT_EQ(window->size(), size);
        }

        expectTheBarBelowWholeSwatches(window.data());
        window->hide();
    }
}

// Docked in a tab host the window keeps its minimum. The user drags My Colors, at its
// floating size in the layouts, by its caption onto the Color History palette (which
// is smaller), picks its tab, then drags the host's lower edge up as far as it goes:
// the host is never smaller than the swatches and the bar below them.
TEST_F(toolWndMyColorsTest, DockedInATabHostTheColourBarNeverCoversASwatch)
{
    // Five dark swatches in Walls, so the grid is full.
    addFiveDarkColors();
    settings(ann, true);
    window = new TtoolWndMyColors(owner.get(), module->connUCL, nullptr, nullptr);
    // Floats at the size used in the layouts, well away from the history window.
    window->setGeometry(700, 100, 365, 325);
    window->show();
    auto *history = new TtoolWndHistory(owner.get());
    // The history palette's bounds, which the tab host is expected to take over.
    const QRect historyBounds(100, 100, 292, 177);
    history->setGeometry(historyBounds);
    history->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(history));
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    select(child(root(), QStringLiteral("Walls")));
    ASSERT_EQ(colors().RecordCount(), 5);

    QWidget *caption = window->TitleBar();
    const QPoint grab(30, 8);
    const QPoint from = caption->mapToGlobal(grab);
    const QPoint onHistory = historyBounds.center();
    QTest::mousePress(caption, Qt::LeftButton, {}, grab);
    // Four steps from the grabbed caption point to the palette's centre, so the docking code sees
    // a moving drag, not a jump.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(caption, caption->mapFromGlobal(from + (onHistory - from) * step / 4));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, caption->mapFromGlobal(onHistory));
    QPointer<TTabHostForm> host = window->HostDockSite();
    ASSERT_NE(host, nullptr);
    // The palette comes first and My Colors second, so tab 1 is this window.
    ASSERT_EQ(host->DockedWindows(), (QList<TBaseToolWindowForm *>{history, window.data()}));
    QTabBar *tabs = host->PageControl1()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(host->PageControl1()->currentWidget(), window.data());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.data()));
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    ASSERT_EQ(colors().RecordCount(), 5);
    {
        SCOPED_TRACE("at the place and size of Color History");
        EXPECT_EQ(host->pos(), historyBounds.topLeft());
        // The host takes the palette's place and size, raised to its own minimum when the palette
        // was smaller.
        EXPECT_EQ(host->size(), historyBounds.size().expandedTo(host->minimumSize()));
        expectTheBarBelowWholeSwatches(host.data());
    }
    {
        SCOPED_TRACE("its lower edge dragged down, then up as far as it goes");
        const QRect before = host->geometry();
        // The last pixel row of the host, where its lower edge is grabbed.
        const QPoint edge(host->width() / 2, host->height() - 1);
        QTest::mousePress(host.data(), Qt::LeftButton, {}, edge);
        QTest::mouseMove(host.data(), edge + QPoint(0, 100));
        // Dragging down 100 pixels grows the host by exactly that.
        EXPECT_EQ(host->geometry(), before.adjusted(0, 0, 0, 100));
        QTest::mouseMove(host.data(), edge - QPoint(0, 300));
        QTest::mouseRelease(host.data(), Qt::LeftButton, {}, edge - QPoint(0, 300));
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        // Dragging 300 pixels up stops at the host's minimum height, with the top-left and width
        // unchanged.
        EXPECT_EQ(host->geometry(), QRect(before.topLeft(), QSize(before.width(), host->minimumHeight())));
        expectTheBarBelowWholeSwatches(host.data());
    }
    // Deleting the host floats both tool windows back out, so the owner and the fixture free them
    // later as usual.
    delete host.data(); // floats both windows out before the fixture frees them
}
