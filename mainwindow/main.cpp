#include "Program.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    QString reason;
    // Without a screen Qt would abort inside the application object.
    if (!HasDisplay(argc, argv, &reason)) {
        std::fprintf(stderr, "qorhuevant: %s\n", reason.toLocal8Bit().constData());
        return 1;
    }
    TApplication app(argc, argv);
    return RunProgram(app);
}
