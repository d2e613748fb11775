#include "frmImage.h"

#include "dmMain.h"

#include "AboutDlg.h"
#include "ApplyColorsDlg.h"
#include "AppFolders.h"
#include "DialogStacking.h"
#include "ApplyOnOpenDlg.h"
#include "AreaPainter.h"
#include "AwayFromGui.h"
#include "BaseToolWindowForm.h"
#include "Branding.h"
#include "CalibratorDLLWrapper.h"
#include "DesktopSwitcher.h"
#include "DragColorObject.h"
#include "Desktops.h"
#include "DocumentError.h"
#include "Exception.h"
#include "FileInfoDlg.h"
#include "FileNotices.h"
#include "Help.h"
#include "ImageViewer.h"
#include "JpegCodec.h"
#include "MessageDlg.h"
#include "Mixwell.h"
#include "ModeTabBar.h"
#include "NoMixwell.h"
#include "Options.h"
#include "OptionsDlg.h"
#include "PasteUndo.h"
#include "OwnCopy.h"
#include "PIMCtrl.h"
#include "PixelSelectorDlg.h"
#include "PictureFile.h"
#include "PaintCalcuWzd.h"
#include "PictureFilters.h"
#include "PictureLoader.h"
#include "PicturePrinting.h"
#include "PrintOptionsDlg.h"
#include "PurchaseDlg.h"
#include "Printer.h"
#include "QORAreas.h"
#include "QORImage.h"
#include "ReportFormV2.h"
#include "SafeFileWriter.h"
#include "ShellTreeView.h"
#include "SplashDlg.h"
#include "StringTable.h"
#include "Termination.h"
#include "TipsDlg.h"
#include "ToolRouter.h"
#include "UndoManager.h"
#include "WelcomeDlg.h"
#include "WindowPlacement.h"
#include "frmToolToolBars.h"
#include "toolWndAlbums.h"
#include "toolWndColor.h"
#include "toolWndColorPreview.h"
#include "toolWndHistory.h"
#include "toolWndTools.h"
#include "toolWndZonepic.h"
#include "toolWndHarmonies.h"
#include "toolWndIndustry.h"
#include "toolWndMyColors.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMoveEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <utility>

#include <sys/stat.h>

TfrmImage *frmImage = nullptr;

namespace {

// Message 2024 is posted once per process, however many main windows there are.
bool StartupOpenPending = true;

constexpr int kPendingRetryMs = 100;

class TWindowMessageEvent : public QEvent
{
public:
    explicit TWindowMessageEvent(int number)
        : QEvent(Type(QEvent::User + number))
    {
    }
};

// The Qt filter of a string-table filter "Name (*.x)|*.x".
QString qtFilter(int stringId)
{
    return LoadStr(stringId).section(QLatin1Char('|'), 0, 0);
}

QString lowerSuffixWithDot(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// The shared loader, with the program's message for a picture it cannot read. A
// document's areas get their regions with it.
tw::document::TLoadedPicture loadPicture(const QString &path)
{
    try {
        return tw::document::loadPicture(path, tw::document::kDefaultPixelLimit,
                                         tw::document::TAreaRegions::Build);
    } catch (const EPictureUnreadableError &) {
        throw Exception(LoadStr(1085));
    }
}

QString SaveChangesText(const QString &fileName)
{
    return LoadStr(1044).replace(QLatin1String("%s"), fileName);
}

bool clipboardHasPicture()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

} // namespace

TfrmImage::TfrmImage(QWidget *parent, const QString &calibratorLibrary)
    : QMainWindow(parent)
{
    frmImage = this;
    setObjectName(QStringLiteral("frmImage"));
    setMinimumSize(MinWidth, MinHeight);
    resize(800, 600);
    FDesktops = std::make_unique<TDesktopSwitcher>();
    FAreaPainter = std::make_unique<TAreaPainter>();
    createActions();
    createViewActions();
    createMenus();
    createWorkspace();
    createToolBars();
    createStatusBar();
    connectViewer();
    FormCreate();

    FFileName.clear();
    FImageInformation.Reset();
    FScaleFactor = -1.0;
    FFirstShow = true;
    FHasImage = true;
    FUntitled = true;
    FModified = false;
    if (Branding)
        setWindowIcon(Branding->icon());
    FImageInformation.Reset();

    FCheckUpdatesURL = CheckUpdatesURL(Branding ? Branding->GetProductID() : 0);

    // Dialogs and message boxes belong to this window and open above its tool windows.
    new TDialogStacking(this);
    CreateToolWindows();
    // The scheme report's quantity buttons open the paint calculator on this picture's
    // scale.
    TReportFormV2::SetPaintCalculator([this](QWidget *parent) -> std::optional<TReportFormV2::TPaintAmount> {
        TPaintCalcuWzd dialog(parent, &FScaleFactor, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return TReportFormV2::TPaintAmount{dialog.PaintAmount, dialog.rbMetric->isChecked()};
    });
    CheckCleanupNeeded();

    SetFileName(LoadStr(1064) + QLatin1Char('1'));
    UpdateRecentMenu();

    FOriginalBitmap = QImage(320, 240, QImage::Format_RGB32);
    FOriginalBitmap.fill(Qt::white);
    imgvMain->SetBitmap(FOriginalBitmap);
    ResetWorkBitmaps();

    FQORAreas = new TQORAreas(this);
    FUndoManager = std::make_unique<TUndoManager>(*this);

    FileClose1Execute();

    if (Branding) {
        if (auto *image2 = findChild<QLabel *>(QStringLiteral("Image2")))
            image2->setPixmap(QPixmap::fromImage(Branding->mainPicture()));
    }

    FCalibrator = std::make_unique<TCalibratorDLLWrapper>(
        calibratorLibrary.isEmpty() ? TCalibratorDLLWrapper::DefaultLibraryPath() : calibratorLibrary);

    FPendingTimer = new QTimer(this);
    FPendingTimer->setSingleShot(true);
    FPendingTimer->setInterval(kPendingRetryMs);
    connect(FPendingTimer, &QTimer::timeout, this, [this] { ProcessPending(); });
    // Asking the clipboard what it holds can mean a round trip to its owner: ask once
    // per change, not at every update of the commands.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        FClipboardHasPicture = clipboardHasPicture();
        UpdateActions();
    });
    FClipboardHasPicture = clipboardHasPicture();
    // Other windows set the document's state directly: the commands catch up whenever
    // the event loop runs dry, as the class library's action updates did.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TfrmImage::UpdateActions);
    UpdateActions();
}

TfrmImage::~TfrmImage()
{
    // The tools and windows hold this window as their picture: they go while it is whole.
    if (toolWndTools && toolWndTools->Owner() == this)
        delete toolWndTools;
    // The colour windows write their settings as they go; the colour window takes the
    // data module with it.
    // My Colors writes its settings as it goes and uses the colour window's connection.
    if (toolWndMyColors && toolWndMyColors->Owner() == this)
        delete toolWndMyColors;
    if (toolWndColor && toolWndColor->Owner() == this)
        delete toolWndColor;
    if (toolWndHistory && toolWndHistory->Owner() == this)
        delete toolWndHistory;
    if (toolWndColorPreview && toolWndColorPreview->Owner() == this)
        delete toolWndColorPreview;
    if (toolWndZonepic && toolWndZonepic->Owner() == this) {
        if (TApplyColorsDlg::AreaTarget == toolWndZonepic)
            TApplyColorsDlg::AreaTarget = nullptr;
        delete toolWndZonepic;
    }
    if (toolWndAlbums && toolWndAlbums->Owner() == this)
        delete toolWndAlbums;
    if (toolWndHarmonies && toolWndHarmonies->Owner() == this)
        delete toolWndHarmonies;
    if (toolWndIndustry && toolWndIndustry->Owner() == this)
        delete toolWndIndustry;
    if (frmToolToolBars && frmToolToolBars->parentWidget() == this)
        delete frmToolToolBars;
    TReportFormV2::SetPaintCalculator({});
    if (FCalibrator)
        FCalibrator->RestoreRampIfApplied();
    FCalibrator.reset();
    if (Options) {
        TMainWindowPosition &position = Options->MainWindowPosition;
        // Bounds of the whole window, frame included; the normal ones of a maximized window.
        const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                             frameGeometry().right() - geometry().right(),
                             frameGeometry().bottom() - geometry().bottom());
        const QRect bounds = isMaximized() || isMinimized() ? normalGeometry().marginsAdded(frame) : frameGeometry();
        position.state = isMaximized()   ? TMainWindowPosition::Maximized
                         : isMinimized() ? TMainWindowPosition::Minimized
                                         : TMainWindowPosition::Normal;
        position.left = bounds.left();
        position.top = bounds.top();
        position.width = bounds.width();
        position.height = bounds.height();
    }
    if (frmImage == this)
        frmImage = nullptr;
}

