/*
 * Searches the colour charts target with six columns, including the rating, which the base
 * dialog's grid shows as marks; each text change runs the shared search.
 */
#include "frmSearchIndustries.h"

#include "ColorSearch.h"

TfrmSearchIndustries::TfrmSearchIndustries(QWidget *owner)
    : TfrmSearchColor(owner)
{
    SetTarget(TColorSearchTarget::ColorCharts,
              {{"ColorName", 25, "Color Name"},
               {"QOR", 25, "QOR"},
               {"lclRating", 10, "Rating"},
               {"ProductName", 25, "Product"},
               {"CompanyName", 25, "Company"},
               {"Category", 25, "Category"}});
}

void TfrmSearchIndustries::RunSearch()
{
    SearchTarget();
}
