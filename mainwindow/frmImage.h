#pragma once

#include "ImageInformation.h"
#include "JpegPicture.h"
#include "PictureHost.h"

#include <QImage>
#include <QMainWindow>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;
class TAreaPainter;
class TBaseToolWindowForm;
class TCalibratorDLLWrapper;
class TDesktopSwitcher;
class TImageViewer;
class TDockingForm;
class TModeTabBar;
class TQORAreas;
class TToolRouter;
class TUndoManager;
namespace tw::document {
struct TLoadedPicture;
}

// The main window: one picture or image document at a time, its file commands, the
// clipboard commands and the Tools and Help menus, the start-up work that follows its
// first showing, the three edit modes with their tool-window layouts, and the View
// menu. It composes tested pieces: the viewer, the area painter, the mode change's
// pictures and the desktop switcher.
class TfrmImage : public QMainWindow, public TPictureHost
{
    Q_OBJECT

public:
    // Work the window posts to itself after its first showing.
    enum TWindowMessage {
        WM_HANDLESTARTUP = 2024,
        WM_SHOWTIPOFTHEDAY = 2025,
        WM_RESTOREDESKTOP = 2026,
    };

    static constexpr int MinWidth = 800;
    static constexpr int MinHeight = 295;
    static constexpr int JpegExportQuality = 100;
    static constexpr auto ProgramVersion = "2.14.10.06";
    static constexpr auto MakerHost = "https://www.tintwise.com";

    // `calibratorLibrary` is the calibration library to bind (the installed one unless
    // given).
    explicit TfrmImage(QWidget *parent = nullptr, const QString &calibratorLibrary = QString());
    ~TfrmImage() override;

    // Document state other windows read and set.
    bool FHasImage = true;
    bool FModified = false;
    QImage FOriginalBitmap;
    // Real-world scale of the picture in feet per pixel; -1 when unknown.
    double FScaleFactor = -1.0;
    TQORAreas *FQORAreas = nullptr;
    QTabBar *tsEdit = nullptr;
    TImageViewer *imgvMain = nullptr;

    // Opens a picture or an image document. Raises Exception with message 1085 for an
    // extension that is not listed; a load error propagates and changes nothing.
    void OpenDocument(const QString &path, bool addToRecent, const QString &title, bool modified);
    // Saves as an image document at the path with its extension made ".qor".
    void SaveDocument(const QString &path);
    // False when the user cancelled (then nothing changed).
    bool SaveChangesQuery();
    void NewFromClipboard();
    void SetFileName(const QString &name);
    const QString &FileName() const noexcept { return FFileName; }
    bool isUntitled() const noexcept { return FUntitled; }
    void ResetWorkBitmaps();
    const QImage &PrepareBitmap() const noexcept { return FPrepareBitmap; }
    void SetPIMStatus(bool on);
    void UpdateRecentMenu();
    bool AskApplyOnOpen();
    void ShowViewer(bool show);
    const TImageInformation &ImageInformation() const noexcept { return FImageInformation; }
    // The name the save dialog proposes for a file of `extension` (no dot).
    QString PrepareSaveDialog(const QString &extension) const;
    // The check-for-updates page of this product and version.
    static QString CheckUpdatesURL(int productId);
    // Whether the extension of `path` is one the program opens (readablePictureSuffixes).
    static bool IsKnownExtension(const QString &path);

    // The areas window applies every stored colour through this once it exists;
    // until then a document opens without the apply-on-open question.
    void SetApplyAllColors(std::function<void()> applyAll) { FApplyAllColors = std::move(applyAll); }

    // The document named on the command line, opened by the start-up work.
    void SetCommandLineDocument(const QString &path) { FCommandLineDocument = path; }

    // Requests from outside (a later launch, a termination signal), handled in
    // arrival order once the start-up work is done and no modal dialog is open.
    void QueueHandOver(const QString &path);
    void QueueCloseRequest();

    // Commands.
    void FileOpen1Execute();
    void FileClose1Execute();
    void FileSave1Execute();
    void FileSaveAs1Execute();
    void FileExportBMP1Execute();
    void FileExportJPG1Execute();
    void FileInfo1Execute();
    void FilePrint1Execute();
    void FilePrinterSetup1Execute();
    void EditCut2Execute();
    void EditCopy2Execute();
    void EditPaste2Execute();
    void ToolsCalibration1Execute();
    void PaintCalculator1Execute();
    void ToolsOptions1Execute();
    void RecentFileClick(QAction *item);

