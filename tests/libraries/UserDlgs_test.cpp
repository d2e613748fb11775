/*
 * Tests for the user dialogs and two library dialogs. It checks the user dialogs' captions, their
 * label buddies and the password confirmation. It checks that the reconcile dialog maps each
 * button to an action, and how the materials download dialog ends when its bus cannot be reached.
 * Messages and their types are read back from the user-interface recorder instead of being shown.
 */
#include "DownloadMaterialsDlg.h"
#include "EditUserDlg.h"
#include "LoginDlg.h"
#include "ReconcileErrorDlg.h"
#include "StringTable.h"
#include "UserInterfaceRecorder.h"
#include "dmMain.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tw;

namespace {

// Scans every label in the field's top-level window for one whose buddy is the field, and returns
// that label's raw text, mnemonic ampersand included. It returns an empty string when no label is
// a buddy of the field; if several are, the first one found wins.
QString labelFor(QWidget *field)
{
    for (QLabel *label : field->window()->findChildren<QLabel *>())
        if (label->buddy() == field)
            return label->text();
    return {};
}

} // namespace

TEST(UserDlgs, FormsCarryTheirCaptionsLabelsAndNames)
{
    TNewUserDlg newUser;
    EXPECT_EQ(newUser.windowTitle(), "New User");
    EXPECT_EQ(newUser.helpContext(), 2025);
    EXPECT_EQ(newUser.grpDetails->title(), "Details ");
    EXPECT_EQ(labelFor(newUser.edtUsername), "&User Name:");
    EXPECT_EQ(labelFor(newUser.edtEmail), "&E-mail:");
    EXPECT_EQ(labelFor(newUser.edtPassword), "&Password:");
    EXPECT_EQ(newUser.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(newUser.btnHelp->text(), "&Help");

    TEditUserDlg editUser;
    EXPECT_EQ(editUser.windowTitle(), "Edit User");
    EXPECT_EQ(editUser.helpContext(), 2027);
    EXPECT_EQ(labelFor(editUser.edtNewPassword), "&Confirm Password:");
    // The object name is checked too, so lookups by name reach the same field.
    EXPECT_EQ(editUser.findChild<QLineEdit *>("edtNewPassword"), editUser.edtNewPassword);

    TLoginDlg login;
    EXPECT_EQ(login.windowTitle(), "Login");
    EXPECT_FALSE(login.edtUsername->isEnabled());
    EXPECT_EQ(labelFor(login.edtPassword), "Password:");
    EXPECT_EQ(login.chkAutoLogin->text(), "Auto login");
}

TEST(UserDlgs, EditUserKeepsTheDialogOpenUntilTheConfirmationMatches)
{
    test::ScopedUserInterfaceRecorder recorder;
    TEditUserDlg dialog;
    dialog.edtPassword->setText("Secret");
    dialog.edtNewPassword->setText("secret");
    dialog.show();
    // The two passwords differ only in case. The click is refused: the dialog stays visible, the
    // result stays Rejected, and exactly one message is recorded.
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].text, "Invalid password.\n NOTE: the password you provide is case sensitive.");
    // Once the confirmation matches exactly, the same button accepts the dialog and hides it.
    dialog.edtNewPassword->setText("Secret");
    dialog.btnOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(UserDlgs, TheReconcileDialogAnswersTheButtonChosen)
{
    // The row id is a 64-bit integer. The markup in the message must reach the label unchanged.
    const TReconcileError error{"qryProjects", QVariant(qint64(11)), "<b>refused</b>"};
    const QList<std::pair<const char *, TReconcileAction>> cases = {
        {"Skip", TReconcileAction::Skip}, {"Retry", TReconcileAction::Retry}, {"Cancel", TReconcileAction::Cancel}};
    for (const auto &[button, expected] : cases) {
        TReconcileErrorDlg dialog(error);
        // The row label is the table name and the id, joined by one space.
        EXPECT_EQ(dialog.lblRow->text(), "qryProjects 11");
        EXPECT_EQ(dialog.lblMessage->text(), "<b>refused</b>");
        // Plain text format makes the markup appear literally instead of being rendered.
        EXPECT_EQ(dialog.lblMessage->textFormat(), Qt::PlainText);
        QPushButton *b = button == QLatin1String("Skip") ? dialog.btnSkip
            : button == QLatin1String("Retry")           ? dialog.btnRetry
                                                         : dialog.btnCancel;
        // A zero-delay timer fires only once exec has started its loop, so the click ends that
        // modal loop and exec returns.
        QTimer::singleShot(0, b, &QPushButton::click);
        dialog.exec();
        EXPECT_EQ(dialog.action(), expected) << button;
    }
}

TEST(DownloadMaterialsDlg, AFailedDownloadShowsWhyAndEndsWithCancel)
{
    test::ScopedUserInterfaceRecorder recorder;
    // A fresh temporary folder, with a trailing slash added, is the module's data path.
    QTemporaryDir dir;
    // A bus that cannot be reached: the service cannot give the remote settings.
    TdmMain module(dir.path() + QLatin1Char('/'), nullptr,
                   QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nobus")));
    TDownloadMaterialsDlg dialog(module);
    EXPECT_EQ(dialog.windowTitle(), "Downloading materials");
    EXPECT_EQ(dialog.lblInfo->text(), "This operation may take a few minutes. Please wait...");
    // At the start, neither Cancel nor the window frame lets the user end the dialog.
    EXPECT_FALSE(dialog.btnCancel->isEnabled());
    EXPECT_EQ(dialog.ProgressBar1->maximum(), 2);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // The failure ends the dialog as Rejected and leaves the industries data set closed.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(module.cdsIndustries.Active());
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].type, TMsgDlgType::mtError);
    // The service's reason, not a claim that the settings are missing.
    EXPECT_NE(recorder->messages[0].text, TdmMain::SettingsMissingText());
    EXPECT_TRUE(recorder->messages[0].text.startsWith(
        LoadStr(1095) + "\n\nThe colour-library service did not give the update database's settings: "))
        << recorder->messages[0].text.toStdString();
    // The strict size check proves that some reason text follows the fixed prefix.
    EXPECT_GT(recorder->messages[0].text.size(),
              (LoadStr(1095) + "\n\nThe colour-library service did not give the update database's settings: ").size());
    // Nothing to save: the cache is not written.
    module.SetIndustriesCacheFile();
    // A closed data set refuses to save and throws, so no cache file appears in the folder.
    EXPECT_THROW(module.cdsIndustries.SaveToFile(), EClientDataSetError);
    EXPECT_FALSE(QFile::exists(dir.filePath("Industries.cds")));
}
