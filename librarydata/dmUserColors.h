#pragma once

#include "ClientDataSet.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tw {
class TColorLibConnection;
}

// The My Colors store: users, each with a tree of projects of colours, read and
// written through the service's pvUsers. Passwords never reach this module's rows:
// the service keeps them and answers whether a typed one matches.
class TdmUserColors : public QObject
{
    Q_OBJECT

public:
    explicit TdmUserColors(tw::TColorLibConnection &connection, QObject *parent = nullptr);
    ~TdmUserColors() override;

    tw::TClientDataSet cdsUsers;
    tw::TClientDataSet cdsProjects;
    tw::TClientDataSet cdsUserColors;

    static constexpr int maxErrors = 25;

    // Posts the row being edited or inserted; a failing post cancels it and raises again.
    // Opens the users with all they hold, read away from the GUI thread (what the user
    // does meanwhile comes once they are shown); nothing when open.
    void OpenUsers();
    static void PostOrCancel(tw::TClientDataSet &dataSet);
    // Edits the current row's field and posts it the same way.
    static void EditAndPost(tw::TClientDataSet &dataSet, const QString &field, const QVariant &value);

    // Appends a colour to the current project; asks the service for an id when
    // `colorId` is -1. Does not apply the change.
    void AddUserColor(const QString &name, const QString &code, int &colorId, const QString &materialName);
    // Flags the project (and, when asked, every descendant first) as deleted and
    // applies each flag. A ParentID cycle ends: each project is flagged once.
    void DeleteProject(int projectId, bool withChildren);
    // The reconcile handler of all three datasets; forwards to `reconcileDialog`
    // (Skip when none is set).
    tw::TReconcileAction AllReconcileError(tw::TClientDataSet &dataSet, const tw::TReconcileError &error);
    std::function<tw::TReconcileAction(tw::TClientDataSet &, const tw::TReconcileError &)> reconcileDialog;

    // Users, on `users` (the caller's dataset or a clone of it), applying at once.
    // A new user's password (empty for none) is set once its row was applied.
    int AddUser(tw::TClientDataSet &users, const QString &name, const QString &email, const QString &password);
    void EditUser(tw::TClientDataSet &users, const QString &name, const QString &email, const QString &password);
    // Flags the current user as deleted; the caller's current user id becomes -1
    // when it was that user.
    void DeleteUser(tw::TClientDataSet &users, int &currentUserId);

    bool HasPassword(int userId);
    bool VerifyUserPassword(int userId, const QString &password);
    // Raises message 1038 when `password` is not the user's.
    void CheckPassword(int userId, const QString &password);
    void SetUserPassword(int userId, const QString &password);

private:
    void flagProject(int projectId, bool withChildren, QList<int> &flagged);

    tw::TColorLibConnection &m_connection;
};
