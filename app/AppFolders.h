#pragma once

#include <QString>

// The program's read-only data folder, with a trailing '/': the folder of the running
// program in a build tree, <prefix>/share/qorhuevant when installed. Base of "Data/",
// "Help/", "Tutorials/" and the built-in layouts.
QString GetAppFolder();

// The user's folder for everything the program writes (layouts, caches, the local
// colour database), with a trailing '/'; created when missing.
QString GetWritableFolder();

// The folder of the program's own shared libraries (the calibration library),
// with a trailing '/': the program's folder in a build tree, <prefix>/lib/qorhuevant
// when installed.
QString GetLibraryFolder();

QString GetDefaultTutorialsPath();
QString GetTutorialProgramPath();
// Opens the tutorial program with the desktop's handler when it is installed; a failure
// is not reported.
void RunTutorialProgram(const QString &program = GetTutorialProgramPath());

// The sample document the program ships: a room with its walls marked.
QString GetSampleDocumentPath();

// Why the entry that opens `address` cannot be used: a hint naming the local file that
// is not there, or empty when the address is a web page or its file exists.
QString MissingFileHint(const QString &address);
