#pragma once

#include <QTabBar>

#include <functional>

// The edit-mode tabs on the main window's left edge: captions turned by 90 degrees, the
// active one bold and maroon. A change by the mouse, the keys or the wheel asks
// `Changing` first; when it answers false the tab stays where it is.
class TModeTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit TModeTabBar(QWidget *parent = nullptr);

    std::function<bool()> Changing;

    static constexpr QRgb ActiveColor = 0xFF800000; // maroon

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    QSize tabSizeHint(int index) const override;

private:
    bool mayChange();
};