    // Start-up work.
    void HandleStartup();
    void ShowTipOfTheDay();
    void RestoreDesktop();
    void OpenHandedOverFile(const QString &path);
    // The shipped sample, as a document still to be named by its first save.
    void OpenSampleDocument();
    static bool FolderHoldsDocuments(const QString &folder);
    // Disables an entry whose local target is not there, its tip saying why.
    static void DisableWhenMissing(QAction *entry, const QString &address);
    // A floating tool window about to open where it would cover the mode tabs or a
    // title bar moves to the nearest free place.
    void PlaceOpeningToolWindow(TBaseToolWindowForm *window);

    // Enables the commands after a change of state.
    void UpdateActions();

    // The picture as tools and tool windows see it.
    TImageViewer *viewer() const override { return imgvMain; }
    TQORAreas *areas() const override { return FQORAreas; }
    QString documentFileName() const override { return FFileName; }
    bool hasImage() const override { return FHasImage; }
    TEditMode editMode() const override;
    void SetEditMode(TEditMode mode) override;
    void SetModified() override;
    TQORArea *GetSelectedArea() const override;
    void SelectArea(TQORArea *area) override;
    TQORArea &AddArea(const TQORArea *source) override;
    const QImage &originalBitmap() const override { return FOriginalBitmap; }
    const QImage &GetColorizeBitmap() const override { return FColorizeBitmap; }
    void SetColorizeBitmap(const QImage &bitmap) override;
    void RepaintPicture() override;
    void AreaAdded(TQORArea::Id id) override;
    void SelectionCommitted(const TSelectionChange &change) override;
    void PictureReplaced() override;
    // As an open or a save: the document is protected meanwhile, and a close waits
    // for the selection to be committed.
    void RunSelectionWork(const std::function<void()> &work) override;

    // Edit modes.
    // False (and the tab stays) while a layout is being loaded.
    bool tsEditChanging();
    void tsEditChange();
    void SwitchDesktop(int mode);
    bool PalettesHidden() const;

    // The first unlocked area whose outline at the present zoom and scroll position
    // contains the client point; none otherwise.
    TQORArea *FindUnlockedAreaAt(int x, int y);
    // The first area, locked and hidden ones too, whose outline contains the point.
    TQORArea *FindAreaAt(int x, int y);
    void PlaceToolToolbar();
    void UpdateZoomText();
    void ShowToolWindow(TBaseToolWindowForm *window);
    void FormActivate();
    // The areas window rebuilds its rows.
    void RefreshAreaList() override;
    // Removes the polygon tool's last point while it holds points, else undoes the
    // last step of the undo list.
    void EditUndo2Execute();
    void EditRedo1Execute();
    // The undo list of the open picture.
    TUndoManager &UndoManager() const noexcept { return *FUndoManager; }

    // View commands.
    void ViewFullScreenExecute();
    void cbZoomSelect(int index);
    void cbZoomEnter();
    // The zoom as the zoom boxes show it ("###0.##%").
    static QString ZoomText(double zoom);

    QAction *EditUndo2 = nullptr;
    QAction *EditRedo1 = nullptr;
    QAction *ViewColor1 = nullptr;
    QAction *ViewHistory1 = nullptr;
    QAction *ViewPreview1 = nullptr;
    QAction *ViewColorGrabber1 = nullptr;
    QAction *ViewMyColors1 = nullptr;
    QAction *ViewIndustryColors1 = nullptr;
    QAction *ViewHarmonies1 = nullptr;
    QAction *ViewZonepic1 = nullptr;
    QAction *ViewAlbums1 = nullptr;
    QAction *ViewTools1 = nullptr;
    QAction *ViewZoomIn1 = nullptr;
    QAction *ViewZoomOut1 = nullptr;
    QAction *ViewZoomToFit1 = nullptr;
    QAction *ViewActualPixels1 = nullptr;
    QAction *ViewFullScreen = nullptr;
    QAction *ViewStandard1 = nullptr;
    QAction *ViewWorkspace1 = nullptr;
    QAction *ViewStatusBar1 = nullptr;
    QAction *ViewColorChartLink1 = nullptr;
    QToolBar *atbStandard = nullptr;
    QToolBar *tbWorkspace = nullptr;
    QComboBox *cbZoom = nullptr;
    QToolButton *btnColorChartLink = nullptr;
    QWidget *pnlToolToolbar = nullptr;

