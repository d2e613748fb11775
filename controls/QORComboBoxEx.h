#pragma once

#include <QComboBox>

// The material combo box of the colour and colour-preview tool windows. It must keep its
// selected item when its tool window docks into a tab host or floats out of one, and
// select the new last item when its list shrank below the selection. A Qt widget keeps
// its state when it is re-parented and QComboBox moves the selection onto the remaining
// items itself, so this class only gives those windows their named type; its test holds
// the behaviour they rely on.
class TQORComboBoxEx : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
};
