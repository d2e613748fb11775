/*
 * These tests drive the user management dialog against a real service connection. SetUp opens a
 * TdmUserColors store on that connection and adds ann, who has a password, and bob, who has none.
 * open() builds the dialog on the store's user list and positions it on one user. It also replaces
 * execDialog with a hook that records each nested dialog's title and answers it with the next
 * entry of script. login() and cancel() build those answers. Message boxes are captured by
 * ScopedUserInterfaceRecorder, which also supplies their answers from its answers list.
 */
#include "EditUserDlg.h"
#include "LoginDlg.h"
#include "ManageUsersDlg.h"
#include "ServiceConnectionFixture.h"
#include "UserInterfaceRecorder.h"
#include "dmUserColors.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <deque>

namespace {

using namespace tw;

// The exact text expected after a wrong password, newline and leading space included.
const QString kInvalid = QStringLiteral("Invalid password.\n NOTE: the password you provide is case sensitive.");

class ManageUsersDlgTest : public test::ServiceConnectionTest
{
protected:
    void SetUp() override
    {
        ServiceConnectionTest::SetUp();
        // If the base setup failed, the connection must not be used, so setup stops before it is
        // dereferenced.
        if (HasFatalFailure())
            return;
        store = std::make_unique<TdmUserColors>(*connection);
        store->cdsUsers.Open();
        // AddUser returns the new id. ann's password is "Secret"; bob gets an empty QString, and
        // the tests treat him as having no password, since no login prompt appears for him.
        ann = store->AddUser(store->cdsUsers, QStringLiteral("ann"), QStringLiteral("a@x"), QStringLiteral("Secret"));
        bob = store->AddUser(store->cdsUsers, QStringLiteral("bob"), QStringLiteral("b@x"), QString());
    }
    void TearDown() override
    {
        // The dialog is freed first because it was built on the store and its cdsUsers. The store
        // goes next, before the base class ends the connection.
        dialog.reset();
        store.reset();
        ServiceConnectionTest::TearDown();
    }

    // The dialog on the caller's list, positioned on `user`; nested dialogs are
    // answered by `script` in order, and every one shown is recorded.
    TManageUsersDlg &open(int user)
    {
        // currentUser is a fixture member, so the delete test can see it reset to -1 once the
        // current user is removed.
        dialog = std::make_unique<TManageUsersDlg>(nullptr, currentUser, store->cdsUsers, *store);
        EXPECT_TRUE(dialog->cdsUsers.Locate(QStringLiteral("UserID"), user));
        // Each nested dialog passes through this hook. Its title is recorded before it is
        // answered, so an unexpected dialog also appears in shown; an empty script fails the test
        // and rejects.
        dialog->execDialog = [this](QDialog &d) {
            shown.push_back(d.windowTitle());
            if (script.empty()) {
                ADD_FAILURE() << "unexpected dialog " << d.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            // The answer is moved out before pop_front, because popping destroys the element.
            auto answer = std::move(script.front());
            script.pop_front();
            return answer(d);
        };
        return *dialog;
    }
    static std::function<int(QDialog &)> login(const QString &password, bool autoLogin = false,
                                               bool *autoLoginShown = nullptr)
    {
        // Captures by value, so the answer still holds the password after login() returns. Whether
        // the auto-login box was visible is read before the box is set.
        return [=](QDialog &d) {
            auto &l = dynamic_cast<TLoginDlg &>(d);
            if (autoLoginShown)
                *autoLoginShown = !l.chkAutoLogin->isHidden();
            l.edtPassword->setText(password);
            l.chkAutoLogin->setChecked(autoLogin);
            return int(QDialog::Accepted);
        };
    }
    static int cancel(QDialog &) { return QDialog::Rejected; }

    std::unique_ptr<TdmUserColors> store;
    std::unique_ptr<TManageUsersDlg> dialog;
    std::deque<std::function<int(QDialog &)>> script;
    std::vector<QString> shown;
    // -1 means not set; real ids come from AddUser.
    int ann = -1;
    int bob = -1;
    int currentUser = -1;
};

TEST_F(ManageUsersDlgTest, ShowsUsersNotDeletedAndLogsInOnlyWithTheExactPassword)
{
    test::ScopedUserInterfaceRecorder recorder;
    int current = ann;
    store->cdsUsers.Locate(QStringLiteral("UserID"), bob);
    // DeleteUser removes the record the dataset stands on, which is bob, not the user in
    // `current`. The later checks confirm bob is gone and two users remain.
    store->DeleteUser(store->cdsUsers, current);
    // cy has no email and the password "Pass".
    const int cy = store->AddUser(store->cdsUsers, QStringLiteral("cy"), QString(), QStringLiteral("Pass"));

    TManageUsersDlg &d = open(cy);
    EXPECT_EQ(d.windowTitle(), "Manage Users");
    EXPECT_EQ(TManageUsersDlg::helpContext, 2026);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowStaysOnTopHint); // above its own program only
    EXPECT_EQ(d.cdsUsers.RecordCount(), 2); // bob is deleted
    EXPECT_FALSE(d.cdsUsers.Locate(QStringLiteral("UserID"), bob));
    EXPECT_EQ(d.SelectedUserID(), cy);
    d.show();