void TfrmImage::createActions()
{
    auto action = [this](QAction *&field, const char *name, const QString &caption,
                         const QKeySequence &shortcut = {}) {
        field = new QAction(caption, this);
        field->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            field->setShortcut(shortcut);
        return field;
    };
    auto run = [this](QAction *a, void (TfrmImage::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };

    run(action(FileNew1, "FileNew1", QStringLiteral("&New from clipboard"), QKeySequence(QStringLiteral("Ctrl+N"))),
        &TfrmImage::NewFromClipboard);
    run(action(FileOpen1, "FileOpen1", QStringLiteral("&Open..."), QKeySequence(QStringLiteral("Ctrl+O"))),
        &TfrmImage::FileOpen1Execute);
    run(action(FileClose1, "FileClose1", QStringLiteral("&Close")), &TfrmImage::FileClose1Execute);
    run(action(FileSave1, "FileSave1", QStringLiteral("&Save..."), QKeySequence(QStringLiteral("Ctrl+S"))),
        &TfrmImage::FileSave1Execute);
    run(action(FileSaveAs1, "FileSaveAs1", QStringLiteral("Save &As...")), &TfrmImage::FileSaveAs1Execute);
    run(action(FileExportBMP1, "FileExportBMP1", QStringLiteral("Export BMP...")), &TfrmImage::FileExportBMP1Execute);
    run(action(FileExportJPG1, "FileExportJPG1", QStringLiteral("Export JPG...")), &TfrmImage::FileExportJPG1Execute);
    run(action(FileInfo1, "FileInfo1", QStringLiteral("File &Info...")), &TfrmImage::FileInfo1Execute);
    run(action(FilePrinterSetup1, "FilePrinterSetup1", QStringLiteral("Printer S&etup...")),
        &TfrmImage::FilePrinterSetup1Execute);
    run(action(FilePrint1, "FilePrint1", QStringLiteral("&Print...")), &TfrmImage::FilePrint1Execute);
    connect(action(FileExit1, "FileExit1", QStringLiteral("E&xit")), &QAction::triggered, this, &QWidget::close);

    run(action(EditCut2, "EditCut2", QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X"))),
        &TfrmImage::EditCut2Execute);
    run(action(EditCopy2, "EditCopy2", QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C"))),
        &TfrmImage::EditCopy2Execute);
    run(action(EditPaste2, "EditPaste2", QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V"))),
        &TfrmImage::EditPaste2Execute);

    action(AutoApply1, "AutoApply1", QStringLiteral("&Auto Apply Color"));
    AutoApply1->setCheckable(true);
    connect(AutoApply1, &QAction::triggered, this, [this](bool on) {
        if (Options)
            Options->AutoApply = on;
    });

    run(action(ToolsCalibration1, "ToolsCalibration1", QStringLiteral("Calibration...")),
        &TfrmImage::ToolsCalibration1Execute);
    action(ToolsGenReport1, "ToolsGenReport1", QStringLiteral("&Generate Report...   "));
    action(ToolsGenColorChip1, "ToolsGenColorChip1", QStringLiteral("Generate Color Chip..."));
    action(PurchaseMaterials1, "PurchaseMaterials1", QStringLiteral("&Purchase materials..."));
    run(action(PaintCalculator1, "PaintCalculator1", QStringLiteral("Paint Calculator...")),
        &TfrmImage::PaintCalculator1Execute);
    connect(action(CleanupDB, "CleanupDB", QStringLiteral("Cleanup Utility Database...")), &QAction::triggered, this,
            [] {
                guarded([] {
                    if (dmMain)
                        dmMain->CleanupUtilityDatabase();
                });
            });
    run(action(ToolsOptions1, "ToolsOptions1", QStringLiteral("&Preferences...")), &TfrmImage::ToolsOptions1Execute);

    connect(action(HelpContents2, "HelpContents2", QStringLiteral("&Contents"), QKeySequence(Qt::Key_F1)),
            &QAction::triggered, this, [] { guarded([] { ShowHelpContext(0); }); });
    connect(action(Tutorials1, "Tutorials1", QStringLiteral("&Tutorials...")), &QAction::triggered, this, [] {
        guarded([] {
            if (Options)
                OpenUrlOrSay(QUrl::fromUserInput(Options->Tutorials));
        });
    });
    DisableWhenMissing(Tutorials1, Options ? Options->Tutorials : GetDefaultTutorialsPath());
    run(action(TipoftheDay1, "TipoftheDay1", QStringLiteral("Tip of the Day...")), &TfrmImage::ShowTipOfTheDay);
    connect(action(CheckUpdates1, "CheckUpdates1", QStringLiteral("Check for updates...")), &QAction::triggered,
            this, [this] { guarded([this] { OpenUrlOrSay(QUrl(FCheckUpdatesURL)); }); });
    connect(action(TechSupport1, "TechSupport1", QStringLiteral("Technical Support...")), &QAction::triggered,
            this, [] {
                guarded([] { OpenUrlOrSay(QUrl(QLatin1String(MakerHost) + QStringLiteral("/support/"))); });
            });
    action(Suggestions1, "Suggestions1", QStringLiteral("&Suggestions..."))->setVisible(false);
    action(Recommend1, "Recommend1", QStringLiteral("&Recommend..."))->setVisible(false);
    connect(action(HelpAbout1, "HelpAbout1", QStringLiteral("&About...")), &QAction::triggered, this, [this] {
        guarded([this] {
            TAboutDlg dialog(QGuiApplication::applicationDisplayName(),
                             Branding ? Branding->GetLink1URL() : QString(), this);
            dialog.exec();
        });
    });

    connect(PurchaseMaterials1, &QAction::triggered, this, [this] {
        guarded([this] {
            TPurchaseDlg dialog(this);
            dialog.exec();
        });
    });
}

void TfrmImage::createMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(FileNew1);
    file->addAction(FileOpen1);
    file->addAction(FileClose1);
    Reopen1 = file->addMenu(QStringLiteral("Open &Recent"));
    Reopen1->setObjectName(QStringLiteral("Reopen1"));
    connect(Reopen1, &QMenu::triggered, this, [this](QAction *item) {
        guarded([&] { RecentFileClick(item); });
    });
    file->addSeparator();
    file->addAction(FileSave1);
    file->addAction(FileSaveAs1);
    file->addSeparator();
    QMenu *exportMenu = file->addMenu(QStringLiteral("Export"));
    exportMenu->addAction(FileExportBMP1);
    exportMenu->addAction(FileExportJPG1);
    file->addSeparator();
    file->addAction(FileInfo1);
    file->addSeparator();
    file->addAction(FilePrinterSetup1);
    file->addAction(FilePrint1);
    file->addSeparator();
    file->addAction(FileExit1);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(EditUndo2);
    edit->addAction(EditRedo1);
    edit->addSeparator();
    edit->addAction(EditCut2);
    edit->addAction(EditCopy2);
    edit->addAction(EditPaste2);

    createViewMenu(menuBar()->addMenu(QStringLiteral("&View")));

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->addAction(ToolsCalibration1);
    tools->addSeparator();
    tools->addAction(ToolsGenReport1);
    tools->addAction(ToolsGenColorChip1);
    tools->addSeparator();
    tools->addAction(PurchaseMaterials1);
    tools->addAction(PaintCalculator1);
    tools->addSeparator();
    tools->addAction(CleanupDB);
    tools->addSeparator();
    tools->addAction(ToolsOptions1);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    // A disabled entry's tip says why it cannot be used.
    help->setToolTipsVisible(true);
    help->addAction(HelpContents2);
    help->addSeparator();
    help->addAction(Tutorials1);
    help->addAction(TipoftheDay1);
    help->addSeparator();
    help->addAction(CheckUpdates1);
    help->addAction(TechSupport1);
    help->addAction(Suggestions1);
    help->addAction(Recommend1);
    help->addSeparator();
    help->addAction(HelpAbout1);
}

void TfrmImage::createWorkspace()
{
    // The formulation target: a dropped colour goes to the formulation program.
    Image4 = new QLabel(QStringLiteral("Formulate"), this);
    Image4->setObjectName(QStringLiteral("Image4"));
    Image4->setToolTip(QStringLiteral("Drag color here to formulate"));
    Image4->setAcceptDrops(true);
    Image4->installEventFilter(this);

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    tsEdit = FModeTabs = new TModeTabBar(central);
    tsEdit->setObjectName(QStringLiteral("tsEdit"));
    tsEdit->addTab(QStringLiteral("Original"));
    tsEdit->addTab(QStringLiteral("Prepare"));
    tsEdit->addTab(QStringLiteral("Colorize"));
    row->addWidget(tsEdit, 0, Qt::AlignTop);

    FWorkspace = new QStackedWidget(central);
    FPlaceholder = new QWidget(FWorkspace);
    FPlaceholder->setObjectName(QStringLiteral("Image3"));
    FPlaceholder->setAutoFillBackground(true);
    QPalette band = FPlaceholder->palette();
    band.setColor(QPalette::Window, QColor(0xE8, 0xFB, 0xFE)); // Shape3: 0xFEFBE8 as B, G, R
    FPlaceholder->setPalette(band);
    auto *placeholderLayout = new QVBoxLayout(FPlaceholder);
    auto *image2 = new QLabel(FPlaceholder);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->setAlignment(Qt::AlignCenter);
    image2->setCursor(Qt::PointingHandCursor);
    image2->installEventFilter(this);
    placeholderLayout->addWidget(image2, 1);
    FWorkspace->addWidget(FPlaceholder);

    imgvMain = new TImageViewer(FWorkspace);
    imgvMain->setObjectName(QStringLiteral("imgvMain"));
    // No utility bar: the picture gets the whole height while it fits.
    imgvMain->SetOptions(TImageViewer::ivShowNavigator);
    imgvMain->SetNavigatorOptions(TImageViewer::ivHotTrack);
    imgvMain->SetZoomFactors({QStringLiteral("10"), QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"),
                              QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("400"),
                              QStringLiteral("600"), QStringLiteral("800"), QStringLiteral("1200"),
                              QStringLiteral("1600")});
    FWorkspace->addWidget(imgvMain);
    row->addWidget(FWorkspace, 1);
    setCentralWidget(central);
}

void TfrmImage::createStatusBar()
{
    Panel0 = new QLabel(this);
    Panel0->setObjectName(QStringLiteral("Panel0"));
    Panel0->setFixedWidth(500);
    sbPnlPIMEnabled = new QLabel(this);
    sbPnlPIMEnabled->setObjectName(QStringLiteral("sbPnlPIMEnabled"));
    sbPnlPIMEnabled->setFixedWidth(50);
    sbPnlNeedCleanup = new QLabel(this);
    sbPnlNeedCleanup->setObjectName(QStringLiteral("sbPnlNeedCleanup"));
    sbPnlNeedCleanup->setFixedWidth(50);
    // The hint of the control under the mouse takes the first panel's place; the two
    // glyph panels stay.
    statusBar()->addWidget(Panel0);
    statusBar()->addPermanentWidget(sbPnlPIMEnabled);
    statusBar()->addPermanentWidget(sbPnlNeedCleanup);
}

void TfrmImage::FormCreate()
{
    if (Options)
        FOpenDialogFolder = Options->LastSaveFolder;
}

void TfrmImage::CheckCleanupNeeded()
{
    Q_ASSERT_X(dmMain, "TfrmImage", "dmMain");
    if (!dmMain)
        return;
    // The check never stops the start: no bus, no service, an error or a service
    // that does not answer within the budget leaves the mark off.
    tw::TColorLibConnection &connection = dmMain->connUCL;
    const int timeout = connection.callTimeout();
    connection.setCallTimeout(CleanupCheckTimeoutMs);
    bool needed = false;
    try {
        needed = dmMain->NeedsCleanup();
    } catch (const std::exception &) {
        needed = false;
    }
    connection.setCallTimeout(timeout);
    if (!needed)
        return;
    sbPnlNeedCleanup->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    sbPnlNeedCleanup->setToolTip(LoadStr(1119).section(QLatin1Char('|'), 0, 0));
}

void TfrmImage::CreateToolWindows()
{
    auto step = [](int id) {
        if (SplashDlg)
            SplashDlg->StepProgress(id);
    };
    // In the order of their splash steps; the windows not listed join as they become
    // part of the program.
    step(1015);
    frmToolToolBars = new TfrmToolToolBars(this);
    // Every option tool bar lives in the tool-bar panel; each tool shows its own.
    for (QToolBar *bar : {frmToolToolBars->tbRectSelection.bar.data(), frmToolToolBars->tbEllipseSelection.bar.data(),
                          frmToolToolBars->tbPolygonSelection.bar.data(),
                          frmToolToolBars->tbFreehandSelection.bar.data(), frmToolToolBars->tbMagicSelection.bar.data(),
                          frmToolToolBars->tbHand.bar.data(), frmToolToolBars->tbZoom.bar.data(),
                          frmToolToolBars->tbMove.bar.data()}) {
        const bool shown = !bar->isHidden();
        bar->setParent(pnlToolToolbar);
        bar->setGeometry(0, 0, 643, pnlToolToolbar->height());
        bar->setVisible(shown);
    }
    const QString dataPath = GetWritableFolder(); // with its trailing separator
    auto *preview = new TtoolWndColorPreview(this, dataPath);
    step(1019);
    auto *areas = new TtoolWndZonepic(this, *this);
    TApplyColorsDlg::AreaTarget = areas;
    step(1016);
    auto *albums = new TtoolWndAlbums(this);
    albums->SetColorGrabberAction(ViewColorGrabber1);
    if (Options)
        albums->SetAlbumsFolder(Options->AlbumsFolder);
    step(1018);
    auto *history = new TtoolWndHistory(this);
    step(1017);
    // It creates and owns the data module.
    auto *color = new TtoolWndColor(this, *this, dataPath);
    step(1020);
    toolWndTools = new TtoolWndTools(this, *this, *frmToolToolBars);
    step(1067);
    if (dmMain)
        new TtoolWndMyColors(this, dmMain->connUCL, color, this, history, areas);
    step(1102);
    if (dmMain)
        new TtoolWndHarmonies(this, dmMain->connUCL, color, this);
    step(1028);
    if (dmMain)
        new TtoolWndIndustry(this, dmMain->connUCL, color, this);
    // Its constructor takes the splash step 1068.
    new TPixelSelectorDlg(this);

    // Who tells whom of a chosen colour.
    areas->SetColorHistory(history);
    areas->SetCurrentColorRole(color);
    history->SetAreasWindow(areas);
    history->SetCurrentColorRole(color);
    history->SetColorPreview(preview);
    color->SetAreasWindow(areas);
    color->SetColorHistory(history);
    color->SetColorPreview(preview);
    connect(areas, &TtoolWndZonepic::ColorRecorded, history,
            [history, preview](TColor recorded, const QString &code) {
                history->AddColor(recorded);
                if (code.isEmpty()) {
                    preview->SetPreviewColor(recorded);
                    return;
                }
                if (history->Count() > 0)
                    history->SetNewestCaption(code);
                preview->SetPreviewCode(code);
            });
    connect(areas, &TtoolWndZonepic::SyncViewsRequested, color,
            [color](TColor applied) { color->SyncViews(applied, TSyncView::svAll); });

    ViewZonepic1->setEnabled(true);
    ViewHistory1->setEnabled(true);
    ViewColor1->setEnabled(true);
    ViewPreview1->setEnabled(true);
    ViewAlbums1->setEnabled(true);
    ViewTools1->setEnabled(true);
    ViewColorGrabber1->setEnabled(true);
    // The colour-library entries show their windows once these exist.
    for (auto [action, palette] : {std::pair<QAction *, TDockingForm *>{ViewMyColors1, toolWndMyColors},
                                   {ViewHarmonies1, toolWndHarmonies},
                                   {ViewIndustryColors1, toolWndIndustry}}) {
        if (!palette)
            continue;
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this, shown = QPointer<TDockingForm>(palette)] {
            guarded([&] { showPalette(shown, false); });
        });
    }
    // Ctrl+Shift+F12 in a tool window hides and shows the palettes too.
    TBaseToolWindowForm::SetPalettesAction(ViewFullScreen);
    SetApplyAllColors([] {
        if (toolWndZonepic)
            toolWndZonepic->ApplyAll1->trigger();
    });
    // The reports are the areas window's; the Tools menu runs them.
    connect(ToolsGenReport1, &QAction::triggered, this, [] {
        if (toolWndZonepic)
            toolWndZonepic->GenerateReport1->trigger();
    });
    connect(ToolsGenColorChip1, &QAction::triggered, this, [] {
        if (toolWndZonepic)
            toolWndZonepic->GenerateChip1->trigger();
    });
}

// --- Document -------------------------------------------------------------------

bool TfrmImage::IsKnownExtension(const QString &path)
{
    const QString suffix = lowerSuffixWithDot(path);
    if (suffix.size() < 2)
        return false;
    // The same list the open dialog offers.
    return readablePictureSuffixes().contains(suffix.mid(1));
}

template <typename Work>
auto TfrmImage::runOnDocument(bool &busy, Work work) -> decltype(work())
{
    return runOnDocument(busy, std::move(work), TAwayFromGuiWait{});
}

template <typename Work>
auto TfrmImage::runOnDocument(bool &busy, Work work, const TAwayFromGuiWait &how) -> decltype(work())
{
    busy = true;
    UpdateActions();
    const auto idle = qScopeGuard([&] {
        busy = false;
        UpdateActions();
    });
    return runAwayFromGui(std::move(work), how);
}

void TfrmImage::RunSelectionWork(const std::function<void()> &work)
{
    // Nothing starts a selection while other work runs on the document (the viewer's
    // presses are off), nor a second one during a selection (the user's input waits).
    if (documentBusy())
        throw EAbort();
    // A close asked for meanwhile (the close box, a termination) is done once the
    // selection is committed: the caller commits before the event loop takes the close.
    const auto closeWhenDone = qScopeGuard([this] {
        if (std::exchange(FCloseWhenSaved, false))
            QTimer::singleShot(0, this, &QWidget::close);
    });
    runOnDocument(
        FSelecting,
        [&work] {
            work();
            return true;
        },
        SelectionWorkWait());
}

void TfrmImage::OpenDocument(const QString &path, bool addToRecent, const QString &title, bool modified)
{
    if (!IsKnownExtension(path))
        throw Exception(LoadStr(1085));
    if (FOpening) {
        // Asked while a picture decodes: the latest choice is the one opened.
        FNextOpen = TOpenRequest{path, addToRecent, title, modified};
        return;
    }
    if (documentWorkMustEnd()) {
        // The document is being written, or a selection made: the open comes once it is.
        QTimer::singleShot(kPendingRetryMs, this, [this, path, addToRecent, title, modified] {
            guarded([&] { OpenDocument(path, addToRecent, title, modified); });
        });
        return;
    }
    // What windows leave for later to ask waits until the picture is shown.
    const THoldQuestions holdQuestions;
    if (FHasImage && !SaveChangesQuery())
        return;

    // Making the outgoing picture's areas ready ahead would take the cores that the
    // decoding and the new picture's first paint need: it pauses, and where the open
    // ends without a new picture it takes up again.
    FQORAreas->SetOriginal(QImage());
    bool opened = false;
    const auto resumeAhead = qScopeGuard([&] {
        if (!opened && !FClosing)
            FQORAreas->SetOriginal(FOriginalBitmap);
    });

    struct TDecoded
    {
        TFileStamp stamp;
        tw::document::TLoadedPicture loaded;
    };
    std::optional<TDecoded> decoded;
    TOpenRequest request{path, addToRecent, title, modified};
    // What the user changes while the picture decodes is not replaced without asking.
    const quint64 changesBefore = FChanges;
    while (!decoded) {
        std::exception_ptr error;
        try {
            decoded = runOnDocument(FOpening, [path = request.path] {
                // Before reading: a file replaced while it is read counts as changed.
                TFileStamp stamp = StampOf(path);
                return TDecoded{std::move(stamp), loadPicture(path)};
            });
        } catch (...) {
            error = std::current_exception();
        }
        if (FClosing) {
            // The window closed while the picture decoded: it is not shown, and the
            // decoding's end (stopped, or an error) no longer counts.
            FNextOpen.reset();
            return;
        }
        if (FNextOpen) {
            // Another file chosen while decoding: this one, and its errors, no longer count.
            request = std::move(*FNextOpen);
            FNextOpen.reset();
            decoded.reset();
            continue;
        }
        if (error)
            std::rethrow_exception(error);
    }
    if (FChanges != changesBefore && FHasImage && !SaveChangesQuery())
        return; // the user keeps the changed document; the decoded picture is dropped
    tw::document::TLoadedPicture loaded = std::move(decoded->loaded);
    FDocumentStamp = loaded.document ? decoded->stamp : TFileStamp{};
    FStampFromSave = false;
    opened = true;
    openLoaded(request.path, request.addToRecent, request.title, request.modified, loaded);
}

TfrmImage::TFileStamp TfrmImage::StampOf(const QString &path)
{
    TFileStamp stamp;
    stamp.path = QFileInfo(path).absoluteFilePath();
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
    return stamp;
}

bool TfrmImage::mayReplaceDocumentFile(const QString &target)
{
    if (FDocumentStamp.path.isEmpty() || FDocumentStamp.path != QFileInfo(target).absoluteFilePath())
        return true;
    const TFileStamp now = StampOf(target);
    // Gone, or still the file this window read or wrote: nothing of another program's is lost.
    if (!now.exists || now.sameFileAs(FDocumentStamp))
        return true;
    const QString text =
        QStringLiteral("The file \"%1\" was changed by another program since it was %2.\n\nDo you want to replace it?")
            .arg(QDir::toNativeSeparators(target),
                 FStampFromSave ? QStringLiteral("last saved") : QStringLiteral("opened"));
    return ShowMessageDlg(text, TMsgDlgType::mtWarning, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo) == mrYes;
}

void TfrmImage::noteChange()
{
    FModified = true;
    ++FChanges;
}

void TfrmImage::openLoaded(const QString &path, bool addToRecent, const QString &title, bool modified,
                           tw::document::TLoadedPicture &loaded)
{
    ShowViewer(true);
    // Steps of the previous document would put its pictures and shapes into this one.
    FUndoManager->Clear();
    FQORAreas->Clear();
    RefreshAreaList();
    SetFileName(path);
    SetPIMStatus(false);

    FOriginalBitmap = std::move(loaded.bitmap);
    imgvMain->SetBitmap(FOriginalBitmap);
    ResetWorkBitmaps();
    FUntitled = true;
    FLoadedJpeg.clear();

    if (loaded.document) {
        const TQORImage &document = *loaded.document;
        FLoadedJpeg = document.data().GetImage();
        FLoadedJpegKey = FPrepareBitmap.cacheKey();
        FUntitled = false;
        FQORAreas->Clear();
        const TAlphaChannels &channels = document.GetAlphaChannels();
        const bool regionsBuilt = qsizetype(loaded.areaRegions.size()) == channels.Count();
        for (qsizetype i = 0; i < channels.Count(); ++i) {
            if (regionsBuilt)
                FQORAreas->Add().Assign(channels.GetItem(i), std::move(loaded.areaRegions[std::size_t(i)]));
            else
                FQORAreas->Add().Assign(channels.GetItem(i));
        }
        RefreshAreaList();
        FImageInformation.Author = document.Author;
        FImageInformation.Comments = document.Comments;
        FImageInformation.CreationDate = QDateTime(document.CreationDate, QTime());
        FImageInformation.Version = document.GetVersion();
        if (Options)
            Options->LastSaveFolder = QFileInfo(path).absolutePath();
    } else {
        // A photograph has none of the previous document's author, comments, version
        // or date: keeping them would put another document's details into this one.
        FImageInformation.Reset();
    }
    FImageInformation.Width = FOriginalBitmap.width();
    FImageInformation.Height = FOriginalBitmap.height();

    FHasImage = true;
    FScaleFactor = -1.0;
    FModified = modified;
    if (addToRecent && Options) {
        Options->AddRecentFile(path);
        UpdateRecentMenu();
    }
    SetFileName(title.isEmpty() ? path : title);
    updateZoomForPicture();

    FPIMPath.clear();
    if (!loaded.document && TPIMCtrl::IsJpegFileName(path) && Options && Options->EnablePIM
        && Utils::IsPIMImage(path)) {
        FPIMPath = path;
        SetPIMStatus(true);
        ShowMessageDlgRes(1025, TMsgDlgType::mtWarning, TMsgDlgBtn::mbOK);
    }

    if (loaded.document) {
        SetEditMode(emColorize);
        if (FApplyAllColors && AskApplyOnOpen()) {
            FApplyAllColors();
            // Showing the stored colours changes nothing the file holds.
            FModified = modified;
        }
    }
    UpdateActions();
}

void TfrmImage::updateZoomForPicture()
{
    const QRect client = imgvMain->CalculateClientRect();
    if (FOriginalBitmap.width() > client.width() || FOriginalBitmap.height() > client.height())
        imgvMain->ZoomToFit();
    else
        imgvMain->SetZoom(100.0);
}

bool TfrmImage::AskApplyOnOpen()
{
    if (Options && Options->ApplyOnOpen != -1)
        return Options->ApplyOnOpen != 0;
    bool anyColour = false;
    for (qsizetype i = 0; i < FQORAreas->Count() && !anyColour; ++i)
        anyColour = FQORAreas->GetItem(i).GetColor() != clNone;
    if (!anyColour)
        return true;
    if (!Options)
        return false;
    TApplyOnOpenDlg dialog(*Options);
    return dialog.exec() == mrYes;
}

bool TfrmImage::SaveChangesQuery()
{
    // A change made while the document was being written is not in the file: asked
    // about again.
    while (FModified) {
        switch (ShowMessageDlg(SaveChangesText(FFileName), TMsgDlgType::mtConfirmation,
                               TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo | TMsgDlgBtn::mbCancel)) {
        case mrYes:
            if (FUntitled) {
                const QString path = askSavePath(QStringLiteral("qor"), 1060);
                if (path.isEmpty())
                    return false;
                SaveDocument(path);
            } else {
                FileSave1Execute();
            }
            break;
        case mrNo:
            return true;
        default:
            return false;
        }
    }
    return true;
}

void TfrmImage::SaveDocument(const QString &path)
{
    // Also while a picture opens (asked by a close): the save writes what the window
    // shows now.
    if (FSaving)
        throw EAbort();
    // A close asked for while the document was written is done once the writing ends,
    // however it ended.
    const auto closeWhenSaved = qScopeGuard([this] {
        if (std::exchange(FCloseWhenSaved, false))
            QTimer::singleShot(0, this, &QWidget::close);
    });
    TQORImage document;
    document.SetVersion(QStringLiteral("2.0"));
    // QImage's cache key changes with every write to the picture.
    if (!FLoadedJpeg.isEmpty() && !FPrepareBitmap.isNull() && FPrepareBitmap.cacheKey() == FLoadedJpegKey)
        document.data().SetImage(FLoadedJpeg);
    else
        document.Assign(FPrepareBitmap);
    TAlphaChannels &channels = document.GetAlphaChannels();
    for (qsizetype i = 0; i < FQORAreas->Count(); ++i) {
        const TQORArea &area = FQORAreas->GetItem(i);
        TAlphaChannel &channel = channels.Add();
        channel.SetAlphaName(area.GetChannelName());
        channel.SetComments(area.GetComments());
        channel.SetColor(std::uint32_t(area.GetColor().value()));
        channel.SetSphereID(area.GetSphereID());
        channel.SetRectangles(area.GetRectangles());
    }
    document.Author = FImageInformation.Author;
    document.Comments = FImageInformation.Comments;
    document.CreationDate = FImageInformation.CreationDate.date();
    document.SetOriginalCompression(100);

    // Not saved: whatever asked for the save (closing, opening another file) stops too.
    if (!mayReplaceDocumentFile(tw::document::documentPathFor(path)))
        throw EAbort();

    // The encoding and the writing run away from the GUI thread, on the copy made above:
    // the window goes on answering, and what the user changes meanwhile stays unsaved.
    struct TOutcome
    {
        QString saved;
        QString backup;
        QString reason;
        TFileStamp stamp;
    };
    const auto save = [&document, path](bool withBackup) {
        TOutcome outcome;
        outcome.saved = tw::document::saveDocument(document, path, withBackup,
                                                   [&outcome](const QString &backup, const QString &reason) {
                                                       outcome.backup = backup;
                                                       outcome.reason = reason;
                                                       return false;
                                                   });
        if (!outcome.saved.isEmpty())
            outcome.stamp = StampOf(outcome.saved);
        return outcome;
    };
    const quint64 changesSaved = FChanges;
    TOutcome outcome = runOnDocument(FSaving, [&] { return save(Options && Options->CreateBackupFile); });
    // The backup is of the document really written, never of the picture it came from.
    // Without it the user's last good copy would be gone: the user chooses.
    if (outcome.saved.isEmpty() && !outcome.backup.isEmpty()
        && ShowMessageDlg(QStringLiteral("The backup file \"%1\" could not be made: %2\n\n"
                                         "Do you want to save without a backup?")
                              .arg(QDir::toNativeSeparators(outcome.backup), outcome.reason),
                          TMsgDlgType::mtWarning, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo)
               == mrYes)
        outcome = runOnDocument(FSaving, [&] { return save(false); });
    if (outcome.saved.isEmpty())
        throw EAbort();
    const QString &saved = outcome.saved;
    FDocumentStamp = outcome.stamp;
    FStampFromSave = true;

    FModified = FChanges != changesSaved;
    // Not while changes made during the save are still to be saved: their steps stay.
    if (!FModified && Options && Options->UndoAfterSave)
        FUndoManager->Clear();
    FUntitled = false;
    SetFileName(saved);
    if (Options) {
        Options->LastSaveFolder = QFileInfo(saved).absolutePath();
        FOpenDialogFolder = Options->LastSaveFolder;
        Options->AddRecentFile(saved);
    }
    UpdateRecentMenu();
    UpdateActions();
}

QString TfrmImage::PrepareSaveDialog(const QString &extension) const
{
    const QFileInfo info(FFileName);
    // A folder that is gone (or an untitled picture's) starts at the documents' folder.
    const QString folder =
        DocumentDialogFolder(info.isAbsolute() ? info.absolutePath() : (Options ? Options->LastSaveFolder : QString()));
    if (info.suffix().compare(extension, Qt::CaseInsensitive) == 0 && info.isAbsolute()
        && folder == info.absolutePath())
        return FFileName;
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return QDir(folder).filePath(name + QLatin1Char('.') + extension);
}

QString TfrmImage::askSavePath(const QString &extension, int filterId)
{
    QString path = userInterface().getSaveFileName(this, QString(), PrepareSaveDialog(extension), qtFilter(filterId));
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + extension;
    return path;
}

void TfrmImage::SetFileName(const QString &name)
{
    if (FFileName != name)
        FFileName = name;
    setWindowTitle(QFileInfo(name).fileName() + QStringLiteral(" - ") + QGuiApplication::applicationDisplayName());
}

void TfrmImage::ResetWorkBitmaps()
{
    FPrepareBitmap = FOriginalBitmap;
    FColorizeBitmap = FOriginalBitmap;
    // The first colour needs the Colorize picture's own pixels: copied now, away from
    // the GUI thread, while the user is still looking at the picture.
    tw::document::prepareOwnCopy(FOriginalBitmap);
    // Every new picture comes through here; the areas keep to its size and drop what
    // they kept for recolouring the old one.
    if (FQORAreas) {
        FQORAreas->SetPictureSize(FOriginalBitmap.size());
        FQORAreas->DropPrepared();
        FQORAreas->SetOriginal(FOriginalBitmap);
    }
}

void TfrmImage::SetPIMStatus(bool on)
{
    if (FIsPIMImage == on)
        return;
    FIsPIMImage = on;
    sbPnlPIMEnabled->setToolTip(on ? LoadStr(1026).section(QLatin1Char('|'), 0, 0) : QString());
    sbPnlPIMEnabled->setText(on ? QStringLiteral("PIM") : QString());
    statusBar()->update();
}

void TfrmImage::ShowViewer(bool show)
{
    FWorkspace->setCurrentWidget(show ? static_cast<QWidget *>(imgvMain) : FPlaceholder);
}

void TfrmImage::UpdateRecentMenu()
{
    for (QAction *item : Reopen1->actions()) {
        Reopen1->removeAction(item);
        delete item;
    }
    if (Options) {
        const QStringList &files = Options->RecentFiles();
        for (int i = 0; i < files.size(); ++i) {
            QString shown = files.at(i);
            // An "&" in a path is shown as itself, not as a shortcut mark.
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
            QAction *item = Reopen1->addAction(QStringLiteral("&%1 %2").arg(i).arg(shown));
            item->setData(files.at(i));
        }
    }
    Reopen1->setEnabled(!Reopen1->actions().isEmpty());
}

void TfrmImage::RecentFileClick(QAction *item)
{
    OpenDocument(item->data().toString(), true, QString(), false);
    if (Options)
        FOpenDialogFolder = Options->LastSaveFolder;
}

QString TfrmImage::CheckUpdatesURL(int productId)
{
    QString version = QLatin1String(ProgramVersion);
    version.replace(QLatin1Char('.'), QStringLiteral("%2E"));
    return QLatin1String(MakerHost) + QStringLiteral("/software/updates.asp?PID=%1&VER=%2").arg(productId).arg(version);
}

// --- Commands -------------------------------------------------------------------

void TfrmImage::FileOpen1Execute()
{
    const QString path =
        userInterface().getOpenFileName(this, QString(), DocumentDialogFolder(FOpenDialogFolder), GetOpenPictureFilter());
    if (!path.isEmpty())
        OpenDocument(path, true, QString(), false);
}

void TfrmImage::FileClose1Execute()
{
    // Cancelling the question or the name of an untitled document keeps it open:
    // closing it would lose the changes the user just asked to keep.
    if (!SaveChangesQuery())
        return;
    ClearDocument();
}

void TfrmImage::ClearDocument()
{
    SetFileName(LoadStr(1064) + QLatin1Char('1'));
    for (qsizetype i = 0; i < FQORAreas->Count(); ++i)
        FQORAreas->GetItem(i).SetSelected(false);
    FModified = false;
    FHasImage = false;
    FImageInformation.Reset();
    FQORAreas->Clear();
    RefreshAreaList();
    imgvMain->SetBitmap(QImage());
    FOriginalBitmap = QImage();
    ResetWorkBitmaps();
    FLoadedJpeg.clear();
    FDocumentStamp = {};
    SetPIMStatus(false);
    ShowViewer(false);
    FUndoManager->Clear();
    UpdateActions();
}

void TfrmImage::FileSave1Execute()
{
    if (FUntitled)
        FileSaveAs1Execute();
    else
        SaveDocument(FFileName);
}

void TfrmImage::FileSaveAs1Execute()
{
    const QString path = askSavePath(QStringLiteral("qor"), 1060);
    if (!path.isEmpty())
        SaveDocument(path);
}

void TfrmImage::exportPicture(const QString &extension, int filterId, const QByteArray &format)
{
    const QString path = askSavePath(extension, filterId);
    if (path.isEmpty())
        return;
    // Encoded and written away from the GUI thread, from a copy of the picture shown now.
    const QImage picture = imgvMain->bitmap();
    runAwayFromGui([&picture, &path, &format] {
        QByteArray bytes;
        if (format == "JPEG") {
            bytes = tw::document::encodeJpeg(picture, JpegExportQuality);
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, format);
            if (!writer.write(picture))
                throw Exception(QStringLiteral("Cannot write \"%1\": %2.").arg(path, writer.errorString()));
        }
        tw::writeFileAtomically(path, bytes);
        return true;
    });
}

