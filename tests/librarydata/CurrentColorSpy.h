#pragma once

#include "NullCurrentColor.h"
#include "QORArea.h"

#include <vector>

namespace tw::test {

// Records what a colour-library window makes current.
class TCurrentColorSpy : public TNullCurrentColor
{
public:
    void SetCurrentColor(TColor color, const QString &pickedCode, TSyncViews views) override
    {
        calls.push_back({color, pickedCode, views});
        // The colour window applying the new colour itself.
        if (autoApplyTo && !autoApplyTo->GetLocked())
            autoApplyTo->SetQOR(pickedCode);
    }

    struct Call
    {
        TColor color;
        QString code;
        TSyncViews views;
    };
    std::vector<Call> calls;
    TQORArea *autoApplyTo = nullptr;
};

} // namespace tw::test
