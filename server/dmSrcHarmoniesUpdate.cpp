/*
 * Builds the harmony download as a TRemoteLevelChain of five level entries in a fixed order. Each
 * entry gives two numbers, a column name (empty only for the first), a table and that table's key
 * columns.
 */
#include "dmSrcHarmoniesUpdate.h"

namespace tw {

TdmSrcHarmoniesUpdate::TdmSrcHarmoniesUpdate()
    : TRemoteLevelChain({{
          {12, 0, QString(), QStringLiteral("CoreCats1"), {QStringLiteral("CategoryID")}},
          {13, 1, QStringLiteral("CategoryID"), QStringLiteral("CoreLink1"),
           {QStringLiteral("CompanyID"), QStringLiteral("CategoryID")}},
          {14, -1, QStringLiteral("CompanyID"), QStringLiteral("Companies1"), {QStringLiteral("CompanyID")}},
          {15, 2, QStringLiteral("CompanyID"), QStringLiteral("ColorSchemes"), {QStringLiteral("SchemeID")}},
          {16, -1, QStringLiteral("SchemeID"), QStringLiteral("ColorSchemeDetails"), {QStringLiteral("DetailID")}},
      }})
{
}

} // namespace tw
