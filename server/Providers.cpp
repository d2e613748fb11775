/*
 * Builds, once per process, the fixed list of named providers a client can read, each a tree of
 * queries whose field lists come from the database schema. tableQuery selects every column of a
 * table, optionally filtered on a link parameter. joinQuery wraps a hand-written statement. Both
 * append one Dataset field per detail after the columns, which is what TQueryDef::columnCount
 * relies on. The search providers' statements are rebuilt per request with a condition appended.
 */
#include "Providers.h"

#include "DatabaseSchema.h"

namespace tw {

namespace {

// "Table.Column" entries; type, size and key come from the schema.
QList<TPacketField> fieldsOf(std::initializer_list<const char *> columns)
{
    QList<TPacketField> fields;
    for (const char *entry : columns) {
        // Splits at the dot: "Colors.QOR" gives table Colors and column QOR, whose name, type,
        // size and key flag are copied from the schema.
        const QStringList parts = QString::fromLatin1(entry).split(QLatin1Char('.'));
        const TColumnDef *c = TDatabaseSchema::table(parts.at(0)).column(parts.at(1));
        fields.append({c->name, c->type, c->size, c->key});
    }
    return fields;
}

QList<TPacketField> allColumns(const QString &table, QStringList except = {})
{
    QList<TPacketField> fields;
    // Takes the table's columns in schema order, leaving out those named in `except`; the name
    // match is case-sensitive.
    for (const TColumnDef &c : TDatabaseSchema::table(table).columns)
        if (!except.contains(c.name))
            fields.append({c.name, c.type, c.size, c.key});
    return fields;
}

// Puts `prefix` before each name and joins them with commas: prefix "c." gives "c.CompanyID,
// c.CompanyName".
QString selectList(const QList<TPacketField> &fields, const QString &prefix = {})
{
    QStringList names;
    for (const TPacketField &f : fields)
        names << prefix + f.name;
    return names.join(QStringLiteral(", "));
}

// For Jobs linked on UserID, the statement becomes "SELECT <columns> FROM Jobs WHERE UserID =
// :UserID", the parameter that the cursor binds from the master row.
TQueryDef tableQuery(const QString &name, const QString &table, const QString &linkField = {},
                     QList<TQueryDef> details = {}, const QStringList &except = {})
{
    TQueryDef q;
    q.name = name;
    q.table = table;
    q.fields = allColumns(table, except);
    q.statement = QStringLiteral("SELECT %1 FROM %2").arg(selectList(q.fields), table);
    if (!linkField.isEmpty())
        q.statement += QStringLiteral(" WHERE %1 = :%1").arg(linkField);
    q.linkField = linkField;
    q.details = std::move(details);
    // The Dataset fields follow the column fields in the order of `details`, the same order in
    // which readRow appends the detail cells.
    for (const TQueryDef &d : q.details)
        q.fields.append({d.name, TFieldType::Dataset, 0, false});
    return q;
}

TQueryDef joinQuery(const QString &name, QList<TPacketField> fields, const QString &statement,
                    const QString &linkField = {}, QList<TQueryDef> details = {})
{
    TQueryDef q;
    q.name = name;
    q.fields = std::move(fields);
    q.statement = statement;
    q.linkField = linkField;
    q.details = std::move(details);
    for (const TQueryDef &d : q.details)
        q.fields.append({d.name, TFieldType::Dataset, 0, false});
    return q;
}

// pvUsers is the only provider built as updatable; every other tree is served for reading only.
QList<TProviderDef> makeProviders()
{
    // The password hash never leaves the server.
    const QStringList secret{QStringLiteral("PwdHash")};
    // Two branches hang under Users: Jobs then JobColors, and UserProjects then UserColors. Each
    // level links on its master's key, and `secret` keeps PwdHash out of the Users fields and
    // statement.
    const TQueryDef users = tableQuery(
        QStringLiteral("qryUsers"), QStringLiteral("Users"), {},
        {tableQuery(QStringLiteral("qryJobs"), QStringLiteral("Jobs"), QStringLiteral("UserID"),
                    {tableQuery(QStringLiteral("qryJobColors"), QStringLiteral("JobColors"), QStringLiteral("JobID"))}),
         tableQuery(QStringLiteral("qryProjects"), QStringLiteral("UserProjects"), QStringLiteral("UserID"),
                    {tableQuery(QStringLiteral("qryUserColors"), QStringLiteral("UserColors"),
                                QStringLiteral("ProjectID"))})},
        secret);

    // The chart tree: categories, the companies linked to each through CoreLink, their products,
    // and each product's colours linked on LineID.
    const auto companies = fieldsOf({"Companies.CompanyID", "Companies.CompanyName", "Companies.Phone", "Companies.URL"});
    const TQueryDef charts = joinQuery(
        QStringLiteral("qryCategories"), fieldsOf({"CoreCats.CategoryID", "CoreCats.Category"}),
        QStringLiteral("SELECT CategoryID, Category FROM CoreCats"), {},
        {joinQuery(QStringLiteral("qryCompanies"), companies,
                   QStringLiteral("SELECT c.CompanyID, c.CompanyName, c.Phone, c.URL FROM Companies c JOIN CoreLink l "
                                  "ON l.CompanyID = c.CompanyID WHERE l.CategoryID = :CategoryID"),
                   QStringLiteral("CategoryID"),
                   {tableQuery(QStringLiteral("qryProducts"), QStringLiteral("Products"), QStringLiteral("CompanyID"),
                               {tableQuery(QStringLiteral("qryColors"), QStringLiteral("Colors"),
                                           QStringLiteral("LineID"))})})});

    // The harmony tree mirrors the chart tree on the "1" tables and adds ModifiedDate at the
    // category and company levels.
    const auto companies1 = fieldsOf({"Companies1.CompanyID", "Companies1.CompanyName", "Companies1.Phone",
                                      "Companies1.URL", "Companies1.ModifiedDate"});
    const TQueryDef harmonies = joinQuery(
        QStringLiteral("qryCategories1"), fieldsOf({"CoreCats1.CategoryID", "CoreCats1.Category", "CoreCats1.ModifiedDate"}),
        QStringLiteral("SELECT CategoryID, Category, ModifiedDate FROM CoreCats1"), {},
        {joinQuery(QStringLiteral("qryCompanies1"), companies1,
                   QStringLiteral("SELECT c.CompanyID, c.CompanyName, c.Phone, c.URL, c.ModifiedDate FROM Companies1 c "
                                  "JOIN CoreLink1 l ON l.CompanyID = c.CompanyID WHERE l.CategoryID = :CategoryID"),
                   QStringLiteral("CategoryID"),
                   {tableQuery(QStringLiteral("qryColorSchemes"), QStringLiteral("ColorSchemes"),
                               QStringLiteral("CompanyID"),
                               {tableQuery(QStringLiteral("qryColorSchemeDetails"),
                                           QStringLiteral("ColorSchemeDetails"), QStringLiteral("SchemeID"))})})});

    TQueryDef categories2 = joinQuery(QStringLiteral("qryCategories2"),
                                      fieldsOf({"CoreCats.CategoryID", "CoreCats.Category"}),
                                      QStringLiteral("SELECT CategoryID, Category FROM CoreCats"));
    TQueryDef companies2 = joinQuery(
        QStringLiteral("qryCompanies2"),
        fieldsOf({"Companies.CompanyID", "Companies.CompanyName", "Companies.Phone", "Companies.URL",
                  "CoreLink.CategoryID"}),
        QStringLiteral("SELECT c.CompanyID, c.CompanyName, c.Phone, c.URL, l.CategoryID FROM Companies c "
                       "JOIN CoreLink l ON l.CompanyID = c.CompanyID WHERE l.CategoryID = :CategoryID"));
    // The palette fetches the companies of one industry and the products of one company
    // at a time, when its tree first needs them.
    TQueryDef products2 = tableQuery(QStringLiteral("qryProducts2"), QStringLiteral("Products"), QStringLiteral("CompanyID"));
    // With the link cleared, the query is top-level, so its :CompanyID is bound from the client's
    // parameters (pvProducts requires CompanyID) rather than from a master row.
    products2.linkField.clear();
    TQueryDef colors2 = tableQuery(QStringLiteral("qryColors2"), QStringLiteral("Colors"), QStringLiteral("LineID"));
    colors2.linkField.clear();

    // Built with the condition "1", which matches every row; GetRecords replaces it with the LIKE
    // condition of the session's search.
    TQueryDef searchColors = joinQuery(
        QStringLiteral("qrySearchColors"),
        fieldsOf({"Colors.ColorID", "Colors.QOR", "Colors.ColorName", "Colors.Rating", "Products.ProductID",
                  "Products.LineID", "Products.ProductName", "Companies.CompanyID", "Companies.CompanyName",
                  "CoreCats.CategoryID", "CoreCats.Category"}),
        TProviders::searchColorsStatement(QStringLiteral("1")));
    TQueryDef searchDetails = joinQuery(
        QStringLiteral("qrySearchColorSchemeDetails"),
        fieldsOf({"ColorSchemeDetails.DetailID", "ColorSchemeDetails.QOR", "ColorSchemeDetails.ColorName",
                  "ColorSchemes.SchemeID", "ColorSchemes.Description", "Companies1.CompanyID",
                  "Companies1.CompanyName", "CoreCats1.CategoryID", "CoreCats1.Category"}),
        TProviders::searchHarmonyColorsStatement(QStringLiteral("1")));

    // The last member lists the parameters a client must give; GetRecords refuses any others and
    // requires each of these.
    return {
        {QStringLiteral("pvUsers"), users, true, {}},
        {QStringLiteral("pvColorCharts"), charts, false, {}},
        {QStringLiteral("pvColorCharts1"), harmonies, false, {}},
        {QStringLiteral("pvCategories"), categories2, false, {}},
        {QStringLiteral("pvCompanies"), companies2, false, {QStringLiteral("CategoryID")}},
        {QStringLiteral("pvProducts"), products2, false, {QStringLiteral("CompanyID")}},
        {QStringLiteral("pvColors"), colors2, false, {QStringLiteral("LineID")}},
        {TProviders::searchColors, searchColors, false, {}},
        {TProviders::searchColorSchemeDetails, searchDetails, false, {}},
    };
}

} // namespace

const QString TProviders::searchColors = QStringLiteral("pvSearchColors");
const QString TProviders::searchColorSchemeDetails = QStringLiteral("pvSearchColorSchemeDetails");

const TQueryDef *TQueryDef::detail(const QString &detailName) const
{
    // Detail names match without regard to case, so a delta's "QRYJOBS" finds qryJobs; nullptr
    // when none matches.
    for (const TQueryDef &d : details)
        if (d.name.compare(detailName, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

const QList<TProviderDef> &TProviders::all()
{
    // Built on first use, in a thread-safe way under the language's rule for function-local
    // statics, and never rebuilt, so the pointers handed out by find and detail stay valid.
    static const QList<TProviderDef> providers = makeProviders();
    return providers;
}

const TProviderDef *TProviders::find(const QString &name)
{
    // Provider names match exactly, with case, unlike detail names.
    for (const TProviderDef &p : all())
        if (p.name == name)
            return &p;
    return nullptr;
}

QStringList TProviders::names()
{
    QStringList list;
    for (const TProviderDef &p : all())
        list << p.name;
    return list;
}

// The condition must refer to the colour table by its alias co.
QString TProviders::searchColorsStatement(const QString &condition)
{
    // The colours are read first, in order, and each one that passes is joined: left to
    // itself the planner starts from the small link table and reaches every colour
    // through the line index, several times slower when the text is found late or never.
    return QStringLiteral("SELECT co.ColorID, co.QOR, co.ColorName, co.Rating, p.ProductID, p.LineID, p.ProductName, "
                          "c.CompanyID, c.CompanyName, cc.CategoryID, cc.Category FROM Colors co "
                          "CROSS JOIN Products p ON p.LineID = co.LineID JOIN Companies c ON c.CompanyID = p.CompanyID "
                          "JOIN CoreLink l ON l.CompanyID = c.CompanyID JOIN CoreCats cc ON cc.CategoryID = l.CategoryID "
                          "WHERE ")
        + condition;
}

QString TProviders::searchHarmonyColorsStatement(const QString &condition)
{
    // Scheme details whose scheme is flagged deleted are left out, and a null flag counts as not
    // deleted. The condition refers to the detail table by its alias d.
    return QStringLiteral("SELECT d.DetailID, d.QOR, d.ColorName, s.SchemeID, s.Description, c.CompanyID, "
                          "c.CompanyName, cc.CategoryID, cc.Category FROM ColorSchemeDetails d "
                          "JOIN ColorSchemes s ON s.SchemeID = d.SchemeID JOIN Companies1 c ON c.CompanyID = s.CompanyID "
                          "JOIN CoreLink1 l ON l.CompanyID = c.CompanyID JOIN CoreCats1 cc ON cc.CategoryID = l.CategoryID "
                          "WHERE coalesce(s.Deleted, 0) = 0 AND ")
        + condition;
}

} // namespace tw
