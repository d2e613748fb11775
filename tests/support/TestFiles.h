#pragma once

#include <QByteArray>
#include <QString>

namespace tw::test {

// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Writes (replacing) the file; fails the running test when it cannot.
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace tw::test
