/*
 * Builds the harmony schemes from a single provider whose industry rows nest companies, whose
 * company rows nest schemes, whose scheme rows nest the colour details. The three lower datasets
 * read from those nested fields of their master, so only the industries are opened or closed
 * directly. Schemes flagged Deleted are filtered out, and each detail computes a colour from its
 * QOR code. VisibleHarmonies walks the raw nested packet itself and collects the scheme ids that
 * are not deleted, each with its newest modification date.
 */
#include "dmHarmoniesSchemes.h"

#include "AwayFromGui.h"
#include "ColorLibConnection.h"
#include "ColorManager.h"
#include "Exception.h"

using namespace tw;

namespace {

const QString kQOR = QStringLiteral("QOR");
const QString kTColor = QStringLiteral("TColor");
const QString kDeleted = QStringLiteral("Deleted");

// A Dataset-typed field that carries the field definitions of the level nested inside it.
TFieldDef nested(const QString &name, std::vector<TFieldDef> fields)
{
    return {name, TFieldType::Dataset, 0, false, false, false, std::move(fields)};
}

std::vector<TFieldDef> detailFields()
{
    return {{QStringLiteral("DetailID"), TFieldType::Integer, 0, true},
            {QStringLiteral("SchemeID"), TFieldType::Integer},
            {QStringLiteral("Downloadable"), TFieldType::Boolean},
            {QStringLiteral("SortOrder"), TFieldType::Integer},
            {QStringLiteral("HexValue"), TFieldType::Text, 10},
            {kQOR, TFieldType::Text, 50},
            {QStringLiteral("ColorName"), TFieldType::Text, 50},
            {QStringLiteral("ModifiedDate"), TFieldType::DateTime}};
}

// A scheme row nests its colour details under qryColorSchemeDetails.
std::vector<TFieldDef> schemeFields()
{
    return {{QStringLiteral("SchemeID"), TFieldType::Integer, 0, true},
            {QStringLiteral("CompanyID"), TFieldType::Integer},
            {QStringLiteral("Description"), TFieldType::Text, 30},
            {QStringLiteral("Comments"), TFieldType::Memo},
            {QStringLiteral("SortOrder"), TFieldType::Integer},
            {QStringLiteral("Downloadable"), TFieldType::Boolean},
            {kDeleted, TFieldType::Boolean},
            nested(QStringLiteral("qryColorSchemeDetails"), detailFields()),
            {QStringLiteral("ModifiedDate"), TFieldType::DateTime}};
}

std::vector<TFieldDef> companyFields()
{
    return {{QStringLiteral("CompanyID"), TFieldType::Integer},
            {QStringLiteral("CompanyName"), TFieldType::Text, 255},
            {QStringLiteral("Phone"), TFieldType::Text, 50},
            {QStringLiteral("URL"), TFieldType::Text, 255},
            nested(QStringLiteral("qryColorSchemes"), schemeFields()),
            {QStringLiteral("ModifiedDate"), TFieldType::DateTime}};
}

// The top level. Its qryCompanies1 field holds the companies, which nest the schemes, which nest
// the details.
std::vector<TFieldDef> industryFields()
{
    return {{QStringLiteral("CategoryID"), TFieldType::Integer, 0, true},
            {QStringLiteral("Category"), TFieldType::Text, 50},
            nested(QStringLiteral("qryCompanies1"), companyFields()),
            {QStringLiteral("ModifiedDate"), TFieldType::DateTime}};
}

} // namespace

