#include "Help.h"

#include "AppFolders.h"
#include "UserInterface.h"

#include <QUrl>

void ShowHelpContext(int context)
{
    userInterface().openUrl(QUrl::fromLocalFile(GetAppFolder() + QStringLiteral("Help/%1.html").arg(context)));
}
