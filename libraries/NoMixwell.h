#pragma once

#include <QDialog>

class QLabel;

// The borderless popup shown when a formula is asked for but the formulation program
// is not installed: the brand's picture for that case. A click on the picture or on
// "Close Window", or the popup losing activation, closes it with OK.
class TNoMixwell : public QDialog
{
    Q_OBJECT

public:
    explicit TNoMixwell(QWidget *owner);

    QLabel *Image1 = nullptr;
    QLabel *lblClose = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
