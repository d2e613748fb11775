#pragma once

#include "ClientDataSet.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>

namespace tw {
class TColorLibConnection;
}

// The harmonies of the local colour database: industries, their companies, the
// harmonies of a company and the colours of a harmony, fetched as one nested packet.
// Harmonies flagged deleted never show.
class TdmHarmoniesSchemes : public QObject
{
    Q_OBJECT

public:
    explicit TdmHarmoniesSchemes(tw::TColorLibConnection &connection, QObject *owner = nullptr);
    ~TdmHarmoniesSchemes() override;

    tw::TClientDataSet cdsIndustries;
    tw::TClientDataSet cdsCompanies;
    tw::TClientDataSet cdsColorSchemes;
    tw::TClientDataSet cdsColorSchemeDetails;

    // Opens or closes the industries, and with them the nested datasets.
    void SetSchemesActive(bool active);

    tw::TColorLibConnection &connection() const noexcept { return m_connection; }

    // Whether a Deleted value hides its row: any non-zero value does, NULL does not.
    static bool IsDeleted(const QVariant &deleted);

    // Every harmony the local database shows, under any company or industry, by
    // SchemeID with its ModifiedDate (the latest where it shows more than once).
    // Opens the industries when they are closed.
    std::map<qint32, QDateTime> VisibleHarmonies();

    // Shows the harmony download wizard for this module (through `updateDialog`,
    // which the window owning the module sets) and answers its modal result.
    int ShowUpdateDialog();
    std::function<int(TdmHarmoniesSchemes &)> updateDialog;

private:
    tw::TColorLibConnection &m_connection;
};
