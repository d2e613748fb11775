#pragma once

#include <QString>

#include <optional>

namespace tw {

// A client's comma-separated list of record ids, as it goes into a stored query.
// Valid lists match ^[0-9]+(,[0-9]+)*$ with every id within 0..2147483647; the
// result is rebuilt from the parsed numbers, so only digits and commas reach SQL.
std::optional<QString> normalizedIdList(const QString &list);

// The most ids one list may hold, far more than the program's windows send, and the
// characters that many ids of ten digits and their commas take.
inline constexpr qsizetype maxIds = 100000;
inline constexpr qsizetype maxIdListChars = maxIds * 10 + (maxIds - 1);

// Why the list `name` is refused for its size, checked before anything else is made of
// it; nothing when it is within maxIdListChars and maxIds.
std::optional<QString> idListSizeRefusal(const QString &list, const QString &name);

// Puts `list` in place of the first "%s" of a stored query text and leaves every
// other "%" alone; nothing when the text has no "%s".
std::optional<QString> formatActionSql(const QString &text, const QString &list);

} // namespace tw
