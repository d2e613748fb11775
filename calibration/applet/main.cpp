// tonaret: started by the desktop's settings entry; one start runs the wizard once.
#include "QORCalibratorApplet.h"

#include "HiddenWindows.h"
#include "MessageDlg.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    KeepHiddenWindowsOffTheDesktop();
    TQORCalibratorApplet applet;
    QApplication::setApplicationDisplayName(applet.Caption());
    guarded([&] { applet.AppletModuleActivate(); });
    return 0;
}
