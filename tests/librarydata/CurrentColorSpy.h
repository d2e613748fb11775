#pragma once

#include "CurrentColor.h"
#include "QORArea.h"

#include <vector>

namespace tw::test {

// Records what a colour-library window makes current.
class TCurrentColorSpy : public TCurrentColor
{
public:
    void SetCurrentColor(TColor color, const QString &pickedCode, TSyncViews views) override
    {
        calls.push_back({color, pickedCode, views});
        // The colour window applying the new colour itself.
        if (autoApplyTo && !autoApplyTo->GetLocked())
            autoApplyTo->SetQOR(pickedCode);
    }
    TColor CurrentColor() const override { return {}; }
    void SyncViews(TColor, TSyncViews) override {}
    void SelectMaterial(int) override {}
    int GetSphereID() const override { return -1; }
    QString GetMaterialName(int) const override { return {}; }
    int DefaultSphereID() const override { return -1; }
    QList<TMaterialItem> MaterialItems() const override { return {}; }
    int MaterialIndex() const override { return -1; }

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
