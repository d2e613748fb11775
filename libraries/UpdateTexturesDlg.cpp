/*
 * Builds the texture update wizard by giving the shared picture wizard a texture updates source
 * over the main data module and the caller's dataset; the total counts down as rows copy.
 */
#include "UpdateTexturesDlg.h"

#include "PictureUpdates.h"
#include "dmMain.h"

#include "Exception.h"

namespace {

std::unique_ptr<TPictureUpdates> textureUpdates(tw::TClientDataSet &textures)
{
    if (!dmMain)
        throw EInvalidOperation(QStringLiteral("The texture update needs the main data module."));
    return std::make_unique<TTextureUpdates>(*dmMain, textures);
}

} // namespace

TUpdateTexturesDlg::TUpdateTexturesDlg(QWidget *owner, tw::TClientDataSet &textures)
    : TUpdatePicturesDlg(owner, QStringLiteral("Update textures"), HelpContext, 1, textureUpdates(textures), true)
{
}
