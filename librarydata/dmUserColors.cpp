/*
 * Keeps the My Colors users, their projects and the projects' colours in three client datasets
 * filled from one nested packet read through the service's pvUsers provider. Only cdsUsers has a
 * provider; cdsProjects and cdsUserColors are bound to its nested dataset fields, so every change
 * is sent by applying cdsUsers. Edits go through PostOrCancel or EditAndPost, so a failed step
 * never leaves a row half-edited. New ids and password checks are asked of the connection, not
 * read from the rows.
 */
#include "dmUserColors.h"

#include "AwayFromGui.h"
#include "ColorLibConnection.h"
#include "StringTable.h"
#include "WallClock.h"

#include <QDate>

using namespace tw;

namespace {

std::vector<TFieldDef> colourFields()
{
    // The nested shape is users, then qryProjects within each user, then qryUserColors within each
    // project.
    return {{QStringLiteral("ColorID"), TFieldType::Integer, 0, true},
            {QStringLiteral("ProjectID"), TFieldType::Integer},
            {QStringLiteral("Name"), TFieldType::Text, 50},
            {QStringLiteral("QOR"), TFieldType::Text, 15},
            {QStringLiteral("OriginalMaterialName"), TFieldType::Text, 30},
            {QStringLiteral("IndustryID"), TFieldType::Integer},
            {QStringLiteral("CreationDate"), TFieldType::DateTime},
            {QStringLiteral("ModifiedDate"), TFieldType::DateTime}};
}

std::vector<TFieldDef> projectFields()
{
    return {{QStringLiteral("ProjectID"), TFieldType::Integer, 0, true},
            {QStringLiteral("ParentID"), TFieldType::Integer},
            {QStringLiteral("UserID"), TFieldType::Integer},
            {QStringLiteral("Name"), TFieldType::Text, 50},
            {QStringLiteral("AllowGuestAccess"), TFieldType::Boolean},
            {QStringLiteral("Comments"), TFieldType::Memo},
            {QStringLiteral("Deleted"), TFieldType::Integer},
            {QStringLiteral("qryUserColors"), TFieldType::Dataset, 0, false, false, false, colourFields()}};
}

// No password column: the service keeps only a hash and never sends it.
std::vector<TFieldDef> userFields()
{
    return {{QStringLiteral("UserID"), TFieldType::Integer, 0, true},
            {QStringLiteral("Name"), TFieldType::Text, 50},
            {QStringLiteral("Email"), TFieldType::Text, 50},
            {QStringLiteral("Deleted"), TFieldType::Integer},
            {QStringLiteral("qryProjects"), TFieldType::Dataset, 0, false, false, false, projectFields()}};
}

// Null and 0 are "not deleted", anything else is, as the service's cleanup reads it.
bool isDeleted(const QVariant &v)
{
    return v.isValid() && !v.isNull() && v.toLongLong() != 0;
}

} // namespace

