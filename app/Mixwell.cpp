#include "Mixwell.h"

#include "ColorManagerException.h"
#include "Options.h"
#include "QORColorModel.h"
#include "Registry.h"
#include "UserInterface.h"

#include <QFileInfo>

QString GetMixwellPath()
{
    const QString fallback = QString::fromLatin1(kDefaultMixwellPath);
    TRegistry registry;
    if (!registry.OpenKey(GetRegistryBaseKey(), false))
        return fallback;
    const QString path = ReadStringDef(registry, QStringLiteral("MixwellPath"), fallback);
    return path.isEmpty() ? fallback : path;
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
