#include "frmSearchIndustries.h"

#include "ColorSearch.h"
#include "Exception.h"
#include "dmMain.h"

#include <QLineEdit>

TfrmSearchIndustries::TfrmSearchIndustries(QWidget *owner)
    : TfrmSearchColor(owner)
{
    if (!dmMain)
        throw EInvalidOperation(QStringLiteral("The colour search needs the main data module."));
    TColorSearch::Prepare(cdsSearch, dmMain->connUCL, TColorSearchTarget::ColorCharts);
    SetColumns({{"ColorName", 25, "Color Name"},
                {"QOR", 25, "QOR"},
                {"lclRating", 10, "Rating"},
                {"ProductName", 25, "Product"},
                {"CompanyName", 25, "Company"},
                {"Category", 25, "Category"}});
}

void TfrmSearchIndustries::RunSearch()
{
    TColorSearch::Run(cdsSearch, dmMain->connUCL, TColorSearchTarget::ColorCharts, SearchByQOR(), edtValue->text());
}