void TfrmImage::FileExportBMP1Execute()
{
    exportPicture(QStringLiteral("bmp"), 1061, "BMP");
}

void TfrmImage::FilePrint1Execute()
{
    TPrintOptionsDlg options(this);
    if (options.exec() != QDialog::Accepted)
        return;
    Utils::PrintOptions = options.PrintOptions;
    if (!userInterface().printDialog(this, *Printer()))
        return;
    if (editMode() == emOriginal && FIsPIMImage && Options && Options->EnablePIM)
        Utils::PrintPIMImage(FPIMPath, FPIMPath, Utils::PrintOptions);
    else
        Utils::PrintGraphic(FFileName, imgvMain->bitmap(), Utils::PrintOptions);
}

void TfrmImage::FilePrinterSetup1Execute()
{
    userInterface().pageSetupDialog(this, *Printer());
}

void TfrmImage::FileExportJPG1Execute()
{
    exportPicture(QStringLiteral("jpg"), 1062, "JPEG");
}

void TfrmImage::FileInfo1Execute()
{
    TFileInfoDlg dialog(FImageInformation, FFileName, this);
    if (dialog.exec() == QDialog::Accepted) {
        FImageInformation.Author = dialog.Information.Author;
        FImageInformation.Comments = dialog.Information.Comments;
    }
}

