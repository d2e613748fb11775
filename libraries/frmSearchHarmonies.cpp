#include "frmSearchHarmonies.h"

#include "ColorSearch.h"
#include "Exception.h"
#include "dmMain.h"

#include <QLineEdit>

TfrmSearchHarmonies::TfrmSearchHarmonies(QWidget *owner)
    : TfrmSearchColor(owner)
{
    if (!dmMain)
        throw EInvalidOperation(QStringLiteral("The colour search needs the main data module."));
    TColorSearch::Prepare(cdsSearch, dmMain->connUCL, TColorSearchTarget::Harmonies);
    SetColumns({{"ColorName", 27, "Color Name"},
                {"QOR", 17, "QOR"},
                {"Description", 27, "Scheme"},
                {"CompanyName", 27, "Company"},
                {"Category", 27, "Category"}});
}

void TfrmSearchHarmonies::RunSearch()
{
    TColorSearch::Run(cdsSearch, dmMain->connUCL, TColorSearchTarget::Harmonies, SearchByQOR(), edtValue->text());
}
