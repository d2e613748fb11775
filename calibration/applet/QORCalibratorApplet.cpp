#include "QORCalibratorApplet.h"

#include "CalibratorDLLWrapper.h"
#include "MessageDlg.h"

TQORCalibratorApplet::TQORCalibratorApplet()
    : TQORCalibratorApplet(TCalibratorDLLWrapper::DefaultLibraryPath())
{
}

TQORCalibratorApplet::TQORCalibratorApplet(const QString &libraryPath)
    : FLibraryPath(libraryPath)
{
}

void TQORCalibratorApplet::AppletModuleActivate()
{
    // The library is loaded for this one wizard and freed when the wrapper goes.
    TCalibratorDLLWrapper calibrator(FLibraryPath);
    if (!calibrator.ShowCalibratorModal())
        ShowMessageDlg(QStringLiteral("Unable to locate CalibratorDLL"), TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
}