void TfrmImage::NewFromClipboard()
{
    if (!FHasImage) {
        EditPaste2Execute();
        FScaleFactor = -1.0;
        if (FHasImage)
            ShowViewer(true);
    } else if (SaveChangesQuery()) {
        EditPaste2Execute();
    }
    // A new document: undoing the paste would bring back the previous one's picture.
    FUndoManager->Clear();
    UpdateActions();
}

void TfrmImage::takeClipboardPicture(const QImage &picture)
{
    FOriginalBitmap = picture;
    FLoadedJpeg.clear();
    FDocumentStamp = {};
    // The picture no longer comes from the opened file.
    SetPIMStatus(false);
    FImageInformation.Reset();
    FImageInformation.Width = FOriginalBitmap.width();
    FImageInformation.Height = FOriginalBitmap.height();
    imgvMain->SetBitmap(FOriginalBitmap);
    noteChange();
    FHasImage = true;
    ShowViewer(true);
    FUntitled = true;
    // The picture is a new one: the old scale and name no longer describe it.
    FScaleFactor = -1.0;
    SetFileName(LoadStr(1064) + QLatin1Char('1'));
    ResetWorkBitmaps();
    FQORAreas->Clear();
    RefreshAreaList();
    imgvMain->SetZoom(100.0);
    UpdateActions();
}

