#pragma once

#include "DataPacket.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tw {

// A query as a provider serves it. A detail query's statement names the parameter
// `linkField`, which takes the value of the master row's field of the same name;
// its rows travel inside the master row as a dataset field named after the query.
struct TQueryDef
{
    QString name;
    QString table; // the table behind it, for updates
    QString statement;
    QList<TPacketField> fields; // the columns, then one Dataset field per detail
    QString linkField;
    QList<TQueryDef> details;

    int columnCount() const { return int(fields.size() - details.size()); }
    const TQueryDef *detail(const QString &name) const;
};

struct TProviderDef
{
    QString name;
    TQueryDef root;
    bool updatable = false;
    QStringList parameters; // parameters the client must give
};

class TProviders
{
public:
    static const QList<TProviderDef> &all();
    static const TProviderDef *find(const QString &name);
    static QStringList names();

    static const QString searchColors;
    static const QString searchColorSchemeDetails;

    // The fixed joins of the two searches, to be followed by a condition.
    static QString searchColorsStatement(const QString &condition);
    static QString searchHarmonyColorsStatement(const QString &condition);
};

} // namespace tw
