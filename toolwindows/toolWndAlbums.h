#pragma once

#include "DockingForm.h"
#include "ShellFileOperation.h"

#include <QPointer>
#include <QStringList>

class QAction;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class TImageViewer;
class TShellComboBox;
class TShellFolder;
class TShellListView;
class TShellTreeView;

// "Image Color Palette": a folder tree, thumbnails of the chosen folder's pictures and a
// preview of one picture to pick colours from. Pictures and folders dragged onto the
// tree are moved there (copied with Ctrl), also when dropped from the file manager.
// The window is never docked and takes no docked windows.
class TtoolWndAlbums : public TDockingForm
{
    Q_OBJECT

public:
    static constexpr char kSearchImagesUrl[] = "https://www.tintwise.com/pictures/";

    explicit TtoolWndAlbums(QWidget *owner);
    ~TtoolWndAlbums() override;

    // Remembers the folder and, while the window is shown, goes there (a folder that
    // vanished shows its nearest existing parent).
    void SetAlbumsFolder(const QString &path);
    QString AlbumsFolder() const { return FAlbumsFolder; }

    // The main window's colour grabber: the picker button runs it and is enabled
    // exactly when it is. Without one the button stays disabled.
    void SetColorGrabberAction(QAction *action);

    bool FormDockOver() const override { return false; }
    bool IsDockable() const override { return false; }

    void LoadSettings();
    void SaveSettings();

    // Handlers.
    void ViewFolders1Execute();
    void Refresh1Execute();
    void SearchImages1Execute();
    void btnColorPickerClick();
    void ShowList();
    void shlvFolderAddFolder(const TShellFolder &folder, bool &canAdd) const;
    void shlvFolderDblClick();
    bool shtvFoldersDragOver(QObject *source, QPoint pos, Qt::KeyboardModifiers modifiers);
    void shtvFoldersDragDrop(QObject *source, QPoint pos);
    void shtvFoldersDropFiles(int x, int y, const QStringList &files, Qt::DropAction action);
    void Panel4Resize();
    void ShellFileOperation(const QStringList &sources, const QStringList &targets,
                            TShellFileOperation::TOperation operation);
    void UpdateActions();

    bool CopyOnDrop() const noexcept { return FCopyOnDrop; }

    QWidget *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;
    QWidget *Panel3 = nullptr;
    QWidget *Panel4 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    TShellComboBox *ShellComboBox1 = nullptr;
    TShellTreeView *shtvFolders = nullptr;
    QStackedWidget *pgcMain = nullptr;
    QWidget *tsShellListView = nullptr;
    QWidget *tsPreview = nullptr;
    TShellListView *shlvFolder = nullptr;
    QToolButton *btnColorPicker = nullptr;
    QToolButton *btnClose = nullptr;
    QToolButton *btnZoomOut = nullptr;
    QToolButton *btnZoomIn = nullptr;
    QToolButton *btnZoomToFit = nullptr;
    TImageViewer *ImageViewer1 = nullptr;

    QAction *ViewFolders1 = nullptr;
    QAction *Refresh1 = nullptr;
    QAction *SearchImages1 = nullptr;
    QAction *ZoomIn1 = nullptr;
    QAction *ZoomOut1 = nullptr;
    QAction *ZoomToFit1 = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildControls();
    bool isShownNow() const;

    QString FAlbumsFolder;
    bool FCopyOnDrop = false;
    // A preview decodes away from the GUI thread; a picture chosen meanwhile follows it.
    bool FPreviewLoading = false;
    QString FNextPreview;
    QStringList FKnownExtensions; // lower case, without "*."
    QPointer<QAction> FColorGrabber;
};

// The one albums window, created by the main window.
extern TtoolWndAlbums *toolWndAlbums;
