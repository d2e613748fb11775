/*
 * Derives the calculated fields of a colour-chart colour: a rating image index from the raw
 * rating, and the screen colour with its gamut mark from the trimmed code.
 */
#include "ColorChartFields.h"

#include "CodeScreenColor.h"
#include "ColorManager.h"
#include "Exception.h"

#include <algorithm>

int LocalRating(const QVariant &rating)
{
    if (!rating.isValid() || rating.isNull())
        return 0;
    bool ok = false;
    const qlonglong value = rating.toLongLong(&ok);
    if (!ok)
        return 0;
    // Rating 3 gives image 2, Rating 9 is clamped to 4, and Rating 0 gives -1, which is clamped to
    // 0.
    return int(std::clamp<qlonglong>(value - 1, 0, kMaxRatingImage));
}

TColorChartFields ColorChartFields(const QVariant &rating, const QString &code)
{
    TColorChartFields fields;
    fields.lclRating = LocalRating(rating);
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return fields;
    try {
        bool outOfGamut = false;
        fields.color = CodeScreenColor(trimmed, outOfGamut);
        fields.isInGamut = outOfGamut ? kOutOfGamutImage : kInGamutImage;
    } catch (const Exception &) {
        // A code that does not decode shows no colour.
    }
    return fields;
}

bool NeedsWhiteText(TColor color)
{
    int h = 0, s = 0, v = 0;
    TColorManager::TColortoHSV(color, h, s, v);
    return v <= 40;
}
