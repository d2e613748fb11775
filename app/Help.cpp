#include "Help.h"

#include "AppFolders.h"
#include "MessageDlg.h"
#include "UserInterface.h"

#include <QDir>
#include <QUrl>

namespace {

// What the user would look for: a file's path, a web page's address. The messages put it
// on a line of its own: a message box breaks a long one anywhere, and a quote before it
// would be left alone at the end of the line above.
QString shown(const QUrl &url)
{
    return url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
}

} // namespace

void ShowHelpContext(int context)
{
    const QUrl page = QUrl::fromLocalFile(GetAppFolder() + QStringLiteral("Help/%1.html").arg(context));
    if (!userInterface().openUrl(page))
        ShowMessageDlg(QStringLiteral("The help could not be opened: no program on this desktop opens its page:\n%1")
                           .arg(shown(page)),
                       TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
}

bool OpenUrlOrSay(const QUrl &url)
{
    if (userInterface().openUrl(url))
        return true;
    ShowMessageDlg((url.isLocalFile() ? QStringLiteral("The file could not be opened: no program on this desktop "
                                                       "opens it:\n%1")
                                      : QStringLiteral("The page could not be opened: no program on this desktop "
                                                       "opens it:\n%1"))
                       .arg(shown(url)),
                   TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
    return false;
}
