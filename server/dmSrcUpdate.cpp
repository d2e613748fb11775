/*
 * Builds the colour-chart download as a TRemoteLevelChain of five level entries in a fixed order.
 * Each entry gives two numbers, a column name (empty only for the first), a table and its key
 * columns. The last entry names LineID, a column that no earlier entry lists as a key.
 */
#include "dmSrcUpdate.h"

namespace tw {

TdmSrcUpdate::TdmSrcUpdate()
    : TRemoteLevelChain({{
          {7, 0, QString(), QStringLiteral("CoreCats"), {QStringLiteral("CategoryID")}},
          {8, 1, QStringLiteral("CategoryID"), QStringLiteral("CoreLink"),
           {QStringLiteral("CompanyID"), QStringLiteral("CategoryID")}},
          {9, -1, QStringLiteral("CompanyID"), QStringLiteral("Companies"), {QStringLiteral("CompanyID")}},
          {10, 2, QStringLiteral("CompanyID"), QStringLiteral("Products"), {QStringLiteral("ProductID")}},
          {11, -1, QStringLiteral("LineID"), QStringLiteral("Colors"), {QStringLiteral("ColorID")}},
      }})
{
}

} // namespace tw