void TfrmImage::EditPaste2Execute()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    if (FQORAreas->Count() > 0
        && ShowMessageDlgRes(1027, TMsgDlgType::mtWarning, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo) != mrYes)
        return;
    QImage picture = qvariant_cast<QImage>(data->imageData());
    // In place where the formats allow: no second picture-sized buffer on the GUI thread.
    picture.convertTo(QImage::Format_RGB32);
    if (picture.isNull()) {
        ShowMessageDlg(QStringLiteral("The picture on the clipboard cannot be pasted."), TMsgDlgType::mtError,
                       TMsgDlgBtn::mbOK);
        return;
    }
    auto undo = std::make_unique<TPasteUndo>();
    undo->SetBitmapBefore(FOriginalBitmap);
    undo->SetBitmapAfter(picture);
    FUndoManager->Add(std::move(undo));
    takeClipboardPicture(picture);
}

void TfrmImage::EditCut2Execute()
{
    if (FQORAreas->Count() > 0
        && ShowMessageDlgRes(1112, TMsgDlgType::mtWarning, TMsgDlgBtn::mbYes | TMsgDlgBtn::mbNo) != mrYes)
        return;
    // A cut that did not keep the picture anywhere would be a plain delete.
    QGuiApplication::clipboard()->setImage(imgvMain->bitmap());
    // In the memory a picture of this size let go of last, or in huge pages: a fresh
    // picture-sized block would be faulted in page by page while the user waits.
    QImage blank = tw::document::newOwnPicture(FOriginalBitmap.width(), FOriginalBitmap.height());
    blank.fill(Qt::white);
    const TImageInformation information = FImageInformation;
    // Redo shows the white picture again, not an empty one.
    auto undo = std::make_unique<TPasteUndo>();
    undo->SetBitmapBefore(FOriginalBitmap);
    undo->SetBitmapAfter(blank);
    FUndoManager->Add(std::move(undo));
    takeClipboardPicture(blank);
    FImageInformation = information;
}

