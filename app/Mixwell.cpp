#include "Mixwell.h"

#include "ColorManagerException.h"
#include "QORColorModel.h"
#include "UserInterface.h"

#include <QFileInfo>
#include <QSettings>

QString GetMixwellPath()
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tintwise"),
                             QStringLiteral("QOR Huevant.2"));
    const QString path = settings.value(QStringLiteral("MixwellPath")).toString();
    return path.isEmpty() ? QString::fromLatin1(kDefaultMixwellPath) : path;
}

bool IsMixwellInstalled()
{
    const QFileInfo program(GetMixwellPath());
    return program.isFile() && program.isExecutable();
}

void RunMixwell(const QString &code)
{
    // The code goes to another program: only a text made of code symbols passes, and it
    // travels as one argument, never through a shell.
    QString checked = code;
    if (!TQORColorModel::IsValid(checked))
        throw EInvalidQORCode(fillMessage(ColorMessages::EX_INVALID_QOR_12_CODE, {code}));
    const QString program = GetMixwellPath();
    const QString failure = userInterface().startProgram(program, {QStringLiteral("-QOR"), checked},
                                                         QFileInfo(program).absolutePath());
    if (!failure.isEmpty())
        throw Exception(failure);
}
