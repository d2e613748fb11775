#include "DownloadCatalog.h"

#include "DownloadSelection.h"
#include "Exception.h"
#include "UpdateDatabase.h"

#include <limits>
#include <utility>

namespace {

// The length of the local column a text of the tree goes to: a remote text longer
// than that could never be stored, and an endless one would stall the tree.
int localLength(const QString &textField)
{
    static const std::pair<const char *, int> lengths[] = {
        {"Category", 50}, {"CompanyName", 255}, {"ProductName", 100}, {"Description", 30}};
    for (const auto &[field, length] : lengths)
        if (textField.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
            return length;
    return 255;
}

} // namespace

TDownloadCatalog::TDownloadCatalog(TdmMain &module, TCatalogLevel industries, TCatalogLevel companies,
                                   TCatalogLevel leaves)
    : m_module(module)
    , m_industries(std::move(industries))
    , m_companies(std::move(companies))
    , m_leaves(std::move(leaves))
{
}

const QString TDownloadCatalog::qryColorSchemesSQL =
    QStringLiteral("select SchemeID, Description, ModifiedDate from ColorSchemes where CompanyID = :CompanyID");

std::vector<TCatalogRow> TDownloadCatalog::Industries() const
{
    return read(m_industries, {});
}

std::vector<TCatalogRow> TDownloadCatalog::Companies(qint32 categoryId) const
{
    return read(m_companies, categoryId);
}

std::vector<TCatalogRow> TDownloadCatalog::Leaves(qint32 companyId) const
{
    return read(m_leaves, companyId);
}

std::optional<qint32> TDownloadCatalog::askableId(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    // Through the text, so that 1.5, -3 and 3000000000 are all seen for what they are.
    bool ok = false;
    const qlonglong id = value.toString().toLongLong(&ok);
    if (!ok || id < 0 || id > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(id);
}

std::vector<TCatalogRow> TDownloadCatalog::read(const TCatalogLevel &level, const QVariant &parentId) const
{
    QVariantMap params;
    if (!level.parentParam.isEmpty())
        params.insert(level.parentParam, parentId);
    const tw::TRemoteRows rows = tw::RunUpdateQuery(m_module, level.sql, params);
    const int id = rows.indexOf(level.idField);
    const int text = rows.indexOf(level.textField);
    for (const auto &[column, name] : {std::pair{id, level.idField}, std::pair{text, level.textField}})
        if (column < 0)
            throw Exception(QStringLiteral("The stored download query returns no field %1.").arg(name));
    const int modified = rows.indexOf(QStringLiteral("ModifiedDate"));
    const int length = localLength(level.textField);
    std::vector<TCatalogRow> out;
    out.reserve(rows.rows.size());
    for (const QVariantList &row : rows.rows) {
        // The service takes ids of 0 to 2147483647 only: a row without one, or with
        // one outside that range, cannot be asked for and is not offered.
        const std::optional<qint32> rowId = askableId(row.value(id));
        if (!rowId)
            continue;
        out.push_back({*rowId, tw::remotesql::cutToColumn(row.value(text).toString(), length),
                       modified < 0 ? QDateTime() : row.value(modified).toDateTime()});
    }
    return out;
}

std::vector<TCatalogRow> TDownloadCatalog::Offered(const std::vector<TCatalogRow> &remote,
                                                   const std::map<qint32, QDateTime> &local)
{
    std::vector<TCatalogRow> out;
    for (const TCatalogRow &row : remote) {
        const auto copy = local.find(row.id);
        if (copy == local.end() || IsLaterDay(row.modified, copy->second))
            out.push_back(row);
    }
    return out;
}
