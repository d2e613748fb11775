#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <map>
#include <optional>
#include <vector>

class TdmMain;

// One row of a download wizard's remote tree.
struct TCatalogRow
{
    qint32 id = 0;
    QString text;
    QDateTime modified; // invalid when the query gives no date
};

// One level of that tree: its query, the fields it gives and the parameter that the
// parent's id fills (none for the top level).
struct TCatalogLevel
{
    QString sql;
    QString idField;
    QString textField;
    QString parentParam;
};

// What the download wizards browse on the maker's remote update database (dbMain,
// already connected): industries, the companies of an industry, the products or
// harmonies of a company. Every query runs read-only with its parameter bound
// (RunUpdateQuery); fields are found whatever their case; texts are cut to the
// length of the local column they go to (Category 50, CompanyName 255,
// ProductName 100, Description 30).
class TDownloadCatalog
{
public:
    TDownloadCatalog(TdmMain &module, TCatalogLevel industries, TCatalogLevel companies, TCatalogLevel leaves);

    std::vector<TCatalogRow> Industries() const;
    std::vector<TCatalogRow> Companies(qint32 categoryId) const;
    std::vector<TCatalogRow> Leaves(qint32 companyId) const;

    // The harmonies of a company, whatever the brand.
    static const QString qryColorSchemesSQL;

    // The harmonies to offer: those without a local visible copy (by SchemeID) and
    // those changed remotely on a later day than the local copy.
    // A remote id as the service can be asked for it (0 to 2147483647); nothing for
    // a null, a negative, a fraction or a larger number.
    static std::optional<qint32> askableId(const QVariant &value);
    static std::vector<TCatalogRow> Offered(const std::vector<TCatalogRow> &remote,
                                            const std::map<qint32, QDateTime> &local);

private:
    std::vector<TCatalogRow> read(const TCatalogLevel &level, const QVariant &parentId) const;

    TdmMain &m_module;
    TCatalogLevel m_industries;
    TCatalogLevel m_companies;
    TCatalogLevel m_leaves;
};
