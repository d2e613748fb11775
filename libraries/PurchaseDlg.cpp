/*
 * Builds the purchase dialog: a picture, a fixed explanation, two brand links and an affiliate
 * link, each link a label that the dialog's event filter turns into something clickable. Each link
 * label maps to a QAction whose data holds the URL, and triggering the action opens it. The
 * affiliate URL is set once here, while the brand's picture, captions and URLs are read from
 * Branding in showEvent each time the dialog is shown, so a brand loaded after construction still
 * appears.
 */
#include "PurchaseDlg.h"

#include "AppFolders.h"
#include "Branding.h"
#include "Help.h"
#include "MessageDlg.h"
#include "Options.h"
#include "Registry.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TPurchaseDlg::TPurchaseDlg(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("PurchaseDlg"));
    setWindowTitle(QStringLiteral("Purchase Materials"));
    // The white Window colour is only painted because auto-fill is on; the labels paint no
    // background of their own, so the whole dialog shows white.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto *layout = new QVBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(
        QStringLiteral("The QOR Code identifies a colour exactly and communicates it accurately, so that a retailer "
                       "can reproduce it in paint, stucco, sealant and other coloured building materials."),
        this);
    text->setWordWrap(true);
    lblLine1 = new QLabel(this);
    lblLine1->setObjectName(QStringLiteral("lblLine1"));
    lblLine2 = new QLabel(this);
    lblLine2->setObjectName(QStringLiteral("lblLine2"));
    fcLabel3 = new QLabel(QStringLiteral("Click here to visit the QOR Affiliate Website"), this);
    fcLabel3->setObjectName(QStringLiteral("fcLabel3"));
    auto *note = new QLabel(QStringLiteral("(Locate a QOR Affiliate for other colored materials)"), this);
    note->setAlignment(Qt::AlignCenter);
    // All three links share one event filter, and eventFilter tells them apart by pointer, so a
    // new link label also needs its own branch there.
    for (QLabel *link : {lblLine1, lblLine2, fcLabel3}) {
        // Brand text is never markup.
        link->setTextFormat(Qt::PlainText);
        link->setAlignment(Qt::AlignCenter);
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    for (QWidget *w : std::initializer_list<QWidget *>{Image1, text, lblLine1, lblLine2, fcLabel3, note, buttons})
        layout->addWidget(w);

    // The two brand actions get no data here; until showEvent sets it their data is an empty URL,
    // and triggering them opens nothing.
    QORAffiliateWebsite = browseAction(QStringLiteral("QORAffiliateWebsite"));
    QORAffiliateWebsite->setData(AffiliatePage());
    URL1 = browseAction(QStringLiteral("URL1"));
    URL2 = browseAction(QStringLiteral("URL2"));
}

QAction *TPurchaseDlg::browseAction(const QString &name)
{
    auto *action = new QAction(this);
    action->setObjectName(name);
    // An empty or unparsable URL, such as the empty QUrl that LinkUrl returns for an empty
    // address, is dropped without any message.
    connect(action, &QAction::triggered, this, [action] {
        const QUrl url = action->data().toUrl();
        if (url.isValid() && !url.isEmpty())
            guarded([&] { OpenUrlOrSay(url); });
    });
    return action;
}

QUrl TPurchaseDlg::AffiliatePage()
{
    QString host = QString::fromLatin1(kDefaultAffiliateHost);
    TRegistry registry;
    if (registry.OpenKey(GetRegistryBaseKey(), false))
        host = ReadStringDef(registry, QStringLiteral("AffiliateHost"), host);
    // Stripping every trailing slash leaves exactly one slash between host and path: a setting
    // ending in two slashes gives the same page as one ending in none.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return QUrl(host + QStringLiteral("/affiliates/affiliates.htm"));
}

QUrl TPurchaseDlg::LinkUrl(const QString &address)
{
    if (address.isEmpty())
        return {};
    // An absolute path becomes a file URL, so a brand may point at a local document; anything else
    // is parsed as a URL as it stands.
    if (QDir::isAbsolutePath(address))
        return QUrl::fromLocalFile(address);
    return QUrl(address);
}

void TPurchaseDlg::showEvent(QShowEvent *event)
{
    if (Branding) {
        Image1->setPixmap(QPixmap::fromImage(Branding->purchasePicture()));
        const struct
        {
            QLabel *label;
            QAction *action;
            QString caption;
            QString url;
        } links[] = {{lblLine1, URL1, Branding->GetLink1Caption(), Branding->GetLink1URL()},
                     {lblLine2, URL2, Branding->GetLink2Caption(), Branding->GetLink2URL()}};
        // A link with an empty caption is hidden and its action keeps whatever data it already
        // had; the missing-file check still runs for any non-empty URL.
        for (const auto &link : links) {
            link.label->setText(link.caption);
            link.label->setVisible(!link.caption.isEmpty());
            if (!link.caption.isEmpty())
                link.action->setData(LinkUrl(link.url));
            // A brand's link to a local file that is not installed cannot be followed.
            const QString missing = link.url.isEmpty() ? QString() : MissingFileHint(link.url);
            link.label->setEnabled(missing.isEmpty());
            link.action->setEnabled(missing.isEmpty());
            link.label->setToolTip(missing);
        }
    } else {
        // Without a brand the picture is left unchanged and both brand links are hidden; the
        // affiliate link stays.
        lblLine1->hide();
        lblLine2->hide();
    }
    // Sized for the picture and the links it shows now (Qt sized it before), and then
    // centred on its owner by the dialog's own show.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    QDialog::showEvent(event);
}

bool TPurchaseDlg::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    // Enter underlines the label and Leave removes the underline; these events still go on to the
    // base filter rather than being consumed.
    if (label && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QFont font = label->font();
        font.setUnderline(event->type() == QEvent::Enter);
        label->setFont(font);
    } else if (label && event->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Any other watched label is the affiliate one. Returning true consumes the release, so
        // nothing else handles it.
        QAction *action = label == lblLine1 ? URL1 : label == lblLine2 ? URL2 : QORAffiliateWebsite;
        action->trigger();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
