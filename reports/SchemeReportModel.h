#pragma once

#include "Color.h"
#include "SchemeReportContent.h"

#include <QImage>
#include <QString>

#include <array>
#include <memory>

namespace tw {
class TClientDataSet;
}

// The data behind the report form, without widgets: the editable rows
// (`cdsReportData`), the four scheme-swatch choices, and the report datasets
// (`cdsMaster`, `cdsDetails`, `cdsNotes`) built each time the preview is entered.
class TSchemeReportModel
{
public:
    // The swatch choice that takes the next included row in order.
    static constexpr int DefaultSwatch = -1;

    TSchemeReportModel();
    ~TSchemeReportModel();
    TSchemeReportModel(const TSchemeReportModel &) = delete;
    TSchemeReportModel &operator=(const TSchemeReportModel &) = delete;

    tw::TClientDataSet &cdsReportData() const { return *m_reportData; }
    tw::TClientDataSet *cdsMaster() const { return m_master.get(); }
    tw::TClientDataSet *cdsDetails() const { return m_details.get(); }
    tw::TClientDataSet *cdsNotes() const { return m_notes.get(); }

    // One included row: no quantity yet, in gallons.
    void AppendRow(const QString &areaName, const QString &material, const QString &qor, const QString &comments,
                   const QString &originalMaterialName);

    // The row ID chosen for swatch k (0..3), or DefaultSwatch.
    int swatchTag(int k) const { return m_swatchTags.at(size_t(k)); }
    void setSwatchTag(int k, int id) { m_swatchTags.at(size_t(k)) = id; }
    void ResetAll() { m_swatchTags.fill(DefaultSwatch); }

    // The Customize swatches' colours, by the rule every output of the report follows
    // (schemeSwatchCodes): a swatch without a code is white.
    std::array<TColor, 4> UpdateSwatches() const;

    // Row edits by ID; false when no row has the ID.
    bool SetInclude(int id, bool included);
    // `text` in the user's locale; a text that is not a finite number raises the
    // conversion error and stores nothing.
    bool SetQuantity(int id, const QString &text);
    bool SetUnit(int id, const QString &unit);

    // What the paint calculator's amount becomes: in US units below one gallon, whole
    // quarts (at least one; four make a gallon), otherwise the amount itself in
    // gallons or, metric, in litres.
    struct TCalculatedQuantity
    {
        double quantity;
        int unitString; // 1104 quarts, 1105 gallons, 1103 litres
        bool operator==(const TCalculatedQuantity &) const = default;
    };
    static TCalculatedQuantity QuantityFromCalculator(double amount, bool metric);
    // Fixed with two decimals in the user's locale ("1.50", "1,50").
    static QString FormatQuantity(double quantity);
    // The quantity field's text of a stored amount: up to two decimals, empty for none.
    static QString QuantityText(double quantity);

    // Builds the report datasets from the rows, the swatch choices and the notes, and
    // answers what the report shows. Raises for a code that does not convert.
    TSchemeReportContent BuildPreview(const QImage &headerPicture, const QImage &schemePicture,
                                      const QString &fileName, const QString &notes, const QString &date);
    // Leaving the preview: the report datasets are closed.
    void CloseReport();

private:
    // Codes of the four scheme swatches, one rule for every output: a swatch left on
    // its default takes the k-th included row with a code, a chosen one its row while
    // that is included; empty leaves the swatch white.
    std::array<QString, 4> schemeSwatchCodes() const;
    // The row with `id` when it is included and has a code.
    QString includedCode(int id) const;

    std::unique_ptr<tw::TClientDataSet> m_reportData;
    std::unique_ptr<tw::TClientDataSet> m_master;
    std::unique_ptr<tw::TClientDataSet> m_details;
    std::unique_ptr<tw::TClientDataSet> m_notes;
    std::array<int, 4> m_swatchTags{DefaultSwatch, DefaultSwatch, DefaultSwatch, DefaultSwatch};
};