TdmHarmoniesSchemes::TdmHarmoniesSchemes(TColorLibConnection &connection, QObject *owner)
    : QObject(owner)
    , m_connection(connection)
{
    // Only the industries receive field definitions; the lower datasets are bound to the nested
    // fields further down.
    for (TFieldDef &f : industryFields())
        cdsIndustries.addField(std::move(f));
    cdsIndustries.setIndexFieldNames(QStringLiteral("Category"));
    cdsIndustries.setProvider(std::make_shared<TRemoteProvider>(connection, QStringLiteral("pvColorCharts1")));

    cdsCompanies.setIndexFieldNames(QStringLiteral("CompanyName"));
    cdsCompanies.setDataSetField(&cdsIndustries, QStringLiteral("qryCompanies1"));

    cdsColorSchemes.setIndexFieldNames(QStringLiteral("SortOrder"));
    // A missing or null Deleted value counts as not deleted, so the scheme stays visible.
    cdsColorSchemes.setFilter([](const TRecordView &record) { return !IsDeleted(record.value(kDeleted)); });
    cdsColorSchemes.setFiltered(true);
    cdsColorSchemes.setDataSetField(&cdsCompanies, QStringLiteral("qryColorSchemes"));

    cdsColorSchemeDetails.addCalculatedField(kTColor, TFieldType::Integer);
    cdsColorSchemeDetails.setOnCalcFields([](TCalcRecord &record) {
        // Codes are trimmed first, so a blank code leaves TColor unset without a conversion
        // attempt.
        const QString code = record.value(kQOR).toString().trimmed();
        if (code.isEmpty())
            return;
        try {
            record.setValue(kTColor, TColorManager::QORtoTColor(code, true).value());
        } catch (const Exception &) {
            // A code that does not convert leaves the colour empty.
        }
    });
    cdsColorSchemeDetails.setIndexFieldNames(QStringLiteral("SortOrder;DetailID;ColorName"));
    cdsColorSchemeDetails.setDataSetField(&cdsColorSchemes, QStringLiteral("qryColorSchemeDetails"));
}

TdmHarmoniesSchemes::~TdmHarmoniesSchemes()
{
    // Closing the industries also leaves the nested companies, schemes and details without rows.
    SetSchemesActive(false);
}

void TdmHarmoniesSchemes::SetSchemesActive(bool active)
{
    if (active)
        cdsIndustries.Open(runHoldingInput);
    else
        cdsIndustries.Close();
}

bool TdmHarmoniesSchemes::IsDeleted(const QVariant &deleted)
{
    // Only a value that converts to true counts as deleted. An absent field or a null value gives
    // false, and so does a false flag.
    return deleted.isValid() && !deleted.isNull() && deleted.toBool();
}

std::map<qint32, QDateTime> TdmHarmoniesSchemes::VisibleHarmonies()
{
    // Opens the industries first, so that calling this loads the charts from the provider.
    if (!cdsIndustries.Active())
        SetSchemesActive(true);
    std::map<qint32, QDateTime> visible;
    // Industries -> companies -> harmonies, as the nested packet holds them.
    const auto nestedRows = [](const TDataPacket &packet, const TPacketRow &row, const QString &field) {
        const int column = packet.fieldIndex(field);
        return column < 0 ? TDataPacket() : row.cells.value(column).value<TDataPacket>();
    };
    // The raw data is read rather than the filtered cdsColorSchemes, so the deleted check below
    // repeats the filter.
    const TDataPacket industries = cdsIndustries.data();
    for (const TPacketRow &industry : industries.rows) {
        const TDataPacket companies = nestedRows(industries, industry, QStringLiteral("qryCompanies1"));
        for (const TPacketRow &company : companies.rows) {
            const TDataPacket schemes = nestedRows(companies, company, QStringLiteral("qryColorSchemes"));
            const int id = schemes.fieldIndex(QStringLiteral("SchemeID"));
            const int deleted = schemes.fieldIndex(kDeleted);
            const int modified = schemes.fieldIndex(QStringLiteral("ModifiedDate"));
            // Without a SchemeID column there is no key to collect, so that company's schemes are
            // skipped.
            if (id < 0)
                continue;
            for (const TPacketRow &scheme : schemes.rows) {
                if (deleted >= 0 && IsDeleted(scheme.cells.value(deleted)))
                    continue;
                // A missing ModifiedDate column gives a null date for every scheme.
                const QDateTime date = modified < 0 ? QDateTime() : scheme.cells.value(modified).toDateTime();
                // The same scheme id can appear under more than one company or industry. The first
                // one seen is inserted, and a later one replaces its date only when the later date
                // is greater: id 12 seen with an older date and then a newer one keeps the newer.
                auto [it, added] = visible.try_emplace(scheme.cells.value(id).toInt(), date);
                if (!added && date > it->second)
                    it->second = date;
            }
        }
    }
    return visible;
}

int TdmHarmoniesSchemes::ShowUpdateDialog()
{
    // Without a wizard set by the owning window this throws rather than answering a modal result.
    if (!updateDialog)
        throw EInvalidOperation(QStringLiteral("The harmony download wizard is not available."));
    return updateDialog(*this);
}
