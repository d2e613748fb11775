#include "Program.h"
#include "RecentDocuments.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QString reason;
    // Without a screen Qt would abort inside the application object.
    if (!HasDisplay(argc, argv, &reason)) {
        std::fprintf(stderr, "qorhuevant: %s\n", reason.toLocal8Bit().constData());
        return 1;
    }
    TApplication app(argc, argv);
    const int status = RunProgram(app);
    if (RecentDocumentsUnderWay()) {
        // An update of the desktop's list that did not end in the time given (a file
        // system that hardly answers): everything of the program's own is written, and
        // the process does not wait for it, nor tear down what it still uses.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
