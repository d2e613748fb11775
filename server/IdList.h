#pragma once

#include <QString>

#include <optional>

namespace tw {

// A client's comma-separated list of record ids, as it goes into a stored query.
// Valid lists match ^[0-9]+(,[0-9]+)*$ with every id within 0..2147483647; the
// result is rebuilt from the parsed numbers, so only digits and commas reach SQL.
std::optional<QString> normalizedIdList(const QString &list);

// Puts `list` in place of the first "%s" of a stored query text and leaves every
// other "%" alone; nothing when the text has no "%s".
std::optional<QString> formatActionSql(const QString &text, const QString &list);

} // namespace tw