    bool autoLoginShown = false;
    // "pass" differs from "Pass" only in case. The login fails, the dialog stays open and
    // FAutoLogin stays false even though the box was checked. One invalid-password message is
    // recorded.
    script = {login(QStringLiteral("pass"), true, &autoLoginShown)};
    d.btnOK->click();
    EXPECT_TRUE(autoLoginShown);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.FAutoLogin);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, kInvalid);

    // The exact password closes the dialog as accepted, and the checked box sets FAutoLogin.
    script = {login(QStringLiteral("Pass"), true)};
    d.btnOK->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.FAutoLogin);
    EXPECT_EQ(d.SelectedUserID(), cy);
}

TEST_F(ManageUsersDlgTest, EditAsksThePasswordFirstAndPrefillsTheForm)
{
    test::ScopedUserInterfaceRecorder recorder;
    TManageUsersDlg &d = open(ann);

    // Rejecting the login ends the edit; no form follows.
    script = {cancel};
    d.btnEdit->click(); // Cancel at the password stops before the form
    EXPECT_EQ(shown, std::vector<QString>{"Login"});

    shown.clear();
    // Lower-case "secret" fails: only the login dialog appears, and the invalid-password message
    // is recorded.
    script = {login(QStringLiteral("secret"))};
    d.btnEdit->click();
    EXPECT_EQ(shown, std::vector<QString>{"Login"});
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, kInvalid);

    shown.clear();
    bool autoLoginShown = true;
    QString name, email, password, confirmation;
    // autoLoginShown starts true, so the later false shows the login hides the auto-login box when
    // editing. The form lambda records the prefilled fields, then renames the user and sets a new
    // password.
    script = {login(QStringLiteral("Secret"), false, &autoLoginShown), [&](QDialog &form) {
                  auto &e = dynamic_cast<TEditUserDlg &>(form);
                  name = e.edtUsername->text();
                  email = e.edtEmail->text();
                  password = e.edtPassword->text();
                  confirmation = e.edtNewPassword->text();
                  e.edtUsername->setText(QStringLiteral("anne"));
                  e.edtPassword->setText(QStringLiteral("Other"));
                  return int(QDialog::Accepted);
              }};
    d.btnEdit->click();
    EXPECT_EQ(shown, (std::vector<QString>{"Login", "Edit User"}));
    EXPECT_FALSE(autoLoginShown);
    EXPECT_EQ(name, "ann");
    EXPECT_EQ(email, "a@x");
    EXPECT_EQ(password, "Secret");
    EXPECT_EQ(confirmation, "");
    // The rename shows in the dialog's list, and the new password is verified through the store. A
    // ChangeCount of 0 means no pending changes are left in the store's dataset.
    EXPECT_EQ(d.cdsUsers.value(QStringLiteral("Name")).toString(), "anne");
    EXPECT_TRUE(store->VerifyUserPassword(ann, QStringLiteral("Other")));
    EXPECT_EQ(store->cdsUsers.ChangeCount(), 0);

    // A user without a password goes straight to the form, its password field empty.
    shown.clear();
    ASSERT_TRUE(d.cdsUsers.Locate(QStringLiteral("UserID"), bob));
    script = {[&](QDialog &form) {
        password = dynamic_cast<TEditUserDlg &>(form).edtPassword->text();
        return int(QDialog::Rejected);
    }};
    d.btnEdit->click();
    EXPECT_EQ(shown, std::vector<QString>{"Edit User"});
    EXPECT_EQ(password, "");
    // Still one message: bob's edit path adds none.
    EXPECT_EQ(recorder->messages.size(), 1u);
}

