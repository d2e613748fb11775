#pragma once

// Opens the local help page of a help context ("Help/<context>.html" in the data
// folder) with the desktop's handler.
void ShowHelpContext(int context);
