#pragma once

#include <QProxyStyle>

// The application's style, but tabs take only a little room beside their captions: for
// tab bars that must show every caption whole in a window of a fixed width.
class TCompactTabStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit TCompactTabStyle(QObject *parent);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

    // Gives the tab bar this style, owned by the tab bar.
    static void Apply(QWidget *tabBar);
};
