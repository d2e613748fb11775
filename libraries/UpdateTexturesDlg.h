#pragma once

#include "UpdatePicturesDlg.h"

namespace tw {
class TClientDataSet;
}

// Brings the colour preview's texture pictures up to date; a closed `textures`
// dataset is created empty first.
class TUpdateTexturesDlg : public TUpdatePicturesDlg
{
    Q_OBJECT

public:
    static constexpr int HelpContext = 1196;

    TUpdateTexturesDlg(QWidget *owner, tw::TClientDataSet &textures);
};
