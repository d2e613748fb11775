/*
 * Holds the report's editable rows in an in-memory dataset and turns them into the content that
 * the preview, the printout and the export read. The caller appends rows, then edits the include
 * flag, quantity and unit by row ID; each setter locates one record, edits it and posts it.
 * schemeSwatchCodes picks the four swatch codes for both UpdateSwatches and BuildPreview, so the
 * tab matches the report. BuildPreview also rebuilds the master, notes and detail datasets, which
 * CloseReport releases.
 */
#include "SchemeReportModel.h"

#include "ClientDataSet.h"
#include "ColorManager.h"
#include "Exception.h"
#include "ReportBlobs.h"
#include "StringTable.h"

#include <QLocale>
#include <QScopeGuard>

#include <cmath>

using tw::TClientDataSet;
using tw::TFieldDef;
using tw::TFieldType;

namespace {

constexpr TColor clWhite{0xFFFFFF};

// Turns the swatch made by SolidSwatch into a bitmap blob for the Blob fields of the report
// datasets.
QByteArray swatchBlob(TColor colour)
{
    return BitmapBlob(SolidSwatch(colour));
}

TColor codeColour(const QString &code)
{
    return TColorManager::QORtoTColor(code, true);
}

} // namespace

TSchemeReportModel::TSchemeReportModel()
    : m_reportData(std::make_unique<TClientDataSet>())
{
    // AppendRow never sets ID; the setters and the swatch tags find rows by whatever ID the
    // dataset holds.
    auto &d = *m_reportData;
    d.addField(TFieldDef(QStringLiteral("ID"), TFieldType::Integer, 0, true, true, true));
    d.addField(TFieldDef(QStringLiteral("IncludeFlag"), TFieldType::Integer));
    d.addField(TFieldDef(QStringLiteral("AreaName"), TFieldType::Text, 30));
    d.addField(TFieldDef(QStringLiteral("Material"), TFieldType::Text, 30));
    d.addField(TFieldDef(QStringLiteral("QOR"), TFieldType::Text, 20));
    d.addField(TFieldDef(QStringLiteral("Comments"), TFieldType::Memo));
    d.addField(TFieldDef(QStringLiteral("Quantity"), TFieldType::Float));
    d.addField(TFieldDef(QStringLiteral("Unit"), TFieldType::Text, 20));
    d.addField(TFieldDef(QStringLiteral("OriginalMaterialName"), TFieldType::Text, 50));
    d.CreateDataSet();
}

TSchemeReportModel::~TSchemeReportModel() = default;

void TSchemeReportModel::AppendRow(const QString &areaName, const QString &material, const QString &qor,
                                   const QString &comments, const QString &originalMaterialName)
{
    // New rows start included, with zero quantity and unit string 1105, and their texts are cut to
    // the field widths (30, 30, 20, 50); the comments memo is kept whole.
    auto &d = *m_reportData;
    d.Append();
    d.setValue(QStringLiteral("IncludeFlag"), 1);
    d.setValue(QStringLiteral("AreaName"), areaName.left(30));
    d.setValue(QStringLiteral("Material"), material.left(30));
    d.setValue(QStringLiteral("QOR"), qor.left(20));
    d.setValue(QStringLiteral("Comments"), comments);
    d.setValue(QStringLiteral("Quantity"), 0.0);
    d.setValue(QStringLiteral("Unit"), LoadStr(1105));
    d.setValue(QStringLiteral("OriginalMaterialName"), originalMaterialName.left(50));
    d.Post();
}

std::array<TColor, 4> TSchemeReportModel::UpdateSwatches() const
{
    auto &d = *m_reportData;
    // Controls are disabled while schemeSwatchCodes moves the current record, and the guard
    // enables them again however the function leaves.
    d.DisableControls();
    const auto enable = qScopeGuard([&] { d.EnableControls(); });
    // The tab shows what the report will print.
    const std::array<QString, 4> codes = schemeSwatchCodes();
    std::array<TColor, 4> shown;
    for (size_t k = 0; k < 4; ++k)
        shown[k] = codes[k].isEmpty() ? clWhite : codeColour(codes[k]);
    return shown;
}

bool TSchemeReportModel::SetInclude(int id, bool included)
{
    auto &d = *m_reportData;
    // An unknown ID changes nothing and returns false.
    if (!d.Locate(QStringLiteral("ID"), id))
        return false;
    d.Edit();
    d.setValue(QStringLiteral("IncludeFlag"), included ? 1 : 0);
    d.Post();
    return true;
}

