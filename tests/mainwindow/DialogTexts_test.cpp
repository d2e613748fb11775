#include "MainWindowFixture.h"

#include "ApplyOnOpenDlg.h"
#include "CutLabels.h"
#include "Options.h"
#include "PaintCalcuWzd.h"
#include "QORArea.h"
#include "QORAreas.h"
#include "ReconcileErrorDlg.h"
#include "UpdateMaterialsDlg.h"
#include "UserInterfaceRecorder.h"
#include "dmCCSchemes.h"
#include "dmHarmoniesSchemes.h"
#include "frmImage.h"
#include "toolWndColor.h"
#include "toolWndColorPreview.h"
#include "toolWndHarmonies.h"
#include "toolWndIndustry.h"
#include "toolWndZonepic.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>

namespace {

// Sees every dialog as it shows, at the size it opens with: once it is laid out and
// sized and its own show handler has filled it in (the show-to-parent notice comes after
// that), before anything it posts to itself runs. Records its class and its cut labels.
class TDialogShows : public QObject
{
public:
    TDialogShows() { qApp->installEventFilter(this); }
    ~TDialogShows() override { qApp->removeEventFilter(this); }

    QStringList shown;
    QStringList cut;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && (widget->windowType() == Qt::Dialog || widget->isModal())) {
                shown.append(QLatin1String(widget->metaObject()->className()));
                cut += CutLabels(*widget);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Every dialog of the program, opened as the user opens it, shows the whole of its
// labels: no word-wrapped text cut off at the bottom, no picture cut.
class DialogTextsTest : public MainWindowFixture
{
protected:
    // Runs `open`, closing each modal window it brings up once that is the active one;
    // `inside` is given each first, and then it is closed when it is active again.
    static void openAndClose(const std::function<void()> &open, const std::function<void(QWidget *)> &inside)
    {
        QSet<QWidget *> given;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (inside && !given.contains(dialog)) {
                given.insert(dialog);
                inside(dialog);
            } else {
                dialog->reject();
            }
        });
        poll.start();
        open();
    }

    tw::test::ScopedUserInterfaceRecorder ui;
};

TEST_F(DialogTextsTest, EveryDialogOpensWithItsLabelsWhole)
{
    showMainWindow();
    TfrmImage &w = *window;
    // A picture with a coloured area, for the report.
    const auto colouredArea = [&] {
        openPicture(filled(400, 300, qRgb(200, 200, 200)));
        TQORArea &area = w.FQORAreas->Add();
        area.BuildArea(QRegion(20, 20, 100, 80), true);
        area.SetColor(TColor(0x00336699));
        toolWndZonepic->RefreshAreaList();
        w.SelectArea(&area);
        w.tsEdit->setCurrentIndex(TfrmImage::emColorize);
        QCoreApplication::sendPostedEvents();
        // As when the program next waits for the user.
        toolWndZonepic->UpdateActions();
    };

    const tw::TReconcileError error{QStringLiteral("pvUserColors"), 17,
                                    QStringLiteral("The row was changed by another user since it was read; it "
                                                   "cannot be written over without losing that change.")};
    const struct
    {
        const char *opens;
        std::function<void()> open;
        std::function<void(QWidget *)> inside = {};
    } rows[] = {
        {"TPaintCalcuWzd", [&] { w.PaintCalculator1->trigger(); }},
        // The picture's scale, from the calculator's button.
        {"TPaintCalcuWzd TCalibrateImgDlg", [&] { w.PaintCalculator1->trigger(); },
         [](QWidget *modal) {
             if (auto *calculator = qobject_cast<TPaintCalcuWzd *>(modal))
                 QTimer::singleShot(0, calculator->DefineScale, &QAction::trigger);
             else
                 static_cast<QDialog *>(modal)->reject();
         }},
        {"TAboutDlg", [&] { w.HelpAbout1->trigger(); }},
        {"TOptionsDlg", [&] { w.ToolsOptions1->trigger(); }},
        {"TApplyOnOpenDlg",
         [&] {
             TApplyOnOpenDlg dialog(*Options);
             dialog.exec();
         }},
        {"TTipsDlg", [&] { w.TipoftheDay1->trigger(); }},
        {"TWelcomeDlg",
         [&] {
             Options->ShowWelcomeScreen = true;
             w.HandleStartup();
             Options->ShowWelcomeScreen = false;
         }},
        {"TPurchaseDlg", [&] { w.PurchaseMaterials1->trigger(); }},
        {"TReportFormV2",
         [&] {
             colouredArea();
             // From the areas palette's tool bar.
             toolWndZonepic->GenerateReport1->trigger();
         }},
        {"TReconcileErrorDlg", [&] { TReconcileErrorDlg::ask(error, &w); }},
        {"TUpdateMaterialsDlg",
         [&] {
             TUpdateMaterialsDlg dialog(toolWndColor);
             dialog.exec();
         }},
        {"TUpdateTexturesDlg", [&] { toolWndColorPreview->Updatetextures1Click(); }},
        {"TUpdateColorChartsDlg",
         [&] { toolWndIndustry->lcldmSchemes->updateDialog(*toolWndIndustry->lcldmSchemes); }},
        {"TUpdateColorSchemesDlg",
         [&] { toolWndHarmonies->lcldmSchemes->updateDialog(*toolWndHarmonies->lcldmSchemes); }},
    };
    TDialogShows dialogs;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.opens);
        const qsizetype before = dialogs.shown.size();
        openAndClose(row.open, row.inside);
        const QStringList opened = dialogs.shown.mid(before);
        EXPECT_TRUE(opened.join(QLatin1Char(' ')).startsWith(QLatin1String(row.opens)))
            << "opened " << opened.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(dialogs.cut.join(QLatin1Char('\n')).toStdString(), "");
}

// Every palette the View menu opens, floating or in its tab host, shows the whole of its
// labels (the colour libraries' company names wrap).
TEST_F(DialogTextsTest, EveryPaletteShowsItsLabelsWhole)
{
    showMainWindow();
    TfrmImage &w = *window;
    // The start-up's layout first, which hides them.
    QCoreApplication::sendPostedEvents();
    // The colour palette's first show asks to update the material libraries: not now.
    ui->answers = {7};
    for (QAction *entry : {w.ViewColor1, w.ViewHistory1, w.ViewPreview1, w.ViewColorGrabber1, w.ViewMyColors1,
                           w.ViewIndustryColors1, w.ViewHarmonies1, w.ViewZonepic1, w.ViewAlbums1, w.ViewTools1})
        entry->trigger();
    QCoreApplication::sendPostedEvents();
    QStringList cut;
    int palettes = 0;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowType() == Qt::Tool) {
            ++palettes;
            cut += CutLabels(*top);
        }
    }
    EXPECT_GE(palettes, 5);
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
