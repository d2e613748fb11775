#pragma once

#include "ClientDataSet.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTableView;
class TdmUserColors;

namespace tw {
class TClientDataSetModel;
}

// "Manage Users": the users of the My Colors store on a clone of the caller's list,
// showing only those not deleted. OK logs the selected user in; the caller then reads
// SelectedUserID() and FAutoLogin.
class TManageUsersDlg : public QDialog
{
    Q_OBJECT

public:
    TManageUsersDlg(QWidget *owner, int &userId, tw::TClientDataSet &users, TdmUserColors &store);
    ~TManageUsersDlg() override;

    tw::TClientDataSet cdsUsers;
    bool FAutoLogin = false;

    QTableView *grdUsers = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

    static constexpr int helpContext = 2026;

    // -1 when the list is empty.
    int SelectedUserID() const;

    // Shows a dialog of this one modally and answers its modal result; tests fill
    // and answer it instead.
    std::function<int(QDialog &)> execDialog = [](QDialog &d) { return d.exec(); };

    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOKClick();

private:
    // Asks for the current user's password when it has one; false when cancelled.
    // A wrong password raises message 1038. `typed` receives what was typed.
    bool askPassword(bool showAutoLogin, bool &autoLogin, QString &typed);
    void updateButtons();

    int &m_userId;
    TdmUserColors &m_store;
    tw::TClientDataSetModel *m_model = nullptr;
};
