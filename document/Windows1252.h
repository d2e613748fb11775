#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Texts in documents are single-byte Windows-1252, as the files of the original
// platform hold them.
namespace tw {

// At most `maxChars` characters; a character the code page cannot hold becomes "?".
QByteArray toWindows1252(const QString &text, qsizetype maxChars);

// The five bytes the code page leaves undefined come back as the C1 controls of the
// same number, as Windows maps them.
QString fromWindows1252(QByteArrayView bytes);

} // namespace tw
