#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace velmora {

// The borderless start-up picture. Its one-shot timer starts the real work
// once the picture is on screen.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    // Loads the picture, takes its size and centres itself over the work
    // area; a missing picture leaves an empty window. Then arms the timer.
    void setUp(const QString& picturePath);

Q_SIGNALS:
    void timerFired();

private:
    QLabel* picture_;
    QTimer timer_;
};

} // namespace velmora
