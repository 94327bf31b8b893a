// The splash screen shown while the program comes up: a borderless picture on top of everything, whose
// timer runs the start-up at its first tick and closes the screen when the start-up returns.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace missiva {

// The 399 x 200 picture of the splash screen, drawn rather than loaded so that no artwork is shipped.
QPixmap drawSplashPicture();

class TForm_logo : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 200;
    // Past this many ticks the screen closes itself, whatever the start-up is doing.
    static constexpr int kLastTick = 50;

    explicit TForm_logo(QWidget* parent = nullptr);

    // Run at the first tick; the screen closes when it returns.
    std::function<void()> onStart;

    // One timer tick. The timer calls it; a test may call it itself.
    void Timer1Timer();
    int ticks() const { return ticks_; }
    bool timerActive() const { return timer_.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int ticks_ = 0;
};

}  // namespace missiva