    QAction *FileNew1 = nullptr;
    QAction *FileOpen1 = nullptr;
    QAction *FileClose1 = nullptr;
    QAction *FileSave1 = nullptr;
    QAction *FileSaveAs1 = nullptr;
    QAction *FileExportBMP1 = nullptr;
    QAction *FileExportJPG1 = nullptr;
    QAction *FileInfo1 = nullptr;
    QAction *FilePrinterSetup1 = nullptr;
    QAction *FilePrint1 = nullptr;
    QAction *FileExit1 = nullptr;
    QAction *EditCut2 = nullptr;
    QAction *EditCopy2 = nullptr;
    QAction *EditPaste2 = nullptr;
    QAction *AutoApply1 = nullptr;
    QAction *ToolsCalibration1 = nullptr;
    QAction *ToolsGenReport1 = nullptr;
    QAction *ToolsGenColorChip1 = nullptr;
    QAction *PurchaseMaterials1 = nullptr;
    QAction *PaintCalculator1 = nullptr;
    QAction *CleanupDB = nullptr;
    QAction *ToolsOptions1 = nullptr;
    QAction *HelpContents2 = nullptr;
    QAction *Tutorials1 = nullptr;
    QAction *TipoftheDay1 = nullptr;
    QAction *CheckUpdates1 = nullptr;
    QAction *TechSupport1 = nullptr;
    QAction *Suggestions1 = nullptr;
    QAction *Recommend1 = nullptr;
    QAction *HelpAbout1 = nullptr;
    QMenu *Reopen1 = nullptr;
    QLabel *Image4 = nullptr;

    QLabel *Panel0 = nullptr;
    QLabel *sbPnlPIMEnabled = nullptr;
    QLabel *sbPnlNeedCleanup = nullptr;

signals:
    // The window accepted its closing: the program ends.
    void formClosed();
    // A selection made a new area; a selection tool committed a change.
    void areaAdded(TQORArea::Id id);
    void selectionCommitted(const TSelectionChange &change);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Whether this window is the application's active window (not a tool window or a
    // dialog in front of it).
    bool isActiveForm() const;
    void createActions();
    void createViewActions();
    void createMenus();
    void createViewMenu(QMenu *view);
    void createToolBars();
    void connectViewer();
    void imgvMainBeforePaint(QPainter *canvas, const QRect &exposed);
    void imgvMainAfterPaint(QPainter *canvas);
    void imgvMainDragOver(QDragMoveEvent *event);
    void imgvMainDrop(QDropEvent *event);
    // A View command's tool window: shown (and its tab host) as `always` or its state
    // asks, then brought forward.
    void showPalette(TDockingForm *window, bool always);
    bool polygonHoldsPoints() const;
    bool canUndoPolygonPoint() const;
    void createStatusBar();
    void createWorkspace();
    void FormCreate();
    void FormShow();
    void FormClose();
    void postMessage(int number);
    void CreateToolWindows();
    // Marks the status bar when the colour database's cleanup is due.
    void CheckCleanupNeeded();
    static constexpr int CleanupCheckTimeoutMs = 5000;
    // The save dialog for `extension` with the filter of string `filterId`; empty when
    // cancelled.
    QString askSavePath(const QString &extension, int filterId);
    void exportPicture(const QString &extension, int filterId, const QByteArray &format);
    void takeClipboardPicture(const QImage &picture);
    void ClearDocument();
    void updateZoomForPicture();
    // Shows a decoded picture or document as the open document.
    void openLoaded(const QString &path, bool addToRecent, const QString &title, bool modified,
                    tw::document::TLoadedPicture &loaded);
    void ProcessPending();
    bool isBusyWithUser() const;
    // An open, a save or a selection tool's work runs away from the GUI thread: the
    // document is not to be changed meanwhile (see runOnDocument).
    bool documentBusy() const noexcept { return FOpening || FSaving || FSelecting; }
    // Work on the document that a close or another picture waits for: a save, a
    // selection being made.
    bool documentWorkMustEnd() const noexcept { return FSaving || FSelecting; }
    // Runs `work` away from the GUI thread with `busy` set: the commands and the
    // viewer's tools that change or replace the document are off until it ends.
    template <typename Work>
    auto runOnDocument(bool &busy, Work work) -> decltype(work());
    template <typename Work>
    auto runOnDocument(bool &busy, Work work, const TAwayFromGuiWait &how) -> decltype(work());
    // Marks the document modified and counts the change.
    void noteChange();
    // Whether the file at `target` may be written: asks when it is the document's own
    // file and another program changed it since it was opened or last saved.
    bool mayReplaceDocumentFile(const QString &target);

