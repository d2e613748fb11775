/*
 * Searches the harmonies target, showing five columns with the scheme's description titled
 * "Scheme"; each text change runs the shared search.
 */
#include "frmSearchHarmonies.h"

#include "ColorSearch.h"

TfrmSearchHarmonies::TfrmSearchHarmonies(QWidget *owner)
    : TfrmSearchColor(owner)
{
    SetTarget(TColorSearchTarget::Harmonies,
              {{"ColorName", 27, "Color Name"},
               {"QOR", 17, "QOR"},
               {"Description", 27, "Scheme"},
               {"CompanyName", 27, "Company"},
               {"Category", 27, "Category"}});
}

void TfrmSearchHarmonies::RunSearch()
{
    SearchTarget();
}