void TfrmImage::EditCopy2Execute()
{
    QGuiApplication::clipboard()->setImage(imgvMain->bitmap());
}

void TfrmImage::ToolsCalibration1Execute()
{
    FCalibrator->RestoreRamp();
    if (!FCalibrator->ShowCalibratorModal())
        ShowMessageDlgRes(1082, TMsgDlgType::mtError, TMsgDlgBtn::mbOK);
    else if (Options && Options->Calibrator == 1)
        FCalibrator->LoadLastKnownRamp();
}

void TfrmImage::PaintCalculator1Execute()
{
    TPaintCalcuWzd dialog(this, &FScaleFactor, this);
    dialog.exec();
}

void TfrmImage::ToolsOptions1Execute()
{
    if (!Options)
        return;
    TOptionsDlg dialog(*Options, this);
    if (dialog.exec() == QDialog::Accepted) {
        imgvMain->update();
        if (toolWndAlbums) {
            auto bare = [](QString path) {
                while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                    path.chop(1);
                return path;
            };
            if (bare(toolWndAlbums->shtvFolders->GetPath()) != bare(Options->AlbumsFolder))
                toolWndAlbums->SetAlbumsFolder(Options->AlbumsFolder);
        }
    }
    UpdateActions();
}

bool TfrmImage::isActiveForm() const
{
    return QApplication::activeWindow() == this;
}

