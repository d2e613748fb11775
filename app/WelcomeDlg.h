#pragma once

#include <QDialog>
#include <QImage>

class QCheckBox;
class QPushButton;
class QRadioButton;
class TOptions;

// "Welcome to QOR Huevant": what to do first. `Choice` is read by the caller:
// 1 start, 2 open the last edited image, 3 colorize the sample, 4 tutorial, 5 help.
class TWelcomeDlg : public QDialog
{
    Q_OBJECT

public:
    TWelcomeDlg(TOptions &options, const QImage &welcomePicture, QWidget *parent = nullptr);

    int Choice = 3;

    QRadioButton *rbSample = nullptr;
    QRadioButton *rbStart = nullptr;
    QRadioButton *rbLastImage = nullptr;
    QRadioButton *rbTutorial = nullptr;
    QRadioButton *rbHelp = nullptr;
    QCheckBox *chkShowAtStartup = nullptr;
    QPushButton *btnNext = nullptr;

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void radioClick(QRadioButton *box);

    TOptions &m_options;
    QImage m_picture;
};
