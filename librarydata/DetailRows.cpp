/*
 * Fetches a master row's detail rows from a remote provider into one dataset, once per id, and
 * forgets the fetched ids when the dataset closes.
 */
#include "DetailRows.h"

#include "AwayFromGui.h"

using namespace tw;

TDetailRows::TDetailRows(TClientDataSet &dataSet, TColorLibConnection &connection, QString provider, QString parameter)
    : m_dataSet(dataSet)
    , m_connection(connection)
    , m_provider(std::move(provider))
    , m_parameter(std::move(parameter))
{
    // Closing drops the rows, so the fetched ids must go too, or Fetch would skip ids whose rows
    // are gone.
    QObject::connect(&m_dataSet, &TClientDataSet::closed, [this] { m_fetched.clear(); });
}

void TDetailRows::Fetch(qint64 id)
{
    if (!m_dataSet.Active())
        m_dataSet.CreateDataSet();
    if (m_fetched.contains(id))
        return;
    TRemoteProvider provider(m_connection, m_provider);
    provider.prepareRead();
    const QVariantMap params{{m_parameter, id}};
    m_dataSet.AppendData(
        [&](TPacketSink &sink) {
            bool eof = false;
            provider.readRecords(params, -1, true, eof, sink);
        },
        runHoldingInput);
    // An id that AppendData left the dataset closed on is not marked, so the next Fetch reopens
    // the dataset and asks again.
    if (m_dataSet.Active())
        m_fetched.insert(id);
}
