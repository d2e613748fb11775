/*
 * Runs the picture update wizard shared by the material and texture wizards. Loading fetches one
 * brand query text, has the updates source list what it offers, and fills page 1 with ticked rows.
 * "&Next" copies the ticked rows one by one, marking each with a status picture. It then clones
 * the rows onto page 2 and ends the wizard with OK. The size total and the row data roles are the
 * state that links listing and copying.
 */
#include "UpdatePicturesDlg.h"

#include "Exception.h"
#include "MessageDlg.h"
#include "PictureUpdates.h"
#include "UpdateDatabase.h"
#include "UpdateWizardParts.h"
#include "dmMain.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// Each row keeps its update's id and size on column 0 under these roles, so copying needs no other
// lookup.
constexpr int IdRole = Qt::UserRole;
constexpr int SizeRole = Qt::UserRole + 1;

// Builds a read-only, flat, row-selecting list with a description, an industry and a right-aligned
// size column; page 1 and page 2 use the same shape.
QTreeWidget *updateList(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Industry"), QStringLiteral("Size")});
    list->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    return list;
}

// 0 copying (an arrow), 1 copied (a tick), 2 failed (a cross).
QIcon statusPicture(int status)
{
    // Draws the picture in code at 16×16 on a transparent pixmap, so no image resource is needed.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(status == 0 ? QColor(30, 90, 200) : status == 1 ? QColor(20, 140, 40) : QColor(200, 30, 30), 2.5);
    p.setPen(pen);
    if (status == 0) {
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        p.drawLine(QPointF(9, 4), QPointF(13, 8));
        p.drawLine(QPointF(9, 12), QPointF(13, 8));
    } else if (status == 1) {
        p.drawLine(QPointF(3, 9), QPointF(6.5, 12.5));
        p.drawLine(QPointF(6.5, 12.5), QPointF(13, 4));
    } else {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(picture);
}

} // namespace

TUpdatePicturesDlg::TUpdatePicturesDlg(QWidget *owner, const QString &caption, int helpContext, int action,
                                       std::unique_ptr<TPictureUpdates> updates, bool countDownWhileCopying)
    : TUpdateWizardDlg(owner, caption, helpContext)
    , m_updates(std::move(updates))
    , m_action(action)
    , m_countDown(countDownWhileCopying)
{
    // Fills the icon array in TStatus order, so imlStatus[stFailed] is the cross.
    for (int i = 0; i < 3; ++i)
        imlStatus[i] = statusPicture(i);

    lblDownloadSize = new QLabel(QStringLiteral("0 KB"), tsUpdates);
    lblDownloadSize->setObjectName(QStringLiteral("lblDownloadSize"));
    lvUpdates = updateList(tsUpdates, "lvUpdates");
    btnSelectAll = new QPushButton(QStringLiteral("&Select All"), tsUpdates);
    btnClearAll = new QPushButton(QStringLiteral("&Clear All"), tsUpdates);
    auto *size = new QHBoxLayout;
    size->addWidget(new QLabel(QStringLiteral("Total download size:"), tsUpdates));
    size->addWidget(lblDownloadSize);
    size->addStretch();
    auto *choose = new QHBoxLayout;
    choose->addWidget(btnSelectAll);
    choose->addWidget(btnClearAll);
    choose->addStretch();
    auto *updatesPage = new QVBoxLayout(tsUpdates);
    updatesPage->addLayout(size);
    // The loading panel made by the base wizard is placed between the total and the list on page
    // 1.
    updatesPage->addWidget(pnlLoading);
    updatesPage->addWidget(lvUpdates, 1);
    updatesPage->addLayout(choose);

    lvDone = updateList(tsDone, "lvDone");
    lvDone->setEnabled(false);
    doneLayout()->addWidget(lvDone, 1);

    pnlProgress = new QWidget(this);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    ProgressBar1 = new QProgressBar(pnlProgress);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    auto *progress = new QHBoxLayout(pnlProgress);
    progress->addWidget(new QLabel(QStringLiteral("Download progress:"), pnlProgress));
    progress->addWidget(ProgressBar1, 1);
    pnlProgress->hide();
    // Must run after the progress panel exists, because arrange places it between the pages and
    // the buttons.
    arrange(pnlProgress, QSize(560, 380));

    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { btnClearAllClick(); });
}

TUpdatePicturesDlg::~TUpdatePicturesDlg() = default;