    QString FFileName;
    std::unique_ptr<TCalibratorDLLWrapper> FCalibrator;
    bool FFirstShow = true;
    // The whole window's bounds that RestoreDesktop set while the window manager had not
    // framed the window yet; applied again, frame subtracted, once the frame is known.
    QRect m_unframedBounds;
    QImage FPrepareBitmap;
    QImage FColorizeBitmap;
    // The photograph of the document last opened as its file held it, and the cache key
    // of the Prepare picture it became: while that picture is unchanged, saving writes
    // these bytes back instead of encoding the photograph once more.
    TJpegPicture FLoadedJpeg;
    qint64 FLoadedJpegKey = 0;
    bool FIsPIMImage = false;
    // The file the shown Original picture was opened from, for photo-matching printing.
    QString FPIMPath;
    int FPrevTab = emOriginal;
    bool FUntitled = true;
    std::unique_ptr<TDesktopSwitcher> FDesktops;
    std::unique_ptr<TAreaPainter> FAreaPainter;
    std::unique_ptr<TToolRouter> FToolRouter;
    std::unique_ptr<TUndoManager> FUndoManager;
    // Wheel rotation not yet turned into zoom steps.
    int FWheelDelta = 0;
    TImageInformation FImageInformation;
    QString FOpenDialogFolder;
    QString FCheckUpdatesURL;
    QString FCommandLineDocument;
    std::function<void()> FApplyAllColors;

    TModeTabBar *FModeTabs = nullptr;
    QStackedWidget *FWorkspace = nullptr;
    QWidget *FPlaceholder = nullptr;

    // Hand-overs (a path) and close requests (none), oldest first.
    std::deque<std::optional<QString>> FPending;
    bool FStartupDone = false;
    bool FClosing = false;
    bool FInCloseEvent = false;
    bool FHandlingPending = false;
    bool FClipboardHasPicture = false;
    QTimer *FPendingTimer = nullptr;

    // A picture is being decoded away from the GUI thread while the window goes on
    // answering; an open asked for meanwhile replaces it when it ends, a close is done
    // when it ends.
    struct TOpenRequest
    {
        QString path;
        bool addToRecent = false;
        QString title;
        bool modified = false;
    };
    bool FOpening = false;
    std::optional<TOpenRequest> FNextOpen;
    // A save is writing the document away from the GUI thread; a close asked for
    // meanwhile is done when it ends.
    bool FSaving = false;
    // A selection tool's work runs away from the GUI thread (RunSelectionWork).
    bool FSelecting = false;
    // A close asked for during a save or a selection, done when it ends.
    bool FCloseWhenSaved = false;
    // Changes of the document so far: work away from the GUI thread compares the count
    // before and after, and a change made meanwhile is never taken for saved or lost
    // without a question.
    quint64 FChanges = 0;

public:
    // What identifies a file's contents on disk without reading it.
    struct TFileStamp
    {
        QString path;
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool sameFileAs(const TFileStamp &other) const noexcept
        {
            return exists == other.exists && device == other.device && inode == other.inode && size == other.size
                   && modifiedNs == other.modifiedNs;
        }
    };
    static TFileStamp StampOf(const QString &path);

private:
    // The document's file as it was opened or last saved; empty path when it has none.
    TFileStamp FDocumentStamp;
    bool FStampFromSave = false;
};

// The main window while it exists.
extern TfrmImage *frmImage;