TdmUserColors::TdmUserColors(TColorLibConnection &connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
{
    for (TFieldDef &f : userFields())
        cdsUsers.addField(std::move(f));
    // Only the top dataset reads and applies through the service; the other two take their rows
    // from the fields they are bound to below.
    cdsUsers.setProvider(std::make_shared<TRemoteProvider>(connection, QStringLiteral("pvUsers")));
    cdsProjects.setIndexFieldNames(QStringLiteral("Name"));
    cdsProjects.setDataSetField(&cdsUsers, QStringLiteral("qryProjects"));
    cdsUserColors.setDataSetField(&cdsProjects, QStringLiteral("qryUserColors"));
    // One handler serves all three datasets, so any reconcile error reaches the same
    // reconcileDialog.
    const auto handler = [this](TClientDataSet &ds, const TReconcileError &e) { return AllReconcileError(ds, e); };
    cdsUsers.setOnReconcileError(handler);
    cdsProjects.setOnReconcileError(handler);
    cdsUserColors.setOnReconcileError(handler);
}

TdmUserColors::~TdmUserColors() = default;

void TdmUserColors::OpenUsers()
{
    cdsUsers.Open(runHoldingInput);
}

void TdmUserColors::PostOrCancel(TClientDataSet &dataSet)
{
    try {
        dataSet.Post();
    } catch (...) {
        // Cancel takes the dataset out of edit or insert before the error goes up, so the next
        // Edit or Append does not meet a pending row.
        dataSet.Cancel();
        throw;
    }
}

void TdmUserColors::EditAndPost(TClientDataSet &dataSet, const QString &field, const QVariant &value)
{
    dataSet.Edit();
    try {
        dataSet.setValue(field, value);
    } catch (...) {
        dataSet.Cancel();
        throw;
    }
    PostOrCancel(dataSet);
}

TReconcileAction TdmUserColors::AllReconcileError(TClientDataSet &dataSet, const TReconcileError &error)
{
    return reconcileDialog ? reconcileDialog(dataSet, error) : TReconcileAction::Skip;
}

// `colorId` is in and out: -1 is replaced by the service's id, so the caller learns which id the
// row was given.
void TdmUserColors::AddUserColor(const QString &name, const QString &code, int &colorId, const QString &materialName)
{
    // A failed request raises: no row goes out without its id.
    if (colorId == -1)
        colorId = m_connection.GetNextUserColorID();
    cdsUserColors.Append();
    try {
        cdsUserColors.setValue(QStringLiteral("ColorID"), colorId);
        // The colour goes under whichever project row is current in cdsProjects.
        cdsUserColors.setValue(QStringLiteral("ProjectID"), cdsProjects.value(QStringLiteral("ProjectID")));
        cdsUserColors.setValue(QStringLiteral("Name"), name);
        cdsUserColors.setValue(QStringLiteral("QOR"), code);
        cdsUserColors.setValue(QStringLiteral("IndustryID"), 0);
        cdsUserColors.setValue(QStringLiteral("OriginalMaterialName"), materialName);
        // The start of today's date (local midnight), not the current time; ModifiedDate is left
        // unset.
        cdsUserColors.setValue(QStringLiteral("CreationDate"), QDate::currentDate().startOfDay());
        cdsUserColors.Post();
    } catch (...) {
        // Any failed setValue or Post drops the appended row, so no colour without all its values
        // is left in the dataset.
        cdsUserColors.Cancel();
        throw;
    }
}

void TdmUserColors::flagProject(int projectId, bool withChildren, QList<int> &flagged)
{
    // A project already in `flagged` is skipped; it is added before its children are looked for,
    // so a ParentID cycle comes back to it and stops.
    if (flagged.contains(projectId))
        return;
    flagged << projectId;
    if (withChildren) {
        const int parentField = cdsProjects.fieldIndex(QStringLiteral("ParentID"));
        const int idField = cdsProjects.fieldIndex(QStringLiteral("ProjectID"));
        const int deletedField = cdsProjects.fieldIndex(QStringLiteral("Deleted"));
        // Descendants are flagged before the project itself. For 1 → 2 → 3 the order is 3, 2, 1;
        // for a cycle where 1 and 2 are each other's parent, flagProject(1) flags 2 and then 1.
        while (true) {
            int child = -1;
            // The scan starts over after each child, because the recursion moves the cursor with
            // Locate and changes rows; a child already flagged or deleted is passed over, so the
            // loop ends.
            for (int r = 0; r < cdsProjects.RecordCount() && child < 0; ++r) {
                const int id = cdsProjects.valueAt(r, idField).toInt();
                if (cdsProjects.valueAt(r, parentField).toLongLong() == projectId
                    && !isDeleted(cdsProjects.valueAt(r, deletedField)) && !flagged.contains(id))
                    child = id;
            }
            if (child < 0)
                break;
            flagProject(child, true, flagged);
        }
    }
    // A project missing from cdsProjects stays in `flagged` but gets no flag and no apply.
    if (!cdsProjects.Locate(QStringLiteral("ProjectID"), projectId))
        return;
    EditAndPost(cdsProjects, QStringLiteral("Deleted"), 1);
    // Each flag is applied through the top dataset right away, so one that fails to apply does not
    // hold back those already sent.
    cdsUsers.ApplyUpdates(maxErrors);
}

void TdmUserColors::DeleteProject(int projectId, bool withChildren)
{
    QList<int> flagged;
    flagProject(projectId, withChildren, flagged);
}

int TdmUserColors::AddUser(TClientDataSet &users, const QString &name, const QString &email, const QString &password)
{
    // The id is asked for first: if the request raises, no row has been appended yet.
    const int id = m_connection.GetNextUserID();
    users.Append();
    try {
        users.setValue(QStringLiteral("UserID"), id);
        users.setValue(QStringLiteral("Name"), name);
        users.setValue(QStringLiteral("Email"), email);
        users.setValue(QStringLiteral("Deleted"), 0);
    } catch (...) {
        users.Cancel();
        throw;
    }
    // The row is applied before the password is set, and an empty password skips the call.
    PostOrCancel(users);
    users.ApplyUpdates(maxErrors);
    if (!password.isEmpty())
        SetUserPassword(id, password);
    return id;
}

void TdmUserColors::EditUser(TClientDataSet &users, const QString &name, const QString &email, const QString &password)
{
    // The id is read before editing, so the password call below uses the row's current user.
    const int id = users.value(QStringLiteral("UserID")).toInt();
    users.Edit();
    try {
        users.setValue(QStringLiteral("Name"), name);
        users.setValue(QStringLiteral("Email"), email);
    } catch (...) {
        users.Cancel();
        throw;
    }
    PostOrCancel(users);
    users.ApplyUpdates(maxErrors);
    // Unlike AddUser, the password is passed on even when empty.
    SetUserPassword(id, password);
}

void TdmUserColors::DeleteUser(TClientDataSet &users, int &currentUserId)
{
    const int id = users.value(QStringLiteral("UserID")).toInt();
    EditAndPost(users, QStringLiteral("Deleted"), 1);
    // The caller's id is cleared before applying, so it is already -1 if ApplyUpdates then raises.
    if (id == currentUserId)
        currentUserId = -1;
    users.ApplyUpdates(maxErrors);
}

bool TdmUserColors::HasPassword(int userId)
{
    // A user whose password the empty string matches counts as having none.
    return !m_connection.VerifyUserPassword(userId, QString());
}

bool TdmUserColors::VerifyUserPassword(int userId, const QString &password)
{
    return m_connection.VerifyUserPassword(userId, password);
}

void TdmUserColors::CheckPassword(int userId, const QString &password)
{
    if (!m_connection.VerifyUserPassword(userId, password))
        throw Exception(LoadStr(1038));
}

void TdmUserColors::SetUserPassword(int userId, const QString &password)
{
    m_connection.SetUserPassword(userId, password);
}
