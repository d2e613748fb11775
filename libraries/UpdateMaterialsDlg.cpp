/*
 * Builds the material update wizard by handing the shared picture wizard a material updates source
 * over the main data module; copying leaves the shown total unchanged.
 */
#include "UpdateMaterialsDlg.h"

#include "PictureUpdates.h"
#include "dmMain.h"

#include "Exception.h"

namespace {

// Runs before the base constructor, so a missing data module throws before any window is built.
std::unique_ptr<TPictureUpdates> materialUpdates()
{
    if (!dmMain)
        throw EInvalidOperation(QStringLiteral("The material update needs the main data module."));
    return std::make_unique<TMaterialUpdates>(*dmMain);
}

} // namespace

TUpdateMaterialsDlg::TUpdateMaterialsDlg(QWidget *owner)
    : TUpdatePicturesDlg(owner, QStringLiteral("Update materials"), HelpContext, 0, materialUpdates(), false)
{
}
