#pragma once

#include "ClientDataSet.h"

#include <QDialog>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tw {
class TClientDataSetModel;
}
enum class TColorSearchTarget;
class TSearchResultModel;

// Finds colours by name or code and hands the chosen row to the window that opened
// the dialog. The descendants choose what is searched.
class TfrmSearchColor : public QDialog
{
    Q_OBJECT

public:
    // The opener's handler of "&Go to Color": the button and the result, whose
    // current row is the chosen one.
    using TGotoColorEvent = std::function<void(QObject *sender, tw::TClientDataSet &dataSet)>;

    static constexpr int HelpContext = 1189;

    explicit TfrmSearchColor(QWidget *owner = nullptr);
    ~TfrmSearchColor() override;

    TGotoColorEvent OnGotoColor;

    QGroupBox *grpOptions = nullptr;
    QComboBox *cbSearchField = nullptr;
    QLabel *lblValue = nullptr;
    QLineEdit *edtValue = nullptr;
    QGroupBox *grpResult = nullptr;
    QTableView *grdSearch = nullptr;
    tw::TClientDataSet cdsSearch;
    QAction *GotoColor1 = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnGotoColor = nullptr;
    QPushButton *btnHelp = nullptr;

    virtual void RunSearch() {}
    virtual void GotoColor();

    // Whether the search is by code rather than by name.
    bool SearchByQOR() const;

protected:
    // A grid column: the dataset field, its width in characters and its title.
    struct TColumn
    {
        const char *field;
        int width;
        const char *title;
    };
    // Points cdsSearch at what the descendant searches (on dmMain's connection) and
    // shows `columns` in this order, the other fields hidden.
    void SetTarget(TColorSearchTarget target, std::initializer_list<TColumn> columns);
    // Runs the search of that target with the edit's text.
    void SearchTarget();

private:
    void edtValueChange();
    void cbSearchFieldChange();
    void UpdateGotoColor();
    void ApplyColumns();

    tw::TClientDataSetModel *m_model = nullptr;
    TSearchResultModel *m_result = nullptr;
    std::vector<TColumn> m_columns;
    TColorSearchTarget m_target{};
};
