#pragma once

#include <QString>

// The program's string table: message and caption texts by number. "\n" and "\r" in
// a text are the line-break characters themselves; message boxes show "\n\r" as one
// line break.

// The text of `id`; an empty text when the table holds none (as a failed load gives).
QString LoadStr(int id);
bool HasStr(int id);
