/*
 * Lets the user choose, add, edit and delete users through a grid over a filtered clone of the
 * caller's users dataset. The grid shows only the Name column, and the clone's current row is the
 * user every button acts on. Changes go through the TdmUserColors store. Button states follow the
 * clone's resets, insertions and removals. OK asks for the chosen user's password and the
 * auto-login choice before accepting.
 */
#include "ManageUsersDlg.h"

#include "ClientDataSetModel.h"
#include "EditUserDlg.h"
#include "Exception.h"
#include "Help.h"
#include "LoginDlg.h"
#include "MessageDlg.h"
#include "StringTable.h"
#include "dmUserColors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace tw;

namespace {
const QString kUserID = QStringLiteral("UserID");
const QString kName = QStringLiteral("Name");
} // namespace

TManageUsersDlg::TManageUsersDlg(QWidget *owner, int &userId, TClientDataSet &users, TdmUserColors &store)
    : QDialog(owner)
    , m_userId(userId)
    , m_store(store)
{
    setWindowTitle(QStringLiteral("Manage Users"));

    cdsUsers.CloneCursor(users);
    // Rows whose Deleted field is not 0 are filtered out, so they never show in the grid.
    cdsUsers.setFilter([](const TRecordView &r) { return r.value(QStringLiteral("Deleted")).toInt() == 0; });
    cdsUsers.setFiltered(true);

    grdUsers = new QTableView(this);
    grdUsers->setObjectName(QStringLiteral("grdUsers"));
    m_model = new TClientDataSetModel(&cdsUsers, this);
    grdUsers->setModel(m_model);
    m_model->setSelectionModel(grdUsers->selectionModel());
    // Hides every column but Name. If columnOf answers -1, every column is hidden.
    for (int c = 0; c < m_model->columnCount(); ++c)
        grdUsers->setColumnHidden(c, c != m_model->columnOf(kName));
    grdUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    grdUsers->setAlternatingRowColors(true);
    grdUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUsers->verticalHeader()->hide();
    grdUsers->horizontalHeader()->setStretchLastSection(true);
    if (m_model->columnOf(kName) >= 0)
        grdUsers->setColumnWidth(m_model->columnOf(kName), 49 * fontMetrics().averageCharWidth());

    btnNew = new QPushButton(QStringLiteral("&New User..."), this);
    btnEdit = new QPushButton(QStringLiteral("&Edit..."), this);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    connect(btnNew, &QPushButton::clicked, this, [this] { guarded([this] { btnNewClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { guarded([this] { btnEditClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { guarded([this] { btnDeleteClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { guarded([] { ShowHelpContext(helpContext); }); });
    connect(&cdsUsers, &TClientDataSet::reset, this, &TManageUsersDlg::updateButtons);
    connect(&cdsUsers, &TClientDataSet::rowsInserted, this, &TManageUsersDlg::updateButtons);
    connect(&cdsUsers, &TClientDataSet::rowsRemoved, this, &TManageUsersDlg::updateButtons);

    auto *side = new QVBoxLayout;
    side->addWidget(btnNew);
    side->addWidget(btnEdit);
    side->addWidget(btnDelete);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(grdUsers);
    top->addLayout(side);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // Runs once for the initial state, because the connected signals fire only on later changes.
    updateButtons();
}

TManageUsersDlg::~TManageUsersDlg() = default;

int TManageUsersDlg::SelectedUserID() const
{
    // -1 stands for no user: a closed dataset or one with no visible rows. The handlers below test
    // for < 0.
    return cdsUsers.Active() && !cdsUsers.IsEmpty() ? cdsUsers.value(kUserID).toInt() : -1;
}

void TManageUsersDlg::updateButtons()
{
    const bool open = cdsUsers.Active();
    const bool rows = open && !cdsUsers.IsEmpty();
    btnNew->setEnabled(open);
    btnEdit->setEnabled(rows);
    btnDelete->setEnabled(rows);
    // OK needs a row, because accepting picks a user.
    btnOK->setEnabled(rows);
}

bool TManageUsersDlg::askPassword(bool showAutoLogin, bool &autoLogin, QString &typed)
{
    // The id is read before the login dialog runs, so the password is checked for the user
    // selected at that moment.
    const int id = SelectedUserID();
    TLoginDlg login(this);
    login.edtUsername->setText(cdsUsers.value(kName).toString());
    // The auto-login box is shown only on the OK path; editing and deleting pass false.
    login.chkAutoLogin->setVisible(showAutoLogin);
    login.chkAutoLogin->setChecked(autoLogin);
    if (execDialog(login) != QDialog::Accepted)
        return false;
    typed = login.edtPassword->text();
    // `typed` is set before the check, but autoLogin is written only after CheckPassword returns,
    // so a check that throws leaves the caller's flag as it was.
    m_store.CheckPassword(id, typed);
    autoLogin = login.chkAutoLogin->isChecked();
    return true;
}

void TManageUsersDlg::btnNewClick()
{
    if (!cdsUsers.Active())
        return;
    TNewUserDlg dialog(this);
    if (execDialog(dialog) != QDialog::Accepted)
        return;
    // The new row reaches the clone, and its rowsInserted signal refreshes the buttons.
    m_store.AddUser(cdsUsers, dialog.edtUsername->text(), dialog.edtEmail->text(), dialog.edtPassword->text());
}

void TManageUsersDlg::btnEditClick()
{
    if (SelectedUserID() < 0)
        return;
    // The service keeps passwords; the one just proven stands for the stored one.
    QString password;
    // For a user without a password, the edit dialog opens with an empty password field.
    if (m_store.HasPassword(SelectedUserID())) {
        bool unused = false;
        if (!askPassword(false, unused, password))
            return;
    }
    TEditUserDlg dialog(this);
    dialog.edtUsername->setText(cdsUsers.value(kName).toString());
    dialog.edtEmail->setText(cdsUsers.value(QStringLiteral("Email")).toString());
    dialog.edtPassword->setText(password);
    if (execDialog(dialog) != QDialog::Accepted)
        return;
    // The edit dialog's own OK requires the confirmation to match, so the password stored here was
    // typed twice.
    m_store.EditUser(cdsUsers, dialog.edtUsername->text(), dialog.edtEmail->text(), dialog.edtPassword->text());
}

void TManageUsersDlg::btnDeleteClick()
{
    if (SelectedUserID() < 0)
        return;
    // Every "%s '%s'" in message 1036 becomes, for example, "user 'Ann'" for the user Ann.
    const QString text = LoadStr(1036).replace(QStringLiteral("%s '%s'"),
                                               QStringLiteral("user '%1'").arg(cdsUsers.value(kName).toString()));
    if (ShowMessageDlg(text, TMsgDlgType::mtWarning, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo) != mrYes)
        return;
    // The warning comes before the password prompt, so answering No never asks for a password.
    if (m_store.HasPassword(SelectedUserID())) {
        bool unused = false;
        QString typed;
        if (!askPassword(false, unused, typed))
            return;
    }
    m_store.DeleteUser(cdsUsers, m_userId);
}

void TManageUsersDlg::btnOKClick()
{
    if (SelectedUserID() < 0)
        return;
    // Starting from FAutoLogin shows the last choice in the box. A cancelled prompt leaves
    // FAutoLogin unchanged.
    bool autoLogin = FAutoLogin;
    QString typed;
    if (!askPassword(true, autoLogin, typed))
        return;
    FAutoLogin = autoLogin;
    // Reached only after askPassword returned true, which means CheckPassword returned for the
    // typed password.
    accept();
}
