/*
 * Tests TdmUserColors over a service connection: adding, editing and deleting users, checking
 * passwords, and deleting a tree of projects. SetUp opens cdsUsers, and the projects and user
 * colours are changed through it, as addProject shows by posting to cdsProjects and then applying
 * the updates of cdsUsers. The user methods work on a clone of the users cursor, and every ID
 * comes from the service. The project test records the order in which rows get the Deleted flag
 * through the rowChanged signal.
 */
#include "DataModuleFixture.h"
#include "dmUserColors.h"
#include "ServiceConnectionFixture.h"

namespace {

using namespace tw;

class dmUserColorsTest : public test::ServiceConnectionTest
{
protected:
    void SetUp() override
    {
        ServiceConnectionTest::SetUp();
        if (HasFatalFailure())
            return;
        store = std::make_unique<TdmUserColors>(*connection);
        store->cdsUsers.Open();
    }
    void TearDown() override
    {
        store.reset();
        ServiceConnectionTest::TearDown();
    }
    // Appends a project under the current user with an ID taken from the connection, then applies
    // it through cdsUsers.
    void addProject(int parent, const QString &name)
    {
        TClientDataSet &p = store->cdsProjects;
        p.Append();
        p.setValue(QStringLiteral("ProjectID"), connection->GetNextProjectID());
        p.setValue(QStringLiteral("ParentID"), parent);
        p.setValue(QStringLiteral("Name"), name);
        p.setValue(QStringLiteral("Deleted"), 0);
        p.Post();
        store->cdsUsers.ApplyUpdates(TdmUserColors::maxErrors);
    }

    std::unique_ptr<TdmUserColors> store;
};

TEST_F(dmUserColorsTest, UsersGetServerIdsAndPasswordsStayWithTheService)
{
    TClientDataSet clone;
    clone.CloneCursor(store->cdsUsers);
    const int ann = store->AddUser(clone, QStringLiteral("ann"), QStringLiteral("a@x"), QStringLiteral("Secret"));
    const int bob = store->AddUser(clone, QString(), QString(), QString()); // an empty name is accepted
    // The service hands out user IDs in order, starting at 1.
    EXPECT_EQ(ann, 1);
    EXPECT_EQ(bob, 2);
    EXPECT_EQ(store->cdsUsers.RecordCount(), 2);
    // AddUser applies its own changes, so none are pending.
    EXPECT_EQ(store->cdsUsers.ChangeCount(), 0);

    EXPECT_TRUE(store->HasPassword(ann));
    EXPECT_FALSE(store->HasPassword(bob));
    EXPECT_TRUE(store->VerifyUserPassword(ann, QStringLiteral("Secret")));
    // A user added with an empty password verifies with an empty one.
    EXPECT_TRUE(store->VerifyUserPassword(bob, QString()));
    try {
        // The check is case sensitive, so "secret" fails for "Secret" and throws.
        store->CheckPassword(ann, QStringLiteral("secret"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid password.\n NOTE: the password you provide is case sensitive."));
    }
    // The password text is not stored in PwdHash.
    EXPECT_EQ(test::DataModuleTest::serviceQuery(QStringLiteral("SELECT count(*) FROM Users WHERE PwdHash LIKE '%Secret%'")), QStringLiteral("0"));

    ASSERT_TRUE(clone.Locate(QStringLiteral("UserID"), ann));
    // Editing with an empty password removes the password.
    store->EditUser(clone, QStringLiteral("anne"), QStringLiteral("a@x"), QString());
    EXPECT_FALSE(store->HasPassword(ann));
    EXPECT_EQ(test::DataModuleTest::serviceQuery(QStringLiteral("SELECT Name FROM Users WHERE UserID = 1")), QStringLiteral("anne"));

    int current = ann;
    // DeleteUser sets the user's Deleted flag to 1 and sets the current user id to -1.
    store->DeleteUser(clone, current);
    EXPECT_EQ(current, -1);
    EXPECT_EQ(test::DataModuleTest::serviceQuery(QStringLiteral("SELECT Deleted FROM Users WHERE UserID = 1")), QStringLiteral("1"));
}

TEST_F(dmUserColorsTest, DeletingAProjectFlagsItsDescendantsFirstAndEndsOnACycle)
{
    TClientDataSet clone;
    clone.CloneCursor(store->cdsUsers);
    store->AddUser(clone, QStringLiteral("ann"), QString(), QString());
    // Makes ann the current user, so the projects are added under her.
    store->cdsUsers.First();
    addProject(0, QStringLiteral("House"));       // 1
    addProject(1, QStringLiteral("Ground floor")); // 2
    addProject(2, QStringLiteral("Kitchen"));      // 3
    addProject(0, QStringLiteral("Garden"));       // 4
    int colour = -1;
    ASSERT_TRUE(store->cdsProjects.Locate(QStringLiteral("ProjectID"), 3));
    // AddUserColor returns the new colour's id, 1 here, through the output argument.
    store->AddUserColor(QStringLiteral("Red"), QStringLiteral("AAAA-BBBB-CCCC"), colour, QString());
    EXPECT_EQ(colour, 1);
    // The creation date is stored with its time at midnight.
    EXPECT_EQ(store->cdsUserColors.value(QStringLiteral("CreationDate")).toDateTime().time(), QTime(0, 0));
    store->cdsUsers.ApplyUpdates(TdmUserColors::maxErrors);

    QList<int> order;
    // Records each ProjectID when its row changes while Deleted is 1, which gives the order of
    // flagging.
    QObject::connect(&store->cdsProjects, &TClientDataSet::rowChanged, [&](int) {
        if (store->cdsProjects.value(QStringLiteral("Deleted")).toInt() == 1)
            order << store->cdsProjects.value(QStringLiteral("ProjectID")).toInt();
    });
    store->DeleteProject(1, true);
    // Descendants are flagged before their parents: Kitchen, then Ground floor, then House; Garden
    // stays 0.
    EXPECT_EQ(order, (QList<int>{3, 2, 1}));
    EXPECT_EQ(test::DataModuleTest::serviceQuery(QStringLiteral("SELECT group_concat(ProjectID || ':' || Deleted) FROM "
                                    "(SELECT * FROM UserProjects ORDER BY ProjectID)")),
              QStringLiteral("1:1,2:1,3:1,4:0"));

    // A ParentID cycle: 5 <-> 6.
    addProject(6, QStringLiteral("Loop A")); // 5
    addProject(5, QStringLiteral("Loop B")); // 6
    order.clear();
    // Deleting 5 flags 6 and then 5 once each, and the walk stops instead of going round the
    // cycle.
    store->DeleteProject(5, true);
    EXPECT_EQ(order, (QList<int>{6, 5}));
}

} // namespace
