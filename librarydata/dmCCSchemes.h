#pragma once

#include "ClientDataSet.h"
#include "ColorLibConnection.h"
#include "DetailRows.h"

#include <QObject>

#include <functional>

// The colour charts of the local colour database for the industry palette: industries,
// the companies of an industry, the products of a company and the colours of a
// product. Companies and products are fetched for each master row when first needed
// and kept until the industries reopen.
class TdmCCSchemes : public QObject
{
    Q_OBJECT

public:
    explicit TdmCCSchemes(tw::TColorLibConnection &connection, QObject *owner = nullptr);
    ~TdmCCSchemes() override;

    tw::TClientDataSet cdsIndustries1;
    tw::TClientDataSet cdsCompanies1;
    tw::TClientDataSet cdsProducts;
    tw::TClientDataSet cdsColors;

    // Opens or closes the industries; closing a master closes its details.
    void SetChartsActive(bool active);
    // Reopens the industries from the service (the details close with them).
    void RefreshCharts();
    // The companies of the current industry and the products of the current company,
    // fetched once each.
    void OpenCompanies();
    void OpenProducts();
    // The colours of a product line; nothing when they are already open.
    void OpenColors(qint64 lineId);

    tw::TColorLibConnection &connection() const noexcept { return m_connection; }

    // Shows the colour-chart download wizard for this module (through `updateDialog`,
    // which the window owning the module sets) and answers its modal result.
    int ShowUpdateDialog();
    std::function<int(TdmCCSchemes &)> updateDialog;

private:
    tw::TColorLibConnection &m_connection;
    TDetailRows m_companies;
    TDetailRows m_products;
};
