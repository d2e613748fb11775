/*
 * Converts between codes and screen colours through TColorManager: a decoding exception gives no
 * value, and clNone gives an empty code.
 */
#include "CodeColor.h"

#include "ColorManager.h"
#include "Exception.h"

std::optional<TColor> colorOfCode(const QString &code)
{
    try {
        return TColorManager::QORtoTColor(code, true);
    } catch (const Exception &) {
        return std::nullopt;
    }
}

QString codeOfColor(TColor color)
{
    if (color == clNone)
        return {};
    QString code;
    TColorManager::TColortoQOR(color, code, true);
    return code;
}
