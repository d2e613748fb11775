/*
 * Sets up and runs remote colour searches over a client dataset, in either the colour charts or
 * the harmony details. Prepare fixes the field layout, the calculated rating (charts only), the
 * provider and the packet size, and leaves an empty dataset. Run reuses those, closes the dataset,
 * hands the search column and text to the connection, and reopens it so the provider fetches the
 * matches.
 */
#include "ColorSearch.h"

#include <algorithm>
#include <limits>

using namespace tw;

namespace {

QString providerOf(TColorSearchTarget target)
{
    return target == TColorSearchTarget::ColorCharts ? QStringLiteral("pvSearchColors")
                                                     : QStringLiteral("pvSearchColorSchemeDetails");
}

std::vector<TFieldDef> fieldsOf(TColorSearchTarget target)
{
    if (target == TColorSearchTarget::ColorCharts)
        return {{QStringLiteral("ColorID"), TFieldType::Integer, 0, true},
                {QStringLiteral("QOR"), TFieldType::Text, 50},
                {QStringLiteral("ColorName"), TFieldType::Text, 50},
                {QStringLiteral("Rating"), TFieldType::Integer},
                {QStringLiteral("ProductID"), TFieldType::Integer},
                {QStringLiteral("ProductName"), TFieldType::Text, 100},
                {QStringLiteral("CompanyID"), TFieldType::Integer},
                {QStringLiteral("CompanyName"), TFieldType::Text, 255},
                {QStringLiteral("CategoryID"), TFieldType::Integer},
                {QStringLiteral("Category"), TFieldType::Text, 50},
                {QStringLiteral("LineID"), TFieldType::Integer}};
    return {{QStringLiteral("DetailID"), TFieldType::Integer, 0, true},
            {QStringLiteral("QOR"), TFieldType::Text, 50},
            {QStringLiteral("ColorName"), TFieldType::Text, 50},
            {QStringLiteral("SchemeID"), TFieldType::Integer},
            {QStringLiteral("Description"), TFieldType::Text, 30},
            {QStringLiteral("CompanyID"), TFieldType::Integer},
            {QStringLiteral("CompanyName"), TFieldType::Text, 255},
            {QStringLiteral("CategoryID"), TFieldType::Integer},
            {QStringLiteral("Category"), TFieldType::Text, 50}};
}

} // namespace

void TColorSearch::Prepare(TClientDataSet &dataSet, TColorLibConnection &connection, TColorSearchTarget target)
{
    // Closing and clearing first lets Prepare be called again on the same dataset to switch
    // targets.
    dataSet.Close();
    dataSet.clearFields();
    for (TFieldDef &f : fieldsOf(target))
        dataSet.addField(std::move(f));
    if (target == TColorSearchTarget::ColorCharts) {
        dataSet.addCalculatedField(QStringLiteral("lclRating"), TFieldType::Integer);
        dataSet.setOnCalcFields([](TCalcRecord &record) {
            // Inside this member function the unqualified call resolves to
            // TColorSearch::LocalRating, not to the clamped free function.
            record.setValue(QStringLiteral("lclRating"), LocalRating(record.value(QStringLiteral("Rating"))));
        });
    } else {
        // The empty handler removes the charts' calculation when the same dataset was prepared for
        // charts before.
        dataSet.setOnCalcFields({});
    }
    dataSet.setProvider(std::make_shared<TRemoteProvider>(connection, providerOf(target)));
    dataSet.setPacketRecords(PacketRecords);
    // An empty result until the first search, so a grid shows its columns.
    dataSet.CreateDataSet();
}

void TColorSearch::Run(TClientDataSet &dataSet, TColorLibConnection &connection, TColorSearchTarget target,
                       bool byQOR, const QString &text)
{
    dataSet.Close();
    const QString column = byQOR ? QStringLiteral("QOR") : QStringLiteral("ColorName");
    if (target == TColorSearchTarget::ColorCharts)
        connection.SetupColorChartsSearch(column, text);
    else
        connection.SetupHarmoniesSearch(column, text);
    dataSet.Open();
}

// Unlike the free LocalRating, there is no cap at the last rating image: Rating 9 gives 8 here and
// is capped only at the int maximum, while Rating 1, 0 or a negative value gives 0.
int TColorSearch::LocalRating(const QVariant &rating)
{
    if (!rating.isValid() || rating.isNull())
        return 0;
    bool ok = false;
    const qlonglong value = rating.toLongLong(&ok);
    if (!ok || value <= 1)
        return 0;
    return int(std::min<qlonglong>(value - 1, std::numeric_limits<int>::max()));
}
