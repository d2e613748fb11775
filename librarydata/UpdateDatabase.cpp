#include "UpdateDatabase.h"

#include "StringTable.h"
#include "UpdateConnection.h"
#include "dmMain.h"

#include <QtGlobal>

namespace tw {

std::optional<QString> ConnectUpdateDatabase(TdmMain &module)
{
    try {
        module.openUpdateConnection();
        return std::nullopt;
    } catch (const EAbort &) {
        throw;
    } catch (const EDbMainOpen &e) {
        // The user is pointed at the help on the internet connection, told what the
        // database answered (a wrong password, a missing database, no SSL) and where
        // the settings are.
        return e.message();
    } catch (const Exception &e) {
        return e.message();
    }
}

TRemoteRows RunUpdateQuery(TdmMain &module, const QString &sql, const QVariantMap &params)
{
    TUpdateConnection *connection = module.updateConnection();
    if (!connection)
        throw Exception(QStringLiteral("The remote update database is not connected."));
    return connection->Run(sql, params);
}

} // namespace tw
