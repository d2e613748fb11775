#pragma once

#include "CurrentColor.h"

namespace tw::test {

// A current colour that keeps nothing: every call does nothing and every question
// answers "none". Test doubles override what they record or answer.
class TNullCurrentColor : public TCurrentColor
{
public:
    void SetCurrentColor(TColor, const QString &, TSyncViews) override {}
    TColor CurrentColor() const override { return {}; }
    void SyncViews(TColor, TSyncViews) override {}
    void SelectMaterial(int) override {}
    int GetSphereID() const override { return -1; }
    QString GetMaterialName(int) const override { return {}; }
    int DefaultSphereID() const override { return -1; }
    QList<TMaterialItem> MaterialItems() const override { return {}; }
    int MaterialIndex() const override { return -1; }
};

} // namespace tw::test
