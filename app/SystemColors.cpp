#include "SystemColors.h"

#include "ColorManager.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct Entry
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// By index: scroll bar, desktop, active and inactive caption, menu, window, window
// frame, menu text, window text, caption text, active and inactive border, workspace,
// highlight, highlight text, button face, shadow, grey text, button text, inactive
// caption text, button highlight, 3-D dark shadow, 3-D light, tooltip text and
// background, (none), hot light, caption gradients, menu highlight, menu bar.
constexpr int Count = 31;
constexpr QPalette::ColorGroup A = QPalette::Active;
constexpr QPalette::ColorGroup I = QPalette::Inactive;
constexpr QPalette::ColorGroup D = QPalette::Disabled;
const Entry Entries[Count] = {
    {A, QPalette::Button},          {A, QPalette::Window},          {A, QPalette::Highlight},
    {I, QPalette::Mid},             {A, QPalette::Window},          {A, QPalette::Base},
    {A, QPalette::Shadow},          {A, QPalette::WindowText},      {A, QPalette::Text},
    {A, QPalette::HighlightedText}, {A, QPalette::Button},          {I, QPalette::Button},
    {A, QPalette::Dark},            {A, QPalette::Highlight},       {A, QPalette::HighlightedText},
    {A, QPalette::Button},          {A, QPalette::Dark},            {D, QPalette::Text},
    {A, QPalette::ButtonText},      {I, QPalette::WindowText},      {A, QPalette::Light},
    {A, QPalette::Shadow},          {A, QPalette::Midlight},        {A, QPalette::ToolTipText},
    {A, QPalette::ToolTipBase},     {A, QPalette::NoRole},          {A, QPalette::Link},
    {A, QPalette::Highlight},       {I, QPalette::Mid},             {A, QPalette::Highlight},
    {A, QPalette::Window},
};

} // namespace

TColor SystemColorFromPalette(int index)
{
    if (index < 0 || index >= Count || Entries[index].role == QPalette::NoRole)
        return TColor::systemColor(index);
    const QPalette palette = QGuiApplication::palette();
    return TColor::fromQRgb(palette.color(Entries[index].group, Entries[index].role).rgb());
}

void InstallSystemColorResolver()
{
    TColorManager::setSystemColorResolver(&SystemColorFromPalette);
}
