#pragma once

#include <QDialog>

class QLabel;

// The about box: version, maker, home page, operating system and memory.
class TAboutDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr auto Version = "2.14.10.06";

    TAboutDlg(const QString &applicationTitle, const QString &homePageUrl, QWidget *parent = nullptr);

    // The running system's name and kernel; string 1037 when the system says nothing.
    static QString OperatingSystemDescription();
    // Physical memory in KB with thousands separators, e.g. "16,318,412 KB"; empty
    // when the system does not tell.
    static QString MemoryDescription();

    QLabel *lblVersion = nullptr;
    QLabel *lblHomePage = nullptr;
    QLabel *lblOS = nullptr;
    QLabel *lblMemory = nullptr;

private:
    QString m_homePage;
};
