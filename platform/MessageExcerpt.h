#pragma once

#include <QString>

// At most `most` characters of `text` for quoting it in a message: a longer text is cut
// and ends in an ellipsis, so a message never carries a whole argument of any size.
QString messageExcerpt(const QString &text, qsizetype most = 40);
