#pragma once

#include "ClientDataSet.h"
#include "ColorLibConnection.h"

#include <QSet>
#include <QString>

// The rows of a service provider that takes one master id as its parameter, fetched
// into a dataset for each master row when first needed and kept until the dataset
// closes.
class TDetailRows
{
public:
    TDetailRows(tw::TClientDataSet &dataSet, tw::TColorLibConnection &connection, QString provider, QString parameter);

    // Opens the dataset empty when closed, then adds the rows of `id` unless they came before.
    void Fetch(qint64 id);
    bool Fetched(qint64 id) const { return m_fetched.contains(id); }

private:
    tw::TClientDataSet &m_dataSet;
    tw::TColorLibConnection &m_connection;
    QString m_provider;
    QString m_parameter;
    QSet<qint64> m_fetched;
};