void TfrmImage::UpdateActions()
{
    // While an open or a save runs, nothing changes or replaces the document.
    const bool idle = !documentBusy();
    const bool picture = FHasImage;
    const bool prepare = tsEdit && tsEdit->currentIndex() == emPrepare;
    const bool clipboardPicture = FClipboardHasPicture;
    FileNew1->setEnabled(clipboardPicture && idle);
    // Another file chosen while one opens is the one opened.
    FileOpen1->setEnabled(!FSaving);
    Reopen1->setEnabled(!FSaving && !Reopen1->actions().isEmpty());
    FileClose1->setEnabled(picture && idle);
    FileSave1->setEnabled(picture && FModified && idle);
    FileSaveAs1->setEnabled(picture && idle);
    FileExportBMP1->setEnabled(picture);
    FileExportJPG1->setEnabled(picture);
    FileInfo1->setEnabled(picture && idle);
    FilePrint1->setEnabled(picture);
    const bool hasAreas = FQORAreas && FQORAreas->Count() > 0;
    ToolsGenReport1->setEnabled(hasAreas);
    ToolsGenColorChip1->setEnabled(hasAreas);
    EditCut2->setEnabled(picture && prepare && idle);
    EditCopy2->setEnabled(picture && prepare);
    EditPaste2->setEnabled(clipboardPicture && prepare && idle);
    HelpContents2->setEnabled(isActiveForm());
    if (Options)
        AutoApply1->setChecked(Options->AutoApply);
    for (QAction *zoom : {ViewZoomIn1, ViewZoomOut1, ViewZoomToFit1, ViewActualPixels1})
        zoom->setEnabled(picture);
    ViewFullScreen->setChecked(FDesktops->PalettesHidden());
    EditUndo2->setEnabled(idle && prepare
                          && (polygonHoldsPoints() ? canUndoPolygonPoint() : FUndoManager->CanUndo()));
    EditRedo1->setEnabled(idle && prepare && FUndoManager->CanRedo());
}

// --- Start-up and shut-down -----------------------------------------------------

void TfrmImage::postMessage(int number)
{
    QCoreApplication::postEvent(this, new TWindowMessageEvent(number));
}