bool TSchemeReportModel::SetQuantity(int id, const QString &text)
{
    bool ok = false;
    // Parses in the current locale, so with a comma decimal point '1,5' is 1.5; surrounding spaces
    // are ignored.
    const double quantity = QLocale().toDouble(text.trimmed(), &ok);
    // Infinity and NaN would print as words on the report.
    if (!ok || !std::isfinite(quantity))
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    // The text is checked before the row is looked up, so invalid text throws even for an unknown
    // ID.
    auto &d = *m_reportData;
    if (!d.Locate(QStringLiteral("ID"), id))
        return false;
    d.Edit();
    d.setValue(QStringLiteral("Quantity"), quantity);
    d.Post();
    return true;
}

bool TSchemeReportModel::SetUnit(int id, const QString &unit)
{
    auto &d = *m_reportData;
    if (!d.Locate(QStringLiteral("ID"), id))
        return false;
    d.Edit();
    d.setValue(QStringLiteral("Unit"), unit.left(20));
    d.Post();
    return true;
}

TSchemeReportModel::TCalculatedQuantity TSchemeReportModel::QuantityFromCalculator(double amount, bool metric)
{
    // Litres, and amounts of one or more, pass through unchanged, with unit id 1103 when metric
    // and 1105 otherwise.
    if (metric || amount >= 1)
        return {amount, metric ? 1103 : 1105};
    // Quarts, rounded half up, at least one; four or more make a gallon.
    const int quarts = std::max(1, int(std::trunc(amount * 4 + 0.5)));
    if (quarts > 3)
        return {1, 1105};
    return {double(quarts), 1104};
}

QString TSchemeReportModel::FormatQuantity(double quantity)
{
    QLocale locale;
    // Uses no group separator and two decimals, so 1234.5 becomes 1234.50 in an English locale;
    // BuildPreview puts this text on the report.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(quantity, 'f', 2);
}

QString TSchemeReportModel::QuantityText(double quantity)
{
    // A quantity of zero shows as an empty field rather than 0.
    if (quantity == 0)
        return {};
    QString text = FormatQuantity(quantity);
    const QString point = QLocale().decimalPoint();
    // Since FormatQuantity always writes a decimal point, this strips trailing zeros and then a
    // bare point: 1.50 becomes 1.5, 2.00 becomes 2, and 10.00 becomes 10.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(point))
        text.chop(point.size());
    return text;
}

QString TSchemeReportModel::includedCode(int id) const
{
    // Locate moves the current record; a missing or excluded row yields an empty code.
    auto &d = *m_reportData;
    if (!d.Locate(QStringLiteral("ID"), id) || d.value(QStringLiteral("IncludeFlag")).toInt() == 0)
        return {};
    return d.value(QStringLiteral("QOR")).toString();
}

std::array<QString, 4> TSchemeReportModel::schemeSwatchCodes() const
{
    // The k-th included row with a code, for swatches left on their default.
    std::array<QString, 4> defaults;
    auto &d = *m_reportData;
    size_t next = 0;
    // The defaults are the first four included rows that have a code, in dataset order. With X
    // included, Y excluded, an included row without a code, and Z included, the defaults are X and
    // Z, and the last two stay empty.
    for (d.First(); !d.Eof() && next < 4; d.Next()) {
        const QString code = d.value(QStringLiteral("QOR")).toString();
        if (d.value(QStringLiteral("IncludeFlag")).toInt() != 0 && !code.isEmpty())
            defaults[next++] = code;
    }
    std::array<QString, 4> codes;
    for (size_t k = 0; k < 4; ++k)
        codes[k] = m_swatchTags[k] == DefaultSwatch ? defaults[k] : includedCode(m_swatchTags[k]);
    return codes;
}

