/*
 * Gives tab bars a proxy of the application's current style whose only change is a fixed
 * horizontal tab padding.
 */
#include "CompactTabStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace {

// Room beside a tab's caption, left and right together, in pixels.
constexpr int kTabSpace = 10;

} // namespace

// The proxy wraps a new instance of the application's style, made by name, and the parent makes
// the tab bar delete the proxy.
TCompactTabStyle::TCompactTabStyle(QObject *parent)
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
{
    setParent(parent);
}

int TCompactTabStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_TabBarTabHSpace)
        return kTabSpace;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void TCompactTabStyle::Apply(QWidget *tabBar)
{
    tabBar->setStyle(new TCompactTabStyle(tabBar));
}
