/*
 * Collects the helpers that the wizards and the wait window share. These build widgets such as the
 * brand picture, the loading panel and the button row, and turn message numbers into posted Qt
 * events. They also show errors and close a wizard through its event queue, fetch the brand's
 * update query texts from the colour-library service, and word page 2's text. fetchActionTexts
 * needs Branding, dmMain and an open update connection.
 */
#include "UpdateWizardParts.h"

#include "Branding.h"
#include "ColorLibConnection.h"
#include "Exception.h"
#include "MessageDlg.h"
#include "UpdateConnection.h"
#include "UpdateDatabase.h"
#include "dmMain.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tw::wizard {

QEvent::Type messageType(int message)
{
    // Offsets the number from QEvent::User, so message 5 becomes QEvent::User + 5.
    return QEvent::Type(QEvent::User + message);
}

void post(QDialog *wizard, int message)
{
    // The event is delivered later through the event loop, after the current handler returns.
    QCoreApplication::postEvent(wizard, new QEvent(messageType(message)));
}

Qt::WindowFlags noCloseBoxFlags()
{
    // A custom hint with only the title leaves out the close box and the other title-bar buttons.
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

QLabel *brandPicture(QWidget *parent)
{
    auto *picture = new QLabel(parent);
    picture->setObjectName(QStringLiteral("imgPicture"));
    // Scales the brand picture to 140 pixels wide and keeps its proportions; with no brand or
    // picture the label stays empty.
    if (Branding && !Branding->mainPicture().isNull())
        picture->setPixmap(QPixmap::fromImage(Branding->mainPicture().scaledToWidth(140, Qt::SmoothTransformation)));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return picture;
}

TLoadingPanel loadingPanel(QWidget *parent)
{
    TLoadingPanel out;
    out.panel = new QWidget(parent);
    out.panel->setObjectName(QStringLiteral("pnlLoading"));
    out.animation = new QProgressBar(out.panel);
    out.animation->setObjectName(QStringLiteral("Animate1"));
    out.animation->setTextVisible(false);
    // The bar starts at rest; load or showEvent switches it to busy.
    setBusy(out.animation, false);
    auto *layout = new QVBoxLayout(out.panel);
    layout->addWidget(new QLabel(QStringLiteral("Please wait, loading..."), out.panel));
    layout->addWidget(out.animation);
    return out;
}

void setBusy(QProgressBar *animation, bool busy)
{
    // An empty range is Qt's endless busy bar.
    animation->setRange(0, busy ? 0 : 1);
}

TButtons buttons(QDialog *wizard, QLayout *&row)
{
    TButtons out;
    // "&Finish" starts hidden and "&Next" starts disabled, until ShowDone or a successful load
    // change them.
    out.finish = new QPushButton(QStringLiteral("&Finish"), wizard);
    out.finish->setObjectName(QStringLiteral("btnFinish"));
    out.finish->hide();
    out.next = new QPushButton(QStringLiteral("&Next"), wizard);
    out.next->setObjectName(QStringLiteral("btnNext"));
    out.next->setDefault(true);
    out.next->setEnabled(false);
    out.cancel = new QPushButton(QStringLiteral("Cancel"), wizard);
    out.cancel->setObjectName(QStringLiteral("btnCancel"));
    // "Cancel" and "&Help" start disabled; load enables them.
    out.cancel->setEnabled(false);
    out.help = new QPushButton(QStringLiteral("&Help"), wizard);
    out.help->setObjectName(QStringLiteral("btnHelp"));
    out.help->setEnabled(false);
    auto *layout = new QHBoxLayout;
    layout->addStretch();
    for (QPushButton *b : {out.finish, out.next, out.cancel, out.help})
        layout->addWidget(b);
    // The caller receives the row through this out parameter, ready to be added to its layout.
    row = layout;
    return out;
}

QString errorText(const std::exception &e)
{
    // The program's own exceptions supply their message; any other exception falls back to what().
    const auto *error = dynamic_cast<const Exception *>(&e);
    return error ? error->message() : QString::fromLocal8Bit(e.what());
}

void closeWithError(QDialog *wizard, const QString &text)
{
    ShowMessageDlg(text, TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
    // Closes only after the message box is dismissed, by posting the close message instead of
    // closing inside the current handler.
    post(wizard, CloseMessage);
}

void postLoadOnShow(QDialog *wizard, const QShowEvent *event)
{
    // Only a show the program causes starts loading.
    if (!event->spontaneous())
        post(wizard, LoadMessage);
}

bool handleMessage(QDialog *wizard, QEvent *event, const std::function<void()> &loading)
{
    if (event->type() == messageType(LoadMessage)) {
        guarded(loading);
        return true;
    }
    if (event->type() == messageType(CloseMessage)) {
        wizard->done(QDialog::Rejected);
        return true;
    }
    return false;
}

bool canCancel(const QPushButton *cancel)
{
    // A hidden "Cancel", as on a page where it is not shown, blocks Escape just as a disabled one
    // does.
    return cancel->isEnabled() && cancel->isVisible();
}

QStringList fetchActionTexts(const QList<int> &actions)
{
    if (!Branding)
        throw Exception(QStringLiteral("The update queries come with the brand, and none is loaded."));
    if (!dmMain)
        throw Exception(QStringLiteral("The update needs the main data module."));
    tw::TUpdateConnection *connection = dmMain->updateConnection();
    if (!connection)
        throw Exception(QStringLiteral("The remote update database is not connected."));
    const int product = Branding->GetProductID();
    // Asks for all the actions' texts in one call for the brand's product.
    const std::unique_ptr<tw::TPendingCall> call = dmMain->connUCL.StartGetBrandingActions(product, actions);
    try {
        connection->Await(*call);
    } catch (const EAbort &) {
        // An abort while waiting tells the service to stop before the abort is rethrown; an error
        // from that request is ignored.
        try {
            if (dmMain)
                dmMain->connUCL.CancelDownload();
        } catch (const Exception &) {
            // The service is gone; nothing of ours runs there.
        }
        throw;
    }
    // Throws when the call failed, before its arguments are read.
    call->check();
    const QStringList texts = call->arguments().value(0).toStringList();
    // Texts are matched to actions by position: for actions {3, 7} answered with one text, the
    // text at index 1 is empty and the exception names 7.
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (texts.value(i).isEmpty())
            throw Exception(QStringLiteral("The update query %1 of product %2 could not be read from the colour library.")
                                .arg(actions[i])
                                .arg(product));
    return texts;
}

bool connectUpdateDatabase(QDialog *wizard)
{
    if (!dmMain) {
        closeWithError(wizard, QStringLiteral("The update needs the main data module."));
        return false;
    }
    // The connect step answers an error text on failure and nothing on success.
    if (const std::optional<QString> failure = ConnectUpdateDatabase(*dmMain)) {
        closeWithError(wizard, *failure);
        return false;
    }
    return true;
}

QString doneText(int written, const QStringList &skipped)
{
    // Three written and none skipped gives the up-to-date text; none written and none skipped
    // gives the nothing-held text; two written and "A", "B" skipped gives the partial heading,
    // then A and B on separate lines.
    if (skipped.isEmpty() && written > 0)
        return QStringLiteral("Your material libraries are up to date.");
    if (skipped.isEmpty())
        return QStringLiteral("Nothing was downloaded: the update database holds none of the chosen items.");
    const QString head = written > 0 ? QStringLiteral("Some of the chosen items were not downloaded:")
                                     : QStringLiteral("Nothing was downloaded:");
    return head + QLatin1Char('\n') + skipped.join(QLatin1Char('\n'));
}

} // namespace tw::wizard
