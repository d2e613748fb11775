#pragma once

#include "frmSearchColor.h"

// Searches the colours of the local colour charts.
class TfrmSearchIndustries : public TfrmSearchColor
{
    Q_OBJECT

public:
    explicit TfrmSearchIndustries(QWidget *owner = nullptr);

    void RunSearch() override;
};