TSchemeReportContent TSchemeReportModel::BuildPreview(const QImage &headerPicture, const QImage &schemePicture,
                                                      const QString &fileName, const QString &notes,
                                                      const QString &date)
{
    // Datasets left by an earlier preview are released first, so each call leaves exactly one set.
    CloseReport();
    TSchemeReportContent report;
    report.headerPicture = headerPicture;
    report.schemePicture = schemePicture;
    report.title = fileName;
    report.notes = notes;
    report.date = date;

    m_master = std::make_unique<TClientDataSet>();
    m_master->addField(TFieldDef(QStringLiteral("ID"), TFieldType::Integer, 0, true, true, true));
    for (int k = 1; k <= 4; ++k)
        m_master->addField(TFieldDef(QStringLiteral("Bitmap%1").arg(k), TFieldType::Blob));
    m_master->addField(TFieldDef(QStringLiteral("FileName"), TFieldType::Text, 255));
    m_master->CreateDataSet();
    // The master holds one record: the file name cut to 255 characters and the four swatch
    // bitmaps.
    m_master->Append();
    m_master->setValue(QStringLiteral("FileName"), fileName.left(255));

    report.swatchCodes = schemeSwatchCodes();
    const auto &codes = report.swatchCodes;
    for (size_t k = 0; k < 4; ++k) {
        const TColor colour = codes[k].isEmpty() ? clWhite : codeColour(codes[k]);
        report.swatchColours[k] = colour;
        m_master->setValue(QStringLiteral("Bitmap%1").arg(k + 1), swatchBlob(colour));
    }
    m_master->Post();
    // ID is never set here; the value the master holds after Post is what links the notes and
    // detail records through MasterID.
    const int masterId = m_master->value(QStringLiteral("ID")).toInt();

    m_notes = std::make_unique<TClientDataSet>();
    m_notes->addField(TFieldDef(QStringLiteral("nID"), TFieldType::Integer, 0, true, true, true));
    m_notes->addField(TFieldDef(QStringLiteral("MasterID"), TFieldType::Integer));
    m_notes->addField(TFieldDef(QStringLiteral("Notes"), TFieldType::Memo));
    m_notes->CreateDataSet();
    m_notes->Append();
    m_notes->setValue(QStringLiteral("MasterID"), masterId);
    m_notes->setValue(QStringLiteral("Notes"), notes);
    m_notes->Post();

    m_details = std::make_unique<TClientDataSet>();
    m_details->addField(TFieldDef(QStringLiteral("nID"), TFieldType::Integer, 0, true, true, true));
    m_details->addField(TFieldDef(QStringLiteral("MasterID"), TFieldType::Integer));
    m_details->addField(TFieldDef(QStringLiteral("Area"), TFieldType::Text, 20));
    m_details->addField(TFieldDef(QStringLiteral("AreaColor"), TFieldType::Blob));
    m_details->addField(TFieldDef(QStringLiteral("QOR"), TFieldType::Text, 20));
    m_details->addField(TFieldDef(QStringLiteral("Material"), TFieldType::Text, 30));
    m_details->addField(TFieldDef(QStringLiteral("Quantity"), TFieldType::Text, 20));
    m_details->addField(TFieldDef(QStringLiteral("OriginalName"), TFieldType::Text, 30));
    m_details->CreateDataSet();
    auto &d = *m_reportData;
    // Only included rows with a code become report rows, in dataset order; the others appear
    // neither in the content nor in the details.
    for (d.First(); !d.Eof(); d.Next()) {
        const QString code = d.value(QStringLiteral("QOR")).toString();
        if (d.value(QStringLiteral("IncludeFlag")).toInt() == 0 || code.isEmpty())
            continue;
        TSchemeReportRow row;
        row.area = d.value(QStringLiteral("AreaName")).toString().left(20);
        row.qor = code;
        // The quantity text joins the two-decimal amount and the unit, cut to 20 characters: 1.5
        // with unit text U gives '1.50 U'.
        row.quantity = (FormatQuantity(d.value(QStringLiteral("Quantity")).toDouble()) + u' '
                        + d.value(QStringLiteral("Unit")).toString())
                           .left(20);
        row.originalName = d.value(QStringLiteral("OriginalMaterialName")).toString().left(30);
        row.colour = codeColour(code);
        m_details->Append();
        m_details->setValue(QStringLiteral("MasterID"), masterId);
        m_details->setValue(QStringLiteral("Area"), row.area);
        m_details->setValue(QStringLiteral("AreaColor"), swatchBlob(row.colour));
        m_details->setValue(QStringLiteral("QOR"), code);
        m_details->setValue(QStringLiteral("Material"), d.value(QStringLiteral("Material")).toString().left(30));
        m_details->setValue(QStringLiteral("Quantity"), row.quantity);
        m_details->setValue(QStringLiteral("OriginalName"), row.originalName);
        m_details->Post();
        report.rows.push_back(row);
    }
    d.First();
    m_details->First();
    m_master->First();
    return report;
}

void TSchemeReportModel::CloseReport()
{
    // Resetting pointers that are already empty does nothing, so this may be called before any
    // preview has been built.
    m_notes.reset();
    m_details.reset();
    m_master.reset();
}
