#include "DetailRows.h"

using namespace tw;

TDetailRows::TDetailRows(TClientDataSet &dataSet, TColorLibConnection &connection, QString provider, QString parameter)
    : m_dataSet(dataSet)
    , m_connection(connection)
    , m_provider(std::move(provider))
    , m_parameter(std::move(parameter))
{
    QObject::connect(&m_dataSet, &TClientDataSet::closed, [this] { m_fetched.clear(); });
}

void TDetailRows::Fetch(qint64 id)
{
    if (!m_dataSet.Active())
        m_dataSet.CreateDataSet();
    if (m_fetched.contains(id))
        return;
    bool eof = false;
    const TDataPacket packet = m_connection.GetRecords(m_provider, {{m_parameter, id}}, -1, eof);
    m_dataSet.AppendData(packet);
    m_fetched.insert(id);
}
