#pragma once

#include <QDialog>
#include <QUrl>

class QAction;
class QLabel;

// "Purchase Materials": what the QOR Code is for, the brand's two links and the
// maker's affiliate page.
class TPurchaseDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TPurchaseDlg(QWidget *owner);

    // The affiliate page: the setting "AffiliateHost" of the program (default
    // kDefaultAffiliateHost) followed by the page's path.
    static QUrl AffiliatePage();
    // A brand link's address: an absolute path is a local file; empty opens nothing.
    static QUrl LinkUrl(const QString &address);

    static constexpr char kDefaultAffiliateHost[] = "https://www.tintwise.com";

    QLabel *Image1 = nullptr;
    QLabel *lblLine1 = nullptr;
    QLabel *lblLine2 = nullptr;
    QLabel *fcLabel3 = nullptr;
    QAction *QORAffiliateWebsite = nullptr;
    QAction *URL1 = nullptr;
    QAction *URL2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *browseAction(const QString &name);
};
