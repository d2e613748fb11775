#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class TOptions;

// "Tip of the Day": shows the tips of "Help/tips.dat" one at a time, starting at
// one drawn at random. A missing or damaged tips file shows no tip.
class TTipsDlg : public QDialog
{
    Q_OBJECT

public:
    TTipsDlg(TOptions &options, QWidget *parent = nullptr);

    // The tip texts of a tips file; empty when it is missing or not a tips file.
    static QStringList LoadTips(const QString &path);

    // The tips file shown; "Help/tips.dat" in the data folder unless set.
    void setTipsFile(const QString &path) { m_tipsFile = path; }
    const QStringList &tips() const noexcept { return m_tips; }
    int currentTip() const noexcept { return m_current; }

    QPlainTextEdit *memTip = nullptr;
    QPushButton *btnNextTip = nullptr;
    QPushButton *btnClose = nullptr;
    QComboBox *cbStartupOptions = nullptr;

    void FormShow();
    void btnNextTipClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showTip(int index);

    TOptions &m_options;
    QString m_tipsFile;
    QStringList m_tips;
    int m_current = -1;
};
