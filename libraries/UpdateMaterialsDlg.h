#pragma once

#include "UpdatePicturesDlg.h"

// Brings the material pictures of the data module's industries up to date.
class TUpdateMaterialsDlg : public TUpdatePicturesDlg
{
    Q_OBJECT

public:
    static constexpr int HelpContext = 1144;

    explicit TUpdateMaterialsDlg(QWidget *owner = nullptr);
};