TEST_F(ManageUsersDlgTest, DeleteConfirmsChecksThePasswordAndForgetsTheCurrentUser)
{
    test::ScopedUserInterfaceRecorder recorder;
    // bob is made the current user, so deleting him must reset currentUser.
    currentUser = bob;
    TManageUsersDlg &d = open(bob);

    // Answering No to the confirmation keeps both users.
    recorder->answers = {mrNo};
    d.btnDelete->click();
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, "Are you sure you want to delete user 'bob'?");
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(recorder->messages[0].buttons, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo);
    EXPECT_EQ(d.cdsUsers.RecordCount(), 2);

    recorder->answers = {mrYes};
    d.btnDelete->click(); // no password: no prompt
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(d.cdsUsers.RecordCount(), 1);
    // Deleting the current user sets currentUser back to -1.
    EXPECT_EQ(currentUser, -1);

    ASSERT_EQ(d.SelectedUserID(), ann);
    recorder->answers = {mrYes};
    // The confirmation is answered Yes, but "SECRET" is the wrong case, so the delete stops after
    // the invalid-password message.
    script = {login(QStringLiteral("SECRET"))};
    d.btnDelete->click();
    EXPECT_EQ(recorder->messages.back().text, kInvalid);
    EXPECT_EQ(d.cdsUsers.RecordCount(), 1);

    recorder->answers = {mrYes};
    script = {login(QStringLiteral("Secret"))};
    d.btnDelete->click();
    // With the last user gone, only New stays enabled, and the store keeps no pending changes.
    EXPECT_TRUE(d.cdsUsers.IsEmpty());
    EXPECT_FALSE(d.btnOK->isEnabled());
    EXPECT_FALSE(d.btnEdit->isEnabled());
    EXPECT_FALSE(d.btnDelete->isEnabled());
    EXPECT_TRUE(d.btnNew->isEnabled());
    EXPECT_EQ(store->cdsUsers.ChangeCount(), 0);
}

TEST_F(ManageUsersDlgTest, NewUserTakesTheTextsAsTyped)
{
    test::ScopedUserInterfaceRecorder recorder;
    TManageUsersDlg &d = open(ann);
    // Only the email is typed. The user is stored with an empty name and no password, and no
    // message appears.
    script = {[](QDialog &form) {
        auto &n = dynamic_cast<TNewUserDlg &>(form);
        n.edtEmail->setText(QStringLiteral("nobody@x"));
        return int(QDialog::Accepted);
    }};
    d.btnNew->click();
    EXPECT_EQ(shown, std::vector<QString>{"New User"});
    EXPECT_EQ(d.cdsUsers.RecordCount(), 3);
    ASSERT_TRUE(d.cdsUsers.Locate(QStringLiteral("Email"), QStringLiteral("nobody@x")));
    EXPECT_EQ(d.cdsUsers.value(QStringLiteral("Name")).toString(), "");
    EXPECT_FALSE(store->HasPassword(d.SelectedUserID()));
    EXPECT_TRUE(recorder->messages.empty());
}

} // namespace
