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
        // The user is pointed at the help on the internet connection; the reason
        // goes to the log.
        qWarning("The remote update database could not be opened: %s", qUtf8Printable(e.message()));
        return LoadStr(1095);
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
