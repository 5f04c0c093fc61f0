// The main dialog's window: the window that may show only once the tray has
// allowed it, the placement of its controls (28 pixels from the edges and
// from each other), its tooltips and the About box.
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <functional>

// Where the controls go for a client area of the given size. The logo keeps
// its height; the buttons their height; the Ping button at least its width
// at start-up; the logs at least 30 pixels wide.
struct TellmarLayout {
    QRect logo, ping, start, stop, close, logs;
};
TellmarLayout tellmar_layout(QSize client, int logo_height, int button_height, int ping_min_width);

// The main dialog's window. While *may_show is 0 no request shows it.
class CTellmarWindow : public QDialog {
  public:
    explicit CTellmarWindow(const int* may_show) : may_show_(may_show) {}
    void setVisible(bool visible) override;
    // Runs after every change of place, size or visibility.
    void set_changed_handler(std::function<void()> f) { changed_ = std::move(f); }
    // Runs for a minimise request (instead of minimising).
    void set_minimize_handler(std::function<void()> f) { minimize_ = std::move(f); }

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    const int* may_show_;
    std::function<void()> changed_;
    std::function<void()> minimize_;
};

// "About Tellmar": the icon and the version line.
class CAboutDlg : public QDialog {
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
