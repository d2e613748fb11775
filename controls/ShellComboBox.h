#pragma once

#include <QComboBox>
#include <QPointer>

class TCustomShellListView;
class TCustomShellTreeView;

// The path from the root down to the current folder, one indented level per row,
// followed by the mounted volumes; choosing a row shows that folder in the linked
// tree and list.
class TCustomShellComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TCustomShellComboBox(QWidget *parent = nullptr);

    QString Root() const { return FRoot; }
    void SetRoot(const QString &root);
    void SetPath(const QString &folder);
    QString GetPath() const { return FPath; }

    void SetShellTreeView(TCustomShellTreeView *tree);
    void SetShellListView(TCustomShellListView *list);
    TCustomShellTreeView *ShellTreeView() const;
    TCustomShellListView *ShellListView() const;

    void PartnerPathChanged(const QString &folder);

signals:
    void PathChanged(const QString &folder);

private:
    void rebuild();

    QString FRoot = QStringLiteral("/");
    QString FPath = QStringLiteral("/");
    bool FRebuilding = false;
    QPointer<TCustomShellTreeView> FTree;
    QPointer<TCustomShellListView> FList;
};

class TShellComboBox : public TCustomShellComboBox
{
    Q_OBJECT

public:
    using TCustomShellComboBox::TCustomShellComboBox;
};
