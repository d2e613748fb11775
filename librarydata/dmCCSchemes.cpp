/*
 * Sets up four chained client datasets for the industry palette: industries, their companies, the
 * products of a company and the colours of a product line. Industries and colours are read from
 * remote providers on the shared colour-library connection. Companies and products are filled
 * through `m_companies` and `m_products`, keyed by the current master row. The closed signals are
 * chained, so closing the industries empties every level below them. The industries must be open
 * before OpenCompanies or OpenProducts, which otherwise do nothing.
 */
#include "dmCCSchemes.h"

#include "AwayFromGui.h"
#include "ColorChartFields.h"
#include "Exception.h"

using namespace tw;

namespace {

const QString kCategoryID = QStringLiteral("CategoryID");
const QString kCompanyID = QStringLiteral("CompanyID");
const QString kLineID = QStringLiteral("LineID");

} // namespace

TdmCCSchemes::TdmCCSchemes(TColorLibConnection &connection, QObject *owner)
    : QObject(owner)
    , m_connection(connection)
    , m_companies(cdsCompanies1, connection, QStringLiteral("pvCompanies"), kCategoryID)
    , m_products(cdsProducts, connection, QStringLiteral("pvProducts"), kCompanyID)
{
    cdsIndustries1.addField({kCategoryID, TFieldType::Integer, 0, true});
    cdsIndustries1.addField({QStringLiteral("Category"), TFieldType::Text, 50});
    cdsIndustries1.setIndexFieldNames(QStringLiteral("Category"));
    cdsIndustries1.setProvider(std::make_shared<TRemoteProvider>(connection, QStringLiteral("pvCategories")));

    cdsCompanies1.addField({kCompanyID, TFieldType::Integer, 0, true});
    cdsCompanies1.addField({QStringLiteral("CompanyName"), TFieldType::Text, 255});
    cdsCompanies1.addField({QStringLiteral("Phone"), TFieldType::Text, 50});
    cdsCompanies1.addField({QStringLiteral("URL"), TFieldType::Text, 255});
    cdsCompanies1.addField({kCategoryID, TFieldType::Integer});
    cdsCompanies1.setIndexFieldNames(kCategoryID);
    // Companies are indexed on CategoryID, the same field that links them to the current industry
    // row.
    cdsCompanies1.setMasterLink(&cdsIndustries1, kCategoryID, kCategoryID);

    cdsProducts.addField({QStringLiteral("ProductID"), TFieldType::Integer, 0, true});
    cdsProducts.addField({kCompanyID, TFieldType::Integer});
    cdsProducts.addField({QStringLiteral("ProductName"), TFieldType::Text, 100});
    cdsProducts.addField({kLineID, TFieldType::Integer});
    cdsProducts.setIndexFieldNames(kCompanyID);
    cdsProducts.setMasterLink(&cdsCompanies1, kCompanyID, kCompanyID);

    cdsColors.addField({QStringLiteral("ColorID"), TFieldType::Integer, 0, true});
    cdsColors.addField({kLineID, TFieldType::Integer});
    cdsColors.addField({QStringLiteral("HexValue"), TFieldType::Text, 10});
    cdsColors.addField({QStringLiteral("QOR"), TFieldType::Text, 50});
    cdsColors.addField({QStringLiteral("ColorName"), TFieldType::Text, 50});
    cdsColors.addField({QStringLiteral("SortID"), TFieldType::Text, 50});
    cdsColors.addField({QStringLiteral("Rating"), TFieldType::Integer});
    cdsColors.addField({QStringLiteral("GamutWarning"), TFieldType::Boolean});
    cdsColors.addCalculatedField(QStringLiteral("lclRating"), TFieldType::Integer);
    cdsColors.addCalculatedField(QStringLiteral("TColor"), TFieldType::Integer);
    cdsColors.addCalculatedField(QStringLiteral("IsInGammut"), TFieldType::Integer);
    // lclRating is always written. TColor and IsInGammut are written only when ColorChartFields
    // yields a value, so a colour without one leaves them unset.
    cdsColors.setOnCalcFields([](TCalcRecord &record) {
        const TColorChartFields fields = ColorChartFields(record.value(QStringLiteral("Rating")),
                                                          record.value(QStringLiteral("QOR")).toString());
        record.setValue(QStringLiteral("lclRating"), fields.lclRating);
        if (fields.color)
            record.setValue(QStringLiteral("TColor"), fields.color->value());
        if (fields.isInGamut)
            record.setValue(QStringLiteral("IsInGammut"), *fields.isInGamut);
    });
    // Three keys: rows with equal SortID fall back to ColorID, then ColorName.
    cdsColors.setIndexFieldNames(QStringLiteral("SortID;ColorID;ColorName"));
    cdsColors.setProvider(std::make_shared<TRemoteProvider>(connection, QStringLiteral("pvColors")));

    // Closing a master closes its detail.
    connect(&cdsIndustries1, &TClientDataSet::closed, &cdsCompanies1, &TClientDataSet::Close);
    // With the existing connection on industries, one Close on the industries closes companies,
    // products and colours in that order.
    connect(&cdsCompanies1, &TClientDataSet::closed, &cdsProducts, &TClientDataSet::Close);
    connect(&cdsProducts, &TClientDataSet::closed, &cdsColors, &TClientDataSet::Close);
}

TdmCCSchemes::~TdmCCSchemes()
{
    // Closing the industries also closes every detail through the chained signals.
    SetChartsActive(false);
}

void TdmCCSchemes::SetChartsActive(bool active)
{
    if (active)
        cdsIndustries1.Open(runHoldingInput);
    else
        cdsIndustries1.Close();
}

void TdmCCSchemes::RefreshCharts()
{
    // The Close comes first so that Open reads again from the provider instead of finding the set
    // already active; the details close along the way.
    cdsIndustries1.Close();
    cdsIndustries1.Open(runHoldingInput);
}

void TdmCCSchemes::OpenCompanies()
{
    // With no open or empty industries there is no key to fetch by, so nothing is fetched and
    // nothing is thrown.
    if (!cdsIndustries1.Active() || cdsIndustries1.IsEmpty())
        return;
    m_companies.Fetch(cdsIndustries1.value(kCategoryID).toLongLong());
}

void TdmCCSchemes::OpenProducts()
{
    if (!cdsCompanies1.Active() || cdsCompanies1.IsEmpty())
        return;
    // The key is taken from the current company row, so the caller moves the company cursor first.
    m_products.Fetch(cdsCompanies1.value(kCompanyID).toLongLong());
}

void TdmCCSchemes::OpenColors(qint64 lineId)
{
    // Opening the line that is already open does nothing. For example, OpenColors(7) twice queries
    // once, and OpenColors(8) afterwards closes, rebinds LineID and opens again.
    if (cdsColors.Active() && cdsColors.Params().value(kLineID).toLongLong() == lineId)
        return;
    cdsColors.Close();
    cdsColors.setParams({{kLineID, lineId}});
    cdsColors.Open(runHoldingInput);
}

int TdmCCSchemes::ShowUpdateDialog()
{
    // Without a wizard set by the owning window this throws rather than answering a modal result.
    if (!updateDialog)
        throw EInvalidOperation(QStringLiteral("The colour-chart download wizard is not available."));
    return updateDialog(*this);
}
