#pragma once

#include "Color.h"
#include "ZonepicPropsDlg.h"

#include <QFlags>
#include <QList>
#include <QString>

// The colour window's views a colour can move.
enum class TSyncView : quint8 { svSphere = 1, svGradient = 2, svWheel = 4, svAll = 8 };
Q_DECLARE_FLAGS(TSyncViews, TSyncView)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSyncViews)

// The program's current colour, owned by the colour window. Windows of lower libraries
// make a colour current through this and ask it about the material libraries.
class TCurrentColor
{
public:
    virtual ~TCurrentColor() = default;

    // Makes `color` current: the history and preview record it and, with automatic
    // apply, the selected area takes it. `pickedCode` is the exact code the colour came
    // from (empty when none); the views in `views` then move to the colour.
    virtual void SetCurrentColor(TColor color, const QString &pickedCode = {}, TSyncViews views = {}) = 0;
    virtual TColor CurrentColor() const = 0;
    // Moves the views in `views` to `color`; nothing when the set is empty.
    virtual void SyncViews(TColor color, TSyncViews views) = 0;

    // Selects the material or industry with that id in the material combo without
    // writing it into the selected area.
    virtual void SelectMaterial(int id) = 0;
    // The selected combo item's id; -1 when none.
    virtual int GetSphereID() const = 0;
    // The caption of the first combo item with that id; empty when none.
    virtual QString GetMaterialName(int id) const = 0;
    // The BitmapID of the material flagged default; -1 when none. New areas take it.
    virtual int DefaultSphereID() const = 0;
    // The combo's items, for the area properties dialog.
    virtual QList<TMaterialItem> MaterialItems() const = 0;
    // The combo's selected index; -1 when none.
    virtual int MaterialIndex() const = 0;
};
