#pragma once

class QUrl;

// Opens the local help page of a help context ("Help/<context>.html" in the data
// folder) with the desktop's handler; says so when the desktop has none.
void ShowHelpContext(int context);

// Opens a web page or a file with the desktop's handler; when none takes it (no
// desktop opener installed), says that it could not be opened. Answers whether it was.
bool OpenUrlOrSay(const QUrl &url);