bool TfrmImage::event(QEvent *event)
{
    const int message = int(event->type()) - int(QEvent::User);
    if (FClosing && message >= WM_HANDLESTARTUP && message <= WM_RESTOREDESKTOP)
        return true;
    switch (message) {
    case WM_HANDLESTARTUP:
        guarded([this] { HandleStartup(); });
        FStartupDone = true;
        ProcessPending();
        return true;
    case WM_SHOWTIPOFTHEDAY:
        guarded([this] { ShowTipOfTheDay(); });
        return true;
    case WM_RESTOREDESKTOP:
        guarded([this] { RestoreDesktop(); });
        return true;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool TfrmImage::eventFilter(QObject *watched, QEvent *event)
{
    if (cbZoom && (watched == cbZoom || watched == static_cast<QObject *>(cbZoom->lineEdit()))
        && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { cbZoomEnter(); });
            return true;
        }
    }
    if (watched == Image4 && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto *drag = static_cast<QDropEvent *>(event);
        const auto colors = TDragColorObject::colorsFrom(drag->mimeData());
        if (colors && !colors->empty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    if (watched == Image4 && event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        const auto colors = TDragColorObject::colorsFrom(drop->mimeData());
        if (colors && !colors->empty()) {
            drop->acceptProposedAction();
            const QString code = colors->front().Code;
            guarded([this, &code] {
                if (IsMixwellInstalled()) {
                    RunMixwell(code);
                } else {
                    TNoMixwell popup(this);
                    popup.exec();
                }
            });
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QLatin1String("Image2")
        && Branding)
        guarded([] { OpenUrlOrSay(QUrl(Branding->GetLink1URL())); });
    return QMainWindow::eventFilter(watched, event);
}

void TfrmImage::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TfrmImage::FormShow()
{
    if (FFirstShow) {
        FFirstShow = false;
        PlaceToolToolbar();
        postMessage(WM_RESTOREDESKTOP);
        // The keys go to the program's window from the start: a window manager would give
        // it the focus, and without one nothing would (Qt asks once the window is mapped).
        activateWindow();
    }
    while (StartupOpenPending) {
        StartupOpenPending = false;
        postMessage(WM_HANDLESTARTUP);
    }
}

void TfrmImage::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (m_unframedBounds.isNull() || windowState() != Qt::WindowNoState)
        return;
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isEmpty())
        return;
    const QRect bounds = std::exchange(m_unframedBounds, QRect());
    resize(qMax(1, bounds.width() - frame.width()), qMax(1, bounds.height() - frame.height()));
    move(bounds.topLeft());
}

void TfrmImage::RestoreDesktop()
{
    if (Options) {
        const TMainWindowPosition &position = Options->MainWindowPosition;
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
        const int width = position.width < 1 ? work.width() : position.width;
        const int height = position.height < 1 ? work.height() : position.height;
        // The stored bounds are those of the whole window, frame included.
        const QSize frame = frameGeometry().size() - geometry().size();
        // The smallest size is that of the whole window too.
        setMinimumSize(MinWidth - frame.width(), MinHeight - frame.height());
        setWindowState(Qt::WindowNoState);
        // Bounds beyond today's screens (a monitor since removed, a damaged setting)
        // are brought onto them.
        const QRect bounds = FitWindowToDesktop(position.left, position.top, width, height, AvailableScreenAreas());
        resize(qMax(1, bounds.width() - frame.width()), qMax(1, bounds.height() - frame.height()));
        move(bounds.topLeft());
        // An X window manager frames a new window after it is shown: its frame is not
        // known yet, so the bounds are applied again when it is.
        m_unframedBounds = frame.isEmpty() && position.state == TMainWindowPosition::Normal
                                   && QGuiApplication::platformName() == QLatin1String("xcb")
                               ? bounds
                               : QRect();
        if (position.state == TMainWindowPosition::Maximized)
            setWindowState(Qt::WindowMaximized);
        else if (position.state == TMainWindowPosition::Minimized)
            setWindowState(Qt::WindowMinimized);
    }
    QDir().mkpath(DesktopFolder());
    QString temp = QDir(DesktopFolder()).filePath(TempDesktopFile);
    CreateDesktopFromResource(FirstDesktopResource, temp);
    try {
        LoadDesktop(temp);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    QFile::remove(temp);
}

void TfrmImage::HandleStartup()
{
    // Files that could not be read at the start (the settings): said once the window is up.
    ShowPendingFileNotices();
    if (Options && Options->Calibrator == 1)
        FCalibrator->LoadLastKnownRamp();
    if (!FCommandLineDocument.isEmpty()) {
        FileClose1Execute();
        OpenDocument(FCommandLineDocument, true, QString(), false);
        if (Options)
            FOpenDialogFolder = Options->LastSaveFolder;
    } else if (Options && Options->ShowWelcomeScreen) {
        TWelcomeDlg welcome(*Options, Branding ? Branding->welcomePicture() : QImage(), this);
        welcome.exec();
        switch (welcome.Choice) {
        case 2:
            if (!Options->RecentFiles().isEmpty()) {
                OpenDocument(Options->RecentFiles().constFirst(), true, QString(), false);
                FOpenDialogFolder = Options->LastSaveFolder;
            }
            break;
        case 3:
            FileClose1Execute();
            if (FHasImage)
                break; // the user kept the document open
            if (!FolderHoldsDocuments(FOpenDialogFolder) && QFileInfo::exists(GetSampleDocumentPath()))
                OpenSampleDocument();
            else
                FileOpen1Execute();
            break;
        case 4:
            Tutorials1->trigger();
            break;
        case 5:
            // Asked for in the welcome dialog, which has just closed: the main window
            // need not be active yet.
            ShowHelpContext(0);
            break;
        default:
            break;
        }
    }
    if (Options && Options->ShowTips)
        postMessage(WM_SHOWTIPOFTHEDAY);
}

bool TfrmImage::FolderHoldsDocuments(const QString &folder)
{
    return !folder.isEmpty()
           && !QDir(folder).entryList({QStringLiteral("*.qor")}, QDir::Files | QDir::Readable, QDir::NoSort).isEmpty();
}

void TfrmImage::OpenSampleDocument()
{
    const QString lastSaveFolder = Options ? Options->LastSaveFolder : QString();
    OpenDocument(GetSampleDocumentPath(), false, QString(), false);
    // The sample belongs to the program: a save asks where the user's copy goes, in
    // the user's own folder.
    FUntitled = true;
    SetFileName(QFileInfo(FFileName).fileName());
    if (Options)
        Options->LastSaveFolder = lastSaveFolder;
}

void TfrmImage::DisableWhenMissing(QAction *entry, const QString &address)
{
    const QString hint = MissingFileHint(address);
    if (hint.isEmpty())
        return;
    entry->setEnabled(false);
    entry->setToolTip(hint);
    entry->setStatusTip(hint);
}

void TfrmImage::ShowTipOfTheDay()
{
    if (!Options)
        return;
    TTipsDlg tips(*Options, this);
    tips.exec();
}

void TfrmImage::OpenHandedOverFile(const QString &path)
{
    OpenDocument(path, true, QString(), false);
    if (Options)
        FOpenDialogFolder = Options->LastSaveFolder;
}

void TfrmImage::QueueHandOver(const QString &path)
{
    FPending.emplace_back(path);
    ProcessPending();
}

void TfrmImage::QueueCloseRequest()
{
    FPending.emplace_back(std::nullopt);
    ProcessPending();
}

bool TfrmImage::isBusyWithUser() const
{
    return FHandlingPending || documentBusy() || QApplication::activeModalWidget() != nullptr;
}

void TfrmImage::ProcessPending()
{
    if (FPending.empty() || FClosing)
        return;
    const bool closeQueued =
        std::any_of(FPending.cbegin(), FPending.cend(), [](const auto &request) { return !request; });
    if (closeQueued && !FFirstShow && isBusyWithUser()) {
        // Ending does not wait for an answer to an open dialog (nobody may be there to
        // give one): the window closes as its close box would, over the dialog.
        FPending.clear();
        if (FInCloseEvent) {
            // The window is closing already, held by a dialog of its own close (the
            // question about unsaved changes, the file dialog or a message it led to): a
            // second close does nothing, so the dialogs' loops end (every loop of the
            // thread does) and the close goes on without the answer.
            QCoreApplication::exit(0);
            return;
        }
        close();
        return;
    }
    if (!FStartupDone || isBusyWithUser()) {
        if (!FHandlingPending)
            FPendingTimer->start();
        return;
    }
    const std::optional<QString> request = FPending.front();
    FPending.pop_front();
    FHandlingPending = true;
    if (!request) {
        close();
    } else {
        if (isMinimized())
            showNormal();
        show();
        raise();
        activateWindow();
        QApplication::alert(this);
        if (!request->isEmpty())
            guarded([&] { OpenHandedOverFile(*request); });
    }
    FHandlingPending = false;
    if (!FPending.empty())
        QTimer::singleShot(0, this, [this] { ProcessPending(); });
}

void TfrmImage::closeEvent(QCloseEvent *event)
{
    if (documentWorkMustEnd()) {
        // The file being written is finished first: the old one or the new one stays
        // whole. A selection being made becomes part of the document first.
        FCloseWhenSaved = true;
        event->ignore();
        return;
    }
    // Also while a picture decodes: the settings and layouts do not need it. The open
    // then ends without showing it, the decoding stopped at its next step.
    const QScopedValueRollback<bool> inClose(FInCloseEvent, true);
    bool canClose = false;
    if (!TerminationRequested())
        guarded([&] { canClose = SaveChangesQuery(); });
    if (!canClose && TerminationRequested()) {
        // Ending on a logout or a kill, asked before the question or while it was up:
        // nobody is there to answer it, and the document is not written without being asked.
        if (FModified)
            std::fprintf(stderr, "qorhuevant: ending on request; the changes to \"%s\" were not saved.\n",
                         FFileName.toLocal8Bit().constData());
        canClose = true;
    }
    if (!canClose) {
        event->ignore();
        return;
    }
    guarded([this] { FormClose(); });
    FClosing = true;
    // What was being made ready ahead for the picture is no longer wanted.
    FQORAreas->SetOriginal(QImage());
    tw::document::dropOwnCopy();
    event->accept();
    emit formClosed();
}

void TfrmImage::FormClose()
{
    try {
        // Not while the palettes are hidden: the file keeps the layout they had.
        FDesktops->SaveOnClose();
    } catch (...) {
        // The options are saved whatever became of the layout.
        if (Options)
            Options->Save();
        throw;
    }
    if (Options)
        Options->Save();
}