// Answers Failed, Nothing or Offered for the base wizard's load step.
TUpdateWizardDlg::TLoaded TUpdatePicturesDlg::Loading()
{
    std::vector<TPictureUpdate> listed;
    try {
        // Only one action is requested, so its text is the first one; fetchActionTexts has already
        // thrown if that text was empty.
        listed = m_updates->List(tw::wizard::fetchActionTexts({m_action}).value(0));
    } catch (const EAbort &) {
        return TLoaded::Failed;
    } catch (const std::exception &e) {
        tw::wizard::closeWithError(this, tw::wizard::errorText(e));
        return TLoaded::Failed;
    }

    lvUpdates->setUpdatesEnabled(false);
    lvUpdates->clear();
    // Resets the total before summing, so loading twice does not add up the sizes twice.
    FTotalKB = 0;
    for (const TPictureUpdate &u : listed) {
        auto *item = new QTreeWidgetItem(lvUpdates, {u.caption, u.industry, TPictureUpdates::FormatKB(u.sizeKB)});
        item->setData(0, IdRole, u.id);
        item->setData(0, SizeRole, double(u.sizeKB));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // Every listed update starts ticked.
        item->setCheckState(0, Qt::Checked);
        FTotalKB += u.sizeKB;
    }
    lvUpdates->setUpdatesEnabled(true);
    ShowTotal();
    // An empty list sends the base wizard straight to page 2, and "&Finish" then ends with Cancel.
    return listed.empty() ? TLoaded::Nothing : TLoaded::Offered;
}

void TUpdatePicturesDlg::ShowTotal()
{
    lblDownloadSize->setText(TPictureUpdates::FormatKB(FTotalKB));
}

// Only the check boxes change; the total shown stays the sum of all listed sizes.
void TUpdatePicturesDlg::setChecks(bool checked)
{
    lvUpdates->setUpdatesEnabled(false);
    for (int i = 0; i < lvUpdates->topLevelItemCount(); ++i)
        lvUpdates->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    lvUpdates->setUpdatesEnabled(true);
}

void TUpdatePicturesDlg::btnSelectAllClick()
{
    setChecks(true);
}

void TUpdatePicturesDlg::btnClearAllClick()
{
    setChecks(false);
}

void TUpdatePicturesDlg::btnNextClick()
{
    const int count = lvUpdates->topLevelItemCount();
    // With no rows there is nothing to copy, and no control is disabled.
    if (count == 0)
        return;
    const QList<QWidget *> controls{lvUpdates, btnSelectAll, btnClearAll, btnFinish, btnNext, btnCancel, btnHelp};
    for (QWidget *w : controls)
        w->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor re-enables the controls and restores the cursor on every way out, including
    // the rethrown abort.
    struct Restore
    {
        const QList<QWidget *> &controls;
        ~Restore()
        {
            for (QWidget *w : controls)
                w->setEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } restore{controls};

    pnlProgress->show();
    // Paints the list background in the button colour, so the list looks read-only while copying.
    QPalette palette = lvUpdates->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    lvUpdates->setPalette(palette);
    // The ticks are read before the check boxes are removed, because after that the rows no longer
    // carry a check state.
    std::vector<bool> ticked(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = lvUpdates->topLevelItem(i);
        ticked[size_t(i)] = item->checkState(0) == Qt::Checked;
        // Clearing the check-state data removes the row's check box, so ticks cannot change during
        // the copy.
        item->setData(0, Qt::CheckStateRole, QVariant());
    }
    // The range counts every row, but only copied rows advance the bar: with 5 rows and 3 copied,
    // it ends at 3 of 5.
    ProgressBar1->setRange(0, count);
    ProgressBar1->setValue(0);

    int failed = 0;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = lvUpdates->topLevelItem(i);
        if (!ticked[size_t(i)]) {
            // Unticked rows still let events run, so the window keeps painting.
            QCoreApplication::processEvents();
            continue;
        }
        item->setIcon(0, imlStatus[stCopying]);
        QCoreApplication::processEvents();
        try {
            m_updates->Copy(item->data(0, IdRole).toInt());
            item->setIcon(0, imlStatus[stCopied]);
            ProgressBar1->setValue(ProgressBar1->value() + 1);
            if (m_countDown) {
                // Subtracts the copied row's size, for example 300 KB listed minus a 120 KB row
                // copied shows 180 KB.
                FTotalKB -= float(item->data(0, SizeRole).toDouble());
                ShowTotal();
            }
        } catch (const EAbort &) {
            // An abort leaves the loop; Restore still re-enables the controls.
            throw; // the program is ending
        } catch (const std::exception &e) {
            // The row stays as it was locally; the wizard goes on with the next.
            item->setIcon(0, imlStatus[stFailed]);
            item->setToolTip(0, tw::wizard::errorText(e));
            ++failed;
        }
        QCoreApplication::processEvents();
    }

    // Clones carry each row's status icon and failure tooltip onto page 2.
    lvDone->clear();
    for (int i = 0; i < count; ++i)
        lvDone->addTopLevelItem(lvUpdates->topLevelItem(i)->clone());
    // A failed copy is not "up to date": the crossed rows carry their reasons.
    if (failed > 0)
        lblDone->setText(failed == 1 ? QStringLiteral("1 picture could not be copied; hold the pointer over its crossed "
                                                      "row to see why.")
                                     : QStringLiteral("%1 pictures could not be copied; hold the pointer over a crossed "
                                                      "row to see why.")
                                           .arg(failed));
    // Ends with OK even when some copies failed, since the others were written.
    ShowDone(QDialog::Accepted);
}
