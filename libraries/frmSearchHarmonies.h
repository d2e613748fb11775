#pragma once

#include "frmSearchColor.h"

// Searches the colours of the local harmonies (deleted harmonies never show).
class TfrmSearchHarmonies : public TfrmSearchColor
{
    Q_OBJECT

public:
    explicit TfrmSearchHarmonies(QWidget *owner = nullptr);

    void RunSearch() override;
};
